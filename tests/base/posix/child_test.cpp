// The child guard: a child nobody waited for is killed and reaped on every way out.
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "sk/base/child.h"

namespace sk {
namespace {

pid_t start_sleeper() {
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {sleep_path, seconds, nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, sleep_path, nullptr, nullptr, argv, environ), 0);
    return pid;
}

// True when pid is no child of ours any more: ended and reaped.
bool reaped(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(Child, AThrowLeavesNoChildBehind) {
    pid_t pid = -1;
    try {
        Child child(start_sleeper());
        pid = child.pid();
        ASSERT_FALSE(reaped(pid));
        throw std::runtime_error("while reading the reply");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(reaped(pid));
}

TEST(Child, WaitReapsOnceAndReportsHowItEnded) {
    Child child(start_sleeper());
    const pid_t pid = child.pid();
    child.kill();
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_TRUE(reaped(pid));
    EXPECT_EQ(child.wait(), -1); // nothing left to wait for, and nothing killed by number
}

TEST(Child, MovedGuardOwnsTheChild) {
    pid_t pid = -1;
    {
        Child outer;
        {
            Child inner(start_sleeper());
            pid = inner.pid();
            outer = std::move(inner);
        }
        EXPECT_FALSE(reaped(pid)); // the moved-from guard left it alone
    }
    EXPECT_TRUE(reaped(pid));
}

} // namespace
} // namespace sk
