/*
 * Runs test bodies in forked children. fork_running flushes stdio and forks, and the child runs
 * body and leaves with its result; finish waits and turns the wait status into an exit code, or
 * 128 plus the signal. in_child forks and waits at once, while start leaves the waiting to the
 * caller. capture first points the child's stdout and stderr at two pipes, reads both to their
 * end, then waits. drop_root lets a child give up root for the nobody user and group.
 */
#include "sk/test/spawn.h"

#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace spawn {
namespace {

// Without exit_normally the child skips the atexit handlers and the stdio flushing it inherited
// from the parent.
[[noreturn]] void leave(int code, bool exit_normally) {
    if (exit_normally) {
        std::exit(code);
    }
    ::_exit(code);
}

pid_t fork_running(const std::function<int()>& body, bool exit_normally) {
    std::fflush(nullptr); // else the child's exit() writes the parent's buffered output again
    const pid_t pid = ::fork();
    if (pid == 0) {
        leave(body(), exit_normally);
    }
    return pid;
}

// Reads both pipes until each is at its end.
void drain(int out_fd, int err_fd, Outcome& outcome) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* texts[2] = {&outcome.out, &outcome.err};
    int open = 2;
    // poll waits with no timeout; the loop ends once both pipes have reached their end, or when
    // poll fails.
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

int finish(pid_t pid) {
    int status = 0;
    // Gives -1 for a failed fork (pid -1) or a failed wait.
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // For example, exit(3) gives 3, and a kill by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t start(const std::function<int()>& body) {
    return fork_running(body, false);
}

int in_child(const std::function<int()>& body, bool exit_normally) {
    return finish(fork_running(body, exit_normally));
}

Outcome capture(const std::function<int()>& body, bool exit_normally) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0) {
        return {};
    }
    if (::pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    const pid_t pid = fork_running(
        [&] {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            // After dup2, only descriptors 1 and 2 keep the child's write ends open.
            for (const int fd : {out[0], out[1], err[0], err[1]}) {
                ::close(fd);
            }
            return body();
        },
        exit_normally);
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    drain(out[0], err[0], outcome);
    outcome.code = finish(pid);
    return outcome;
}

bool drop_root() {
    if (::geteuid() != 0) {
        return true;
    }
    const gid_t nobody = 65534;
    // setgroups comes first and setuid last, because after setuid the process no longer has the
    // privilege to change groups or its group id.
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

} // namespace spawn
