// The GTK frontend, seen from the program: the dialog runs in a forked child that opens the
// plugin, so that GTK never enters the program itself and a display that dies under the
// dialog (GDK then ends its process) only ends the child. The child reports through a pipe:
//   'L' text   the plugin could not be loaded
//   'U' text   no display could be opened
//   'S' [b]    the window is on the screen; b is the plugin's result ('1' chosen, '0'
//              dismissed), missing if the child died first
// A display server that takes the connection but never answers would leave us waiting for
// ever: without a first byte within kShowLimit the child is killed and the next frontend
// tried. Once the window is up there is no limit (a server that freezes then keeps the box
// waiting, as a user would). The signals that would end the program end the wait instead, as
// at the terminal: the child is killed and the box answers "not Yes".
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "messagebox_frontend.h"
#include "messagebox_plugin.h"
#include "messagebox_signals.h"
#include "sk/base/read_link.h"
#include "sk/base/standard_fds.h"
#include "sk/base/write_all.h"

namespace sk::mbox {

namespace {

constexpr std::chrono::seconds kShowLimit{10};

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// <dir of the running executable>/../lib/setupkit/messagebox-gtk.so: the same relation holds
// in the build tree (bin/, lib/) and in an installed tree.
std::string plugin_path() {
    std::string exe;
    if (read_link("/proc/self/exe", exe) != 0 || exe.find('/') == std::string::npos) {
        return std::string("lib/setupkit/") + SK_MESSAGEBOX_GTK_FILE;
    }
    exe.erase(exe.rfind('/'));
    return exe + "/../lib/setupkit/" + SK_MESSAGEBOX_GTK_FILE;
}

std::string display_names() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return std::string("DISPLAY=") + (display ? display : "") +
           ", WAYLAND_DISPLAY=" + (wayland ? wayland : "");
}

// The child's reply; the parent reads a pipe that broke as no reply.
void send(int fd, std::string_view reply) {
    write_all(fd, reply);
}

int icon_code(Icon icon) {
    switch (icon) {
    case Icon::error:
        return SK_GTK_ICON_ERROR;
    case Icon::question:
        return SK_GTK_ICON_QUESTION;
    case Icon::warning:
        return SK_GTK_ICON_WARNING;
    case Icon::information:
        return SK_GTK_ICON_INFORMATION;
    case Icon::none:
        break;
    }
    return SK_GTK_ICON_NONE;
}

// A caller may start the program with standard descriptors closed. The pipe must not take
// their numbers (GTK's messages on stderr would land in the reply), and in the child they are
// held on /dev/null so that nothing GTK opens takes them either.
int above_standard(int fd) {
    if (fd > STDERR_FILENO) {
        return fd;
    }
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

[[noreturn]] void run_child(int fd, pid_t parent, const std::string& path, const Request& request) {
    // If the program goes away, so does its dialog.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(0);
    }
    if (!hold_standard_fds()) {
        _exit(0);
    }
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto run =
        plugin != nullptr
            ? reinterpret_cast<sk_messagebox_gtk_run_fn>(dlsym(plugin, SK_MESSAGEBOX_GTK_SYMBOL))
            : nullptr;
    if (run == nullptr) {
        const char* err = dlerror();
        send(fd, std::string("L") + (err != nullptr ? err : path.c_str()));
        _exit(0);
    }
    sk_gtk_box box{};
    box.caption = request.caption.c_str();
    box.text = request.text.c_str();
    box.yes_no = request.buttons == Buttons::yes_no ? 1 : 0;
    box.icon = icon_code(request.icon);
    box.ctx = &fd;
    box.opened = [](void* ctx) { send(*static_cast<int*>(ctx), "S"); };
    int answer = run(&box);
    if (answer < 0) {
        send(fd, "Ucannot open the display (" + display_names() + ")");
    } else {
        send(fd, answer == 1 ? "1" : "0");
    }
    _exit(0);
}

enum class Ended { replied, late, interrupted };

// Reads the child's reply into *reply until the child closes the pipe. Returns late when not
// even the first byte came within kShowLimit, interrupted when a caught signal came first.
Ended read_reply(int fd, const InterruptCatcher& catcher, std::string* reply) {
    const auto deadline = std::chrono::steady_clock::now() + kShowLimit;
    for (;;) {
        char buf[512];
        std::size_t n = 0;
        switch (catcher.read_some(fd, buf, sizeof buf, reply->empty() ? &deadline : nullptr, &n)) {
        case InterruptCatcher::Got::data:
            reply->append(buf, n);
            break;
        case InterruptCatcher::Got::late:
            return Ended::late;
        case InterruptCatcher::Got::interrupted:
            return Ended::interrupted;
        case InterruptCatcher::Got::end:
        case InterruptCatcher::Got::failed:
            // A Ctrl-C that ended the child as well may still wait to reach us.
            return catcher.caught() ? Ended::interrupted : Ended::replied;
        }
    }
}

int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The dialog process and the pipe its reply comes through.
struct Dialog {
    pid_t pid = -1;
    int reply_fd = -1;
};

// Starts the dialog process on the plugin at `path`. Returns false, with *why set, when it
// cannot be started.
bool start_dialog(const std::string& path, const Request& request, InterruptCatcher& catcher,
                  Dialog* dialog, std::string* why) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    fds[0] = above_standard(fds[0]);
    fds[1] = above_standard(fds[1]);
    if (fds[0] < 0 || fds[1] < 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        catcher.restore();
        close(fds[0]);
        run_child(fds[1], parent, path, request);
    }
    close(fds[1]);
    if (pid < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        return false;
    }
    *dialog = Dialog{pid, fds[0]};
    return true;
}

// The answer a complete reply (the child has ended; `status` is its wait status) stands for.
int decode_reply(const std::string& reply, int status, const std::string& path,
                 const Request& request, std::string* why) {
    if (reply.empty()) {
        *why = "the dialog process ended before its window was shown (wait status " +
               std::to_string(status) + ")";
        return kUnavailable;
    }
    switch (reply[0]) {
    case 'L':
        *why = "cannot load " + path + ": " + reply.substr(1);
        return kUnavailable;
    case 'U':
        *why = reply.substr(1);
        return kUnavailable;
    default:
        // 'S': the box was up. No result byte means it died with the display: no answer.
        if (reply.size() < 2) {
            return 0;
        }
        if (reply[1] == '1') {
            return request.buttons == Buttons::yes_no ? IDYES : IDOK;
        }
        return dismissed_answer(request);
    }
}

} // namespace

bool gtk_present(std::string* why) {
    if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) {
        return true;
    }
    *why = "no display: DISPLAY and WAYLAND_DISPLAY are unset";
    return false;
}

int gtk_show(const Request& request, std::string* why) {
    std::string path = plugin_path();
    // Caught from before the fork, so that no moment is left where they end the program.
    InterruptCatcher catcher;
    Dialog dialog;
    if (!start_dialog(path, request, catcher, &dialog, why)) {
        return kUnavailable;
    }
    std::string reply;
    Ended ended = read_reply(dialog.reply_fd, catcher, &reply);
    close(dialog.reply_fd);
    if (ended != Ended::replied) {
        kill(dialog.pid, SIGKILL);
    }
    int status = reap(dialog.pid);
    switch (ended) {
    case Ended::interrupted:
        return dismissed_answer(request);
    case Ended::late:
        *why = "the display (" + display_names() + ") did not answer within " +
               std::to_string(kShowLimit.count()) + " s";
        return kUnavailable;
    case Ended::replied:
        break;
    }
    return decode_reply(reply, status, path, request, why);
}

} // namespace sk::mbox
