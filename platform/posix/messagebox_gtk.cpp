// The GTK frontend, seen from the program: the dialog is a helper program of its own
// (messagebox_gtk_helper.h) started with posix_spawn, so that GTK never enters the program and
// the helper starts clean (no copy of the program's buffers, exit handlers or signal state).
// A display server that takes the connection but never answers would leave us waiting for
// ever: without a first byte within kShowLimit the helper is killed and the next frontend
// tried. Once the window is up there is no limit (a server that freezes then keeps the box
// waiting, as a user would) unless SETUPKIT_TIMEOUT sets one: the helper closes the box itself
// then, and should it not, it is killed a little later. The signals that would end the program end
// the wait instead, as at the terminal: the helper is killed and the box answers "not Yes".
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "messagebox_gtk.h"
#include "messagebox_gtk_helper.h"
#include "messagebox_signals.h"
#include "prompt_timeout.h"
#include "sk/base/child.h"
#include "sk/base/diag.h"
#include "sk/base/fd.h"
#include "sk/base/read_link.h"

namespace sk::mbox {

namespace {

constexpr std::chrono::seconds kShowLimit{10};
// How long past its time-out a box that did not close itself is waited for.
constexpr std::chrono::seconds kTimeoutGrace{5};

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// <dir of the running executable>/SK_GTK_HELPER_FROM_BIN: the same relation holds in the build
// tree (bin/, lib/) and in an installed tree wherever it was put.
std::string helper_path() {
    std::string exe;
    if (read_link("/proc/self/exe", exe) || exe.find('/') == std::string::npos) {
        return SK_GTK_HELPER_FROM_BIN;
    }
    exe.erase(exe.rfind('/') + 1);
    return exe + SK_GTK_HELPER_FROM_BIN;
}

std::string display_names() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return std::string("DISPLAY=") + (display ? display : "") +
           ", WAYLAND_DISPLAY=" + (wayland ? wayland : "");
}

// The reply pipe's write end becomes the helper's kReplyFd. Neither end may sit at or below
// it: at a standard number GTK's messages would land in the reply, and at kReplyFd itself the
// helper would inherit it still marked close-on-exec.
int above_reply_fd(int fd) {
    if (fd < 0 || fd > helper::kReplyFd) {
        return fd;
    }
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, helper::kReplyFd + 1);
    close(fd);
    return moved;
}

bool open_pipe(Fd& read_end, Fd& write_end, std::string& why) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    read_end.reset(above_reply_fd(fds[0]));
    write_end.reset(above_reply_fd(fds[1]));
    if (read_end.get() < 0 || write_end.get() < 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Starts the helper at `path` with the request; its reply comes through reply. Returns false,
// with why set, when it cannot be started.
bool start_helper(const std::string& path, const std::vector<std::string>& args,
                  const InterruptCatcher& catcher, Child& helper, Fd& reply, std::string& why) {
    Fd write_end;
    if (!open_pipe(reply, write_end, why)) {
        return false;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), helper::kReplyFd);
    // The helper starts with the signal mask the program had before the catcher blocked its
    // signals: Ctrl-C at the terminal ends the dialog as it ends the wait here.
    posix_spawnattr_setsigmask(&attr, &catcher.mask_before());
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int error = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        why = "cannot start " + path + ": " + std::strerror(error);
        return false;
    }
    helper = Child(pid);
    return true;
}

std::vector<std::string> helper_args(const Request& request, unsigned timeout) {
    return {program_name(),
            std::to_string(getpid()),
            request.buttons == Buttons::yes_no ? helper::kYesNo : helper::kOk,
            gtk_icon_name(request.icon),
            std::to_string(timeout),
            request.caption,
            request.text};
}

enum class Ended { replied, late, overdue, interrupted };

