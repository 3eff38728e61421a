// The shutdown request on Windows: the system's ExitWindowsEx, after enabling the shutdown
// privilege of the process token (Windows NT refuses the request without it; it is the standard
// step, not a change of what is asked). A refusal is reported on stderr as on POSIX:
// "shutdown request failed: <reason>".
#include <string>
#include <system_error>

#include "shutdown_request.h"

#include "lasterror_text.h"
#include "sk/base/diag.h"

namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// Enables SeShutdownPrivilege in this process's token. Fails with the last error of the step
// that failed (ERROR_NOT_ALL_ASSIGNED when the token does not hold the privilege at all).
std::error_code enable_shutdown_privilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        return last_error();
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The last error tells either way: a failed step's, or after the adjustment ERROR_SUCCESS,
    // or ERROR_NOT_ALL_ASSIGNED when the privilege is not held.
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    const std::error_code error = last_error();
    CloseHandle(token);
    return error;
}

void report_refusal(const char* step, DWORD error) {
    sk::report(std::string("shutdown request failed: ") + step + ": " + last_error_text(error));
}

} // namespace

BOOL request_shutdown(UINT flags, DWORD reason) {
    if (const std::error_code error = enable_shutdown_privilege()) {
        // Asked anyway: the system gives the final answer, and reports it below.
        report_refusal("cannot enable the shutdown privilege", static_cast<DWORD>(error.value()));
    }
    if (ExitWindowsEx(flags, reason)) {
        return TRUE;
    }
    const DWORD error = GetLastError();
    report_refusal("ExitWindowsEx", error);
    SetLastError(error);
    return FALSE;
}
