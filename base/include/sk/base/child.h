// A child process this process started and must reap.
#pragma once

#include <sys/types.h>

namespace sk {

// Owns a child's process id until the child is reaped. The destructor kills (SIGKILL) and
// reaps a child nobody waited for, so that no path out of the caller, a throw included, leaves
// a stray process or a zombie behind.
class Child {
  public:
    Child() noexcept = default;
    explicit Child(pid_t pid) noexcept : pid_(pid) {}
    Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const noexcept { return pid_; }

    // Sends SIGKILL, unless the child has been reaped.
    void kill() const noexcept;

    // Waits for the child to end and reaps it: returns its wait status, or -1 when there is no
    // child (none started, already reaped, or waitpid failed).
    int wait() noexcept;

  private:
    pid_t pid_ = -1;
};

} // namespace sk
