// See messagebox_signals.h.
#include "messagebox_signals.h"

namespace sk::mbox {

namespace {

volatile sig_atomic_t g_caught = 0;

extern "C" void on_signal(int signo) {
    g_caught = signo;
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
    sigprocmask(SIG_BLOCK, &take, &saved_mask_);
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
    sigset_t pending;
    sigpending(&pending);
    for (int signo : kCaught) {
        if (sigismember(&pending, signo) == 1) {
            return true;
        }
    }
    return false;
}

void InterruptCatcher::restore() {
    // Unblock first, while our handler still catches a pending signal.
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        sigaction(kCaught[i], &saved_actions_[i], nullptr);
    }
}

} // namespace sk::mbox
