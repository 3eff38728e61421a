// The shutdown request: asks systemd-logind, over the system bus, to power the machine off.
//
// ExitWindowsEx(EWX_SHUTDOWN, reserved) calls org.freedesktop.login1.Manager.PowerOff(false) on
// the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket) and returns TRUE once logind
// has accepted the request; the power-off itself happens later, outside this process. The
// reserved argument is ignored. PowerOff is non-interactive: logind decides from the caller's
// rights alone and never asks for a password.
//
// It returns FALSE, with a line "<program>: shutdown request failed: <reason>" on stderr (the
// reason may quote logind's own text, shown by the display rules), when:
// - the flags are anything but EWX_SHUTDOWN alone (a reboot, forced or power-off request has no
//   counterpart here): ERROR_NOT_SUPPORTED, and the bus is not contacted;
// - logind refuses for lack of rights: ERROR_ACCESS_DENIED;
// - the bus cannot be reached, logind is not on it, does not answer within 10 seconds, or
//   refuses for any other reason: ERROR_SERVICE_NOT_ACTIVE.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "sk/base/diag.h"
#include "sk/base/error.h"
#include "winapi.h"

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kObject = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

// One bound for the whole exchange, connection and authentication included: a bus that accepts
// the connection and then says nothing must not hold the caller.
constexpr std::chrono::seconds kTimeout{10};

// No flush on close: a reply has either arrived (so the call went out) or we have given up, and
// a flush would wait on a peer that does not read.
struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};

// The outcome of one request: no error, or one with the reason a user can read.
struct Outcome {
    std::error_code error;
    std::string reason;
};

// sd-bus says failures as negative errno values.
Outcome failure(int negative_errno, const std::string& what) {
    return {sk::from_errno(-negative_errno), what + ": " + std::strerror(-negative_errno)};
}

struct PendingReply {
    bool done = false;
    Outcome outcome;
};

int on_reply(sd_bus_message* reply, void* userdata, sd_bus_error* /*unused*/) {
    auto* pending = static_cast<PendingReply*>(userdata);
    pending->done = true;
    if (const sd_bus_error* e = sd_bus_message_get_error(reply)) {
        int err = sd_bus_message_get_errno(reply);
        pending->outcome.error = sk::from_errno(err > 0 ? err : EIO);
        pending->outcome.reason =
            std::string(kService) + " PowerOff: " + (e->message != nullptr ? e->message : e->name);
    }
    return 0;
}

Outcome request_power_off() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kTimeout;

    sd_bus* raw_bus = nullptr;
    int r = sd_bus_open_system(&raw_bus);
    std::unique_ptr<sd_bus, BusClose> bus(raw_bus);
    if (r < 0) {
        return failure(r, "cannot connect to the system bus");
    }

    sd_bus_message* raw_call = nullptr;
    r = sd_bus_message_new_method_call(bus.get(), &raw_call, kService, kObject, kInterface,
                                       "PowerOff");
    std::unique_ptr<sd_bus_message, MessageUnref> call(raw_call);
    if (r >= 0) {
        r = sd_bus_message_append(call.get(), "b", 0); // interactive: false
    }
    if (r < 0) {
        return failure(r, "cannot build the PowerOff call");
    }

    PendingReply pending;
    sd_bus_slot* raw_slot = nullptr;
    auto call_timeout = std::chrono::duration_cast<std::chrono::microseconds>(kTimeout);
    r = sd_bus_call_async(bus.get(), &raw_slot, call.get(), on_reply, &pending,
                          static_cast<std::uint64_t>(call_timeout.count()));
    // Declared after the bus so it is released first: no reply can reach `pending` afterwards.
    std::unique_ptr<sd_bus_slot, SlotUnref> slot(raw_slot);
    if (r < 0) {
        return failure(r, "cannot send the PowerOff call");
    }

    while (!pending.done) {
        r = sd_bus_process(bus.get(), nullptr);
        if (r < 0) {
            return failure(r, "system bus");
        }
        if (pending.done || r > 0) {
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return failure(-ETIMEDOUT, std::string(kService) + " did not answer");
        }
        r = sd_bus_wait(bus.get(), static_cast<std::uint64_t>(left.count()));
        if (r < 0 && r != -EINTR) {
            return failure(r, "system bus");
        }
    }
    return pending.outcome;
}

DWORD last_error_for(std::error_code error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted
               ? ERROR_ACCESS_DENIED
               : ERROR_SERVICE_NOT_ACTIVE;
}

BOOL fail(DWORD last_error, const std::string& reason) {
    sk::report("shutdown request failed: " + reason);
    SetLastError(last_error);
    return FALSE;
}

} // namespace

extern "C" BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD /*dwReason*/) {
    if (uFlags != EWX_SHUTDOWN) {
        char reason[96];
        std::snprintf(reason, sizeof reason,
                      "flags 0x%X are not supported (only EWX_SHUTDOWN, 0x1, is)", uFlags);
        return fail(ERROR_NOT_SUPPORTED, reason);
    }
    try {
        Outcome outcome = request_power_off();
        if (outcome.error) {
            return fail(last_error_for(outcome.error), outcome.reason);
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
