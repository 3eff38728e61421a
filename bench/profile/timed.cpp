// Runs one or more commands one after another and prints their wall time and peak memory, for
// the profile benchmark:
//   bench-timed [-i FILE] [-x CODE] -- COMMAND [ARGS...] [-- COMMAND [ARGS...]]...
// Prints "<seconds> <peak KiB>": the time from just before the first command starts until the
// last one has been reaped, and the largest maximum resident set size among them. -i gives
// every command FILE as its standard input; -x names the exit code the last command must end
// with (default 0). Exit code 0, or 1 when a command failed.
//
// Started from this small process with vfork, a command's peak is its own: a process that
// execs from a vfork counts the peak of the memory it shared until then, which for a large
// parent (the Python harness) would hide a small command's figure.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    long peak_kib = 0;
    int status = 0;
};

Run run(char** argv, const char* input) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = vfork();
    if (pid == 0) {
        if (input != nullptr) {
            const int fd = open(input, O_RDONLY);
            if (fd < 0 || dup2(fd, 0) < 0) {
                _exit(126);
            }
        }
        execvp(argv[0], argv);
        _exit(127);
    }
    Run r;
    rusage usage{};
    if (pid < 0 || wait4(pid, &r.status, 0, &usage) != pid) {
        r.status = -1;
        return r;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_kib = usage.ru_maxrss;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const char* input = nullptr;
    int expect = 0;
    int i = 1;
    for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (std::strcmp(argv[i], "-i") == 0) {
            input = argv[i + 1];
        } else if (std::strcmp(argv[i], "-x") == 0) {
            expect = std::atoi(argv[i + 1]);
        }
    }
    std::vector<char**> commands;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            argv[i] = nullptr; // ends the command before it
            if (i + 1 < argc) {
                commands.push_back(argv + i + 1);
            }
        }
    }
    if (commands.empty()) {
        std::fprintf(stderr, "usage: bench-timed [-i FILE] [-x CODE] -- COMMAND [ARGS...]...\n");
        return 1;
    }
    double seconds = 0;
    long peak = 0;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const Run r = run(commands[c], input);
        const int want = c + 1 == commands.size() ? expect : 0;
        if (r.status < 0 || !WIFEXITED(r.status) || WEXITSTATUS(r.status) != want) {
            std::fprintf(stderr, "bench-timed: %s: exit status %d\n", commands[c][0],
                         WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1);
            return 1;
        }
        seconds += r.seconds;
        peak = r.peak_kib > peak ? r.peak_kib : peak;
    }
    std::printf("%.9f %ld\n", seconds, peak);
    return 0;
}
