// See child.h.
#include "sk/base/child.h"

#include <cerrno>
#include <csignal>

#include <sys/wait.h>

namespace sk {

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        kill();
        wait();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

Child::~Child() {
    kill();
    wait();
}

void Child::kill() const noexcept {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
}

int Child::wait() noexcept {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1; // reaped, or not ours to wait for: never killed by number again
    return got < 0 ? -1 : status;
}

} // namespace sk
