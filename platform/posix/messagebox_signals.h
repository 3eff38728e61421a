// The signals that would end the program while a message box waits for its answer: SIGINT
// and SIGQUIT (Ctrl-C, Ctrl-\), SIGTERM and SIGHUP (the terminal went away). Every frontend
// takes them as "not Yes" and returns instead of dying, so the caller always gets an answer.
#pragma once

#include <chrono>
#include <csignal>
#include <cstddef>
#include <iterator>

namespace sk::mbox {

// For as long as it lives, catches those signals and keeps them blocked except while
// read_some() waits, so that none can slip in between a check and a blocking wait. Signals the
// program ignores are left alone. Its destructor puts the previous handlers and signal mask
// back. One at a time, and on the thread that made it (the mask is the thread's).
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Returns true when one of the signals arrived since construction, or is waiting to.
    bool caught() const;

    // How a read_some() ended.
    enum class Got { data, end, failed, interrupted, late };

    // Waits until fd has something to read, with the caught signals let through, and reads
    // it: at most `size` bytes into buf, their count in count. A null `deadline` waits as
    // long as it takes; otherwise nothing by then ends it as late. end is end of input,
    // failed a read error, interrupted a caught signal (which wins over data).
    Got read_some(int fd, char* buf, std::size_t size,
                  const std::chrono::steady_clock::time_point* deadline, std::size_t& count) const;

    // The signal mask from before the catcher, for a program started while it lives: that
    // program starts with the mask the caller had (the handlers are its own after exec).
    const sigset_t& mask_before() const { return saved_mask_; }

  private:
    static constexpr int kCaught[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    sigset_t saved_mask_{};
    sigset_t wait_mask_{}; // the caller's mask, with the caught signals let through
    struct sigaction saved_actions_[std::size(kCaught)]{};
};

} // namespace sk::mbox
