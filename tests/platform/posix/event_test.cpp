// Event objects and the timed wait. Timing checks are lower bounds only: a wait may run late on a
// busy machine, but it must never end before its time-out.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "winapi.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The value is truncated to whole milliseconds. A wait that lasted 39.9 ms reads as 39 and fails a
// 40 ms bound, so each lower bound demands the full time-out.
milliseconds elapsed_since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(Wait, UnsignalledEventWaitsTheFullTimeOut) {
    // A time-out of 0 checks that a plain poll reports WAIT_TIMEOUT and does not block. A time-out
    // of 3000 checks a long wait.
    for (DWORD timeout : {0U, 1U, 40U, 3000U}) {
        SCOPED_TRACE(timeout);
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        auto start = Clock::now();
        EXPECT_EQ(WaitForSingleObject(event, timeout), WAIT_TIMEOUT);
        EXPECT_GE(elapsed_since(start), milliseconds(timeout));
    }
}

// The first wait may block for 20 ms; the second only polls. A signalled auto-reset event answers
// WAIT_OBJECT_0 once and is then unsignalled, so the poll that follows times out.
TEST(Wait, InitialStateAndResetMode) {
    struct Case {
        const char* name;
        BOOL manual_reset;
        BOOL initial_state;
        DWORD first;
        DWORD second;
    };
    const Case cases[] = {
        {"auto-reset, signalled: one wait consumes it", FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"manual-reset, signalled: stays signalled", TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"auto-reset, not signalled", FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"manual-reset, not signalled", TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE event = CreateEventA(nullptr, c.manual_reset, c.initial_state, nullptr);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 20), c.first);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second);
    }
}

TEST(Wait, InvalidHandleFailsAtOnce) {
    int not_an_event = 0;
    HANDLE real_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(real_event, nullptr);
    // Four kinds of bad handle: null, the address of unrelated memory, all bits set, and an
    // address one byte inside a real event.
    const HANDLE handles[] = {
        nullptr, &not_an_event, reinterpret_cast<HANDLE>(-1),
        static_cast<char*>(real_event) + 1, // inside an event, but not its handle
    };
    for (HANDLE h : handles) {
        SCOPED_TRACE(h);
        // The last error is cleared before each call, so the ERROR_INVALID_HANDLE checked
        // afterwards must come from that call itself.
        SetLastError(ERROR_SUCCESS);
        // INFINITE: a wait that did not fail at once would never return.
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(SetEvent(h), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(Wait, NamedEventIsNotSupported) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "Global\\ready"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

std::atomic<int> signals_caught{0};
void count_signal(int) {
    signals_caught.fetch_add(1);
}

// Every signal that interrupts the wait must be absorbed, and the wait must go on for the rest of
// its time-out rather than return early.
TEST(Wait, SignalsDoNotShortenTheWait) {
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: interrupted system calls report EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    const DWORD timeout = 300;
    std::atomic<bool> waiting{true};
    // The main thread is the one that calls WaitForSingleObject, so it is the thread the
    // interrupter signals.
    pthread_t waiter = pthread_self();
    signals_caught = 0;
    // A SIGUSR1 is sent about every 5 ms until the wait ends, which makes roughly 60 interruptions
    // during the 300 ms wait.
    std::thread interrupter([&] {
        while (waiting) {
            pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(milliseconds(5));
        }
    });
    auto start = Clock::now();
    DWORD result = WaitForSingleObject(event, timeout);
    auto elapsed = elapsed_since(start);
    // The interrupter is stopped only after the wait returns, so signals keep arriving for the
    // whole wait. It is joined before the previous handler is put back, so no SIGUSR1 can arrive
    // under that handler.
    waiting = false;
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_GE(elapsed, milliseconds(timeout));
    // More than one signal caught shows that signals really did arrive while the wait was running.
    EXPECT_GT(signals_caught.load(), 1) << "the wait was never interrupted";
}

// Two threads wait on one event that is set once: an auto-reset event releases exactly one of
// them, a manual-reset event both.
TEST(Wait, SetEventReleasesWaiters) {
    struct Case {
        BOOL manual_reset;
        int released;
    };
    for (Case c : {Case{FALSE, 1}, Case{TRUE, 2}}) {
        SCOPED_TRACE(c.manual_reset ? "manual-reset" : "auto-reset");
        HANDLE event = CreateEventA(nullptr, c.manual_reset, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        std::vector<DWORD> results(2);
        std::vector<std::thread> waiters;
        for (DWORD& r : results) {
            // Each thread writes only its own element. results is sized before any thread starts,
            // so these references stay valid.
            waiters.emplace_back([&r, event] { r = WaitForSingleObject(event, 1000); });
        }
        // The count holds even if SetEvent runs before either thread is waiting. As
        // InitialStateAndResetMode shows, an auto-reset event stays signalled until one wait takes
        // it, and a manual-reset event stays signalled for both.
        EXPECT_EQ(SetEvent(event), TRUE);
        for (std::thread& t : waiters) {
            t.join();
        }
        int released = 0;
        for (DWORD r : results) {
            // Any other result, such as WAIT_FAILED, counts as a failure.
            EXPECT_TRUE(r == WAIT_OBJECT_0 || r == WAIT_TIMEOUT) << r;
            released += r == WAIT_OBJECT_0;
        }
        EXPECT_EQ(released, c.released);
    }
}

TEST(Wait, SetEventWakesAnInfiniteWait) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
    // The pause gives the thread time to block first, so the test usually checks that a wait
    // already in progress is woken. It does not guarantee this.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(SetEvent(event), TRUE);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the wake-up did not reset the event";
}

} // namespace
