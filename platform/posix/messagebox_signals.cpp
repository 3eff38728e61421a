// See messagebox_signals.h.
#include "messagebox_signals.h"

#include <cerrno>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace sk::mbox {

namespace {

// The number of the last caught signal, zero for none. Every catcher shares it, which is why only
// one may live at a time, and the constructor clears it.
volatile sig_atomic_t g_caught = 0;

// The handler only records the signal. The interrupted ppoll then returns, and read_some sees the
// signal through caught().
extern "C" void on_signal(int signo) {
    g_caught = signo;
}

// The time from now to the deadline in left; false when it has passed.
bool time_left(std::chrono::steady_clock::time_point deadline, timespec& left) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        deadline - std::chrono::steady_clock::now());
    if (ns.count() <= 0) {
        return false;
    }
    // With 1.5 s left, ns is 1500000000, which gives tv_sec 1 and tv_nsec 500000000.
    left.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    left.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    return true;
}

} // namespace

InterruptCatcher::InterruptCatcher() {
    g_caught = 0;
    // A signal the program was started with ignored stays ignored.
    sigset_t take;
    sigemptyset(&take);
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        sigaction(kCaught[i], nullptr, &saved_actions_[i]);
        if (saved_actions_[i].sa_handler != SIG_IGN) {
            sigaddset(&take, kCaught[i]);
        }
    }
    // The signals are blocked before the handler goes in, so one that comes now stays pending
    // until ppoll lets it through, rather than landing between a check and a wait.
    pthread_sigmask(SIG_BLOCK, &take, &saved_mask_);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    wait_mask_ = saved_mask_;
    for (int signo : kCaught) {
        if (sigismember(&take, signo) == 1) {
            sigaction(signo, &action, nullptr);
            sigdelset(&wait_mask_, signo);
        }
    }
}

bool InterruptCatcher::caught() const {
    if (g_caught != 0) {
        return true;
    }
    // Outside ppoll the signals are blocked, so one that came after the last wait is still pending
    // and has not reached the handler yet.
    sigset_t pending;
    sigpending(&pending);
    for (int signo : kCaught) {
        if (sigismember(&pending, signo) == 1) {
            return true;
        }
    }
    return false;
}

InterruptCatcher::Got
InterruptCatcher::read_some(int fd, char* buf, std::size_t size,
                            const std::chrono::steady_clock::time_point* deadline,
                            std::size_t& count) const {
    for (;;) {
        timespec left{};
        if (deadline != nullptr && !time_left(*deadline, left)) {
            return Got::late;
        }
        pollfd pfd{fd, POLLIN, 0};
        int ready = ppoll(&pfd, 1, deadline != nullptr ? &left : nullptr, &wait_mask_);
        // This is checked before the result, so a signal wins over data that came with it.
        if (caught()) {
            return Got::interrupted;
        }
        // A timeout (ready 0) loops back to time_left, which then reports late.
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue;
        }
        // A ppoll error other than EINTR becomes a read failure.
        ssize_t n = ready < 0 ? -1 : read(fd, buf, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? Got::end : Got::failed;
        }
        count = static_cast<std::size_t>(n);
        return Got::data;
    }
}

InterruptCatcher::~InterruptCatcher() {
    // Unblock first, while our handler still catches a pending signal.
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    // The handlers go back only after the unblock above has let any pending signal reach
    // on_signal.
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        sigaction(kCaught[i], &saved_actions_[i], nullptr);
    }
}

} // namespace sk::mbox
