// Running a piece of a test in a child process (POSIX): as an unprivileged user where
// permissions must apply, under limits or an environment that must not touch the test process,
// or to see what it writes and how it ends. The one fork helper every test uses.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace spawn {

// How a child ended (its exit code, 128 + the signal when killed) and what it wrote.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs body in a child and returns its exit code. body's result is the exit code; with
// exit_normally the child leaves through exit(), running atexit handlers, else through _exit(),
// running none.
int in_child(const std::function<int()>& body, bool exit_normally = false);

// The same, with the child's standard output and error collected (each on a pipe of its own).
Outcome capture(const std::function<int()>& body, bool exit_normally = false);

// Starts body in a child that runs alongside the test, which later waits for it with finish()
// (or kills it first). Returns the child's id, or -1.
pid_t start(const std::function<int()>& body);
// Waits for a child start() made: its exit code, as in_child() returns it.
int finish(pid_t pid);

// In a child: gives up root, so that file permissions apply. Returns false when that failed.
bool drop_root();

} // namespace spawn