// Reads the helper's reply into *reply until the helper closes the pipe. Returns late when not
// even the first byte came within kShowLimit, overdue when a box with a time-out of `timeout`
// seconds was not closed well after it, interrupted when a caught signal came first.
Ended read_reply(int fd, const InterruptCatcher& catcher, unsigned timeout, std::string& reply) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + kShowLimit;
    for (;;) {
        char buf[512];
        std::size_t n = 0;
        const bool limited = reply.empty() || timeout > 0;
        switch (catcher.read_some(fd, buf, sizeof buf, limited ? &deadline : nullptr, n)) {
        case InterruptCatcher::Got::data:
            if (reply.empty()) { // the box is up: its own time-out runs from now
                deadline = Clock::now() + std::chrono::seconds(timeout) + kTimeoutGrace;
            }
            reply.append(buf, n);
            break;
        case InterruptCatcher::Got::late:
            return reply.empty() ? Ended::late : Ended::overdue;
        case InterruptCatcher::Got::interrupted:
            return Ended::interrupted;
        case InterruptCatcher::Got::end:
        case InterruptCatcher::Got::failed:
            // A Ctrl-C that ended the helper as well may still wait to reach us.
            return catcher.caught() ? Ended::interrupted : Ended::replied;
        }
    }
}

std::string status_text(int status) {
    if (WIFEXITED(status)) {
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "wait status " + std::to_string(status);
}

} // namespace

std::string gtk_icon_name(Icon icon) {
    switch (icon) {
    case Icon::error:
        return "dialog-error";
    case Icon::question:
        return "dialog-question";
    case Icon::warning:
        return "dialog-warning";
    case Icon::information:
        return "dialog-information";
    case Icon::none:
        break;
    }
    return "";
}

Answer decode_gtk_reply(const std::string& reply, int status, const Request& request,
                        std::string& why) {
    if (reply.empty()) {
        why = "the dialog program ended before its window was shown (" + status_text(status) + ")";
        return std::nullopt;
    }
    if (reply[0] == helper::kNoDisplay) {
        why = reply.substr(1);
        return std::nullopt;
    }
    // The box was up. No result after it means it died with the display: no answer.
    if (reply[0] != helper::kShown || reply.size() < 2) {
        return 0;
    }
    if (reply[1] == helper::kChosen) {
        return request.buttons == Buttons::yes_no ? IDYES : IDOK;
    }
    return reply[1] == helper::kTimedOut ? kGtkTimedOut : dismissed_answer(request);
}

bool gtk_present(std::string& why) {
    if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) {
        return true;
    }
    why = "no display: DISPLAY and WAYLAND_DISPLAY are unset";
    return false;
}

Answer gtk_show(const Request& request, std::string& why) {
    const std::string path = helper_path();
    const unsigned timeout = prompt_timeout_seconds();
    const std::vector<std::string> args = helper_args(request, timeout);
    // Caught from before the helper starts, so that no moment is left where they end the
    // program. Declared before the helper: the helper is killed and reaped first on every way
    // out, a throw included, and only then are the program's own handlers back.
    InterruptCatcher catcher;
    Child helper;
    Fd reply_fd;
    if (!start_helper(path, args, catcher, helper, reply_fd, why)) {
        return std::nullopt;
    }
    std::string reply;
    Ended ended = read_reply(reply_fd.get(), catcher, timeout, reply);
    if (ended != Ended::replied) {
        helper.kill();
    }
    int status = helper.wait();
    Answer answer;
    switch (ended) {
    case Ended::interrupted:
        return dismissed_answer(request);
    case Ended::overdue:
        answer = kGtkTimedOut;
        break;
    case Ended::late:
        why = "the display (" + display_names() + ") did not answer within " +
              std::to_string(kShowLimit.count()) + " s";
        return std::nullopt;
    case Ended::replied:
        answer = decode_gtk_reply(reply, status, request, why);
        break;
    }
    if (answer != kGtkTimedOut) {
        return answer;
    }
    report("\"" + request.caption + "\": closed unanswered after " + std::to_string(timeout) +
           (timeout == 1 ? " second" : " seconds") + " (SETUPKIT_TIMEOUT), taken as " +
           (request.buttons == Buttons::yes_no ? "No" : "OK"));
    return dismissed_answer(request);
}

} // namespace sk::mbox
