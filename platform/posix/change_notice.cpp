#include "change_notice.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace profile::notice {

namespace {

constexpr int kSignal = SIGURG; // ignored by default: a stray one ends no process

std::atomic<unsigned long> g_events{0};
static_assert(std::atomic<unsigned long>::is_always_lock_free, "counted in a signal handler");

// The instance, or -1; -2 once it could not be made (or the process forked): no watches then.
int g_instance = -1;
unsigned long g_drained = 0;
thread_local bool t_owner = false;

extern "C" void on_event(int) {
    g_events.fetch_add(1, std::memory_order_relaxed);
}

// In a child of fork the signals still go to the parent's thread.
extern "C" void after_fork_in_child() {
    if (g_instance >= 0) {
        ::close(g_instance);
    }
    g_instance = -2;
    t_owner = false;
}

bool signal_is_free() {
    struct sigaction now {};
    return ::sigaction(kSignal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
           now.sa_handler == SIG_DFL;
}

// Makes the instance, its events raising kSignal in this thread. False when it cannot be had.
bool start() {
    if (g_instance != -1) {
        return g_instance >= 0;
    }
    g_instance = -2;
    if (!signal_is_free()) {
        return false;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_event;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    const f_owner_ex owner{F_OWNER_TID, ::gettid()};
    if (::sigaction(kSignal, &action, nullptr) != 0 || ::fcntl(fd, F_SETOWN_EX, &owner) != 0 ||
        ::fcntl(fd, F_SETSIG, kSignal) != 0 || ::fcntl(fd, F_SETFL, O_ASYNC | O_NONBLOCK) != 0 ||
        ::pthread_atfork(nullptr, nullptr, after_fork_in_child) != 0) {
        ::close(fd);
        return false;
    }
    g_instance = fd;
    t_owner = true;
    return true;
}

// File systems where the kernel itself makes every change, so inotify hears of each one (not a
// network or FUSE file system, changed elsewhere).
bool reports_every_change(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

bool watch(int fd) {
    if (!t_owner && g_instance != -1) {
        return false;
    }
    if (!reports_every_change(fd) || !start()) {
        return false;
    }
    // Attributes (link count, mode, times) and data, and the file renamed or gone.
    constexpr std::uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    return ::inotify_add_watch(g_instance, name.c_str(), kEvents) >= 0;
}

bool reliable() {
    return t_owner;
}

unsigned long count() {
    const unsigned long now = g_events.load(std::memory_order_acquire);
    if (now != g_drained && g_instance >= 0) {
        g_drained = now;
        alignas(inotify_event) char events[4096];
        while (::read(g_instance, events, sizeof events) > 0) {
        }
    }
    return now;
}

} // namespace profile::notice
