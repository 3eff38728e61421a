// Event objects and the timed wait on them.
//
// CreateEventA returns a handle to an unnamed event (auto-reset or manual-reset, initially
// signalled or not), or NULL with the last error set: ERROR_NOT_SUPPORTED for a named event
// (a name would promise sharing between processes, which these events cannot give),
// ERROR_NOT_ENOUGH_MEMORY when it cannot be allocated. Security attributes are ignored. Events
// live until the process ends: nothing closes them.
//
// WaitForSingleObject returns WAIT_OBJECT_0 when the event is or becomes signalled within the
// time-out (an auto-reset event is then reset by this wait), WAIT_TIMEOUT once the full time-out
// has passed on the monotonic clock (INFINITE never times out), and WAIT_FAILED at once with
// ERROR_INVALID_HANDLE for NULL or any handle CreateEventA did not return. Signals delivered to
// the thread do not shorten the wait.
//
// SetEvent signals the event and returns TRUE, or returns FALSE with ERROR_INVALID_HANDLE.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "winapi.h"

namespace {

struct Event {
    std::mutex mutex;
    std::condition_variable changed;
    bool manual_reset;
    bool signalled;
};

// Every event ever created, keyed by its handle, so that a wait can tell its own handles from
// anything else it is given without touching the memory behind a stranger.
struct Registry {
    std::mutex mutex;
    std::map<HANDLE, std::unique_ptr<Event>> events;
};

Registry& registry() {
    static Registry r;
    return r;
}

Event* find(HANDLE handle) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.events.find(handle);
    return it == r.events.end() ? nullptr : it->second.get();
}

} // namespace

extern "C" {

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES /*lpEventAttributes*/, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) {
    if (lpName != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    try {
        auto event = std::make_unique<Event>();
        event->manual_reset = bManualReset != FALSE;
        event->signalled = bInitialState != FALSE;
        HANDLE handle = event.get();
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.events.emplace(handle, std::move(event));
        return handle;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    Event* event = find(hHandle);
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock lock(event->mutex);
    auto is_signalled = [event] { return event->signalled; };
    if (dwMilliseconds == INFINITE) {
        event->changed.wait(lock, is_signalled);
    } else {
        // steady_clock is CLOCK_MONOTONIC: a clock change cannot shorten or stretch the wait,
        // and the predicate loop absorbs early wake-ups (spurious or after a signal handler).
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
        if (!event->changed.wait_until(lock, deadline, is_signalled)) {
            return WAIT_TIMEOUT;
        }
    }
    if (!event->manual_reset) {
        event->signalled = false;
    }
    return WAIT_OBJECT_0;
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
    Event* event = find(hEvent);
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(event->mutex);
        event->signalled = true;
    }
    // A manual-reset event releases every waiter; an auto-reset one is consumed by the first.
    event->changed.notify_all();
    return TRUE;
}

} // extern "C"
