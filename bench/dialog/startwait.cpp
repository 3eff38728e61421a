// Times a program from its start until its dialog is up, for the dialog benchmark:
//   dialog-startwait x TITLE -- PROGRAM [ARGS...]    until a window titled TITLE is mapped
//   dialog-startwait tty TEXT -- PROGRAM [ARGS...]   until TEXT shows on its terminal, which is
//                                                    its standard input, output and error too
// Prints the time in milliseconds (in tty mode two times: until the first byte of output, then
// until TEXT), then kills the program (and anything it started).
// Exit code 0 on success, 2 when nothing showed within 20 s, 1 on a setup failure.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTimeoutMs = 20000;

[[noreturn]] void exec_program(char** argv, int tty) {
    setsid(); // its own process group, so that the whole of it can be killed
    if (tty >= 0) {
        ioctl(tty, TIOCSCTTY, 0);
        dup2(tty, 0); // as started from a terminal: a shell's read or a curses program needs it
        dup2(tty, 1);
        dup2(tty, 2);
    } else {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
    }
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
}

void finish(pid_t pid) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int left_ms(Clock::time_point start) {
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return kTimeoutMs - static_cast<int>(spent.count());
}

bool titled(Display* display, Window window, const char* title) {
    char* name = nullptr;
    bool match =
        XFetchName(display, window, &name) != 0 && name != nullptr && std::strcmp(name, title) == 0;
    if (name != nullptr) {
        XFree(name);
    }
    return match;
}

int wait_x(const char* title, char** argv) {
    Display* display = nullptr;
    for (int attempt = 0; display == nullptr && attempt < 10; ++attempt) {
        display = XOpenDisplay(nullptr); // a busy Xvfb refuses a connection now and then
        if (display == nullptr) {
            usleep(20000);
        }
    }
    if (display == nullptr) {
        std::fprintf(stderr, "dialog-startwait: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        exec_program(argv, -1);
    }
    pollfd pfd{ConnectionNumber(display), POLLIN, 0};
    while (left_ms(start) > 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && titled(display, event.xmap.window, title)) {
                std::chrono::duration<double, std::milli> took = Clock::now() - start;
                std::printf("%.3f\n", took.count());
                finish(pid);
                return 0;
            }
        }
        poll(&pfd, 1, left_ms(start));
    }
    finish(pid);
    std::fprintf(stderr, "dialog-startwait: no window titled \"%s\" was mapped\n", title);
    return 2;
}

int wait_tty(const char* text, char** argv) {
    int master = -1;
    int slave = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        std::perror("dialog-startwait: openpty");
        return 1;
    }
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        exec_program(argv, slave);
    }
    close(slave);
    std::string seen;
    double first = -1;
    pollfd pfd{master, POLLIN, 0};
    while (left_ms(start) > 0 && seen.find(text) == std::string::npos) {
        if (poll(&pfd, 1, left_ms(start)) <= 0) {
            continue;
        }
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        if (seen.empty()) {
            first = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        seen.append(buf, static_cast<std::size_t>(n));
    }
    std::chrono::duration<double, std::milli> took = Clock::now() - start;
    finish(pid);
    close(master);
    if (seen.find(text) == std::string::npos) {
        std::fprintf(stderr, "dialog-startwait: \"%s\" never showed; the terminal had: %s\n", text,
                     seen.c_str());
        return 2;
    }
    std::printf("%.3f %.3f\n", first, took.count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: dialog-startwait x|tty TITLE|TEXT -- PROGRAM [ARGS...]\n");
        return 1;
    }
    if (std::strcmp(argv[1], "x") == 0) {
        return wait_x(argv[2], argv + 4);
    }
    return wait_tty(argv[2], argv + 4);
}
