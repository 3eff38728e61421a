// The GTK frontend, seen from the program: the dialog runs in a forked child that opens the
// plugin, so that GTK never enters the program itself and a display that dies under the
// dialog (GDK then ends its process) only ends the child. The child reports through a pipe:
//   'L' text   the plugin could not be loaded
//   'U' text   no display could be opened
//   'S' [b]    the display is open; b is the plugin's result ('1' chosen, '0' dismissed),
//              missing if the child died first
#include <cerrno>
#include <climits>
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

namespace sk::mbox {

namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// <dir of the running executable>/../lib/setupkit/messagebox-gtk.so: the same relation holds
// in the build tree (bin/, lib/) and in an installed tree.
std::string plugin_path() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        return std::string("lib/setupkit/") + SK_MESSAGEBOX_GTK_FILE;
    }
    std::string dir(exe, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/'));
    return dir + "/../lib/setupkit/" + SK_MESSAGEBOX_GTK_FILE;
}

void send(int fd, const std::string& s) {
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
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
// opened on /dev/null so that nothing GTK opens takes them either.
int above_standard(int fd) {
    if (fd > STDERR_FILENO) {
        return fd;
    }
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

void open_standard_on_null() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd) {
            _exit(0);
        }
    }
}

[[noreturn]] void run_child(int fd, pid_t parent, const std::string& path, const Request& request) {
    // If the program goes away, so does its dialog.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(0);
    }
    open_standard_on_null();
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
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        send(fd, std::string("Ucannot open the display (DISPLAY=") + (display ? display : "") +
                     ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")");
    } else {
        send(fd, answer == 1 ? "1" : "0");
    }
    _exit(0);
}

std::string read_all(int fd) {
    std::string out;
    char buf[512];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return out;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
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
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        return kUnavailable;
    }
    fds[0] = above_standard(fds[0]);
    fds[1] = above_standard(fds[1]);
    if (fds[0] < 0 || fds[1] < 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return kUnavailable;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        run_child(fds[1], parent, path, request);
    }
    close(fds[1]);
    if (pid < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        return kUnavailable;
    }
    std::string reply = read_all(fds[0]);
    close(fds[0]);
    int status = reap(pid);

    if (reply.empty()) {
        *why = "the dialog process ended before opening the display (wait status " +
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

} // namespace sk::mbox
