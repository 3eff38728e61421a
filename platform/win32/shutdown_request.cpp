// The shutdown request on Windows: the system's ExitWindowsEx, after enabling the shutdown
// privilege of the process token (Windows NT refuses the request without it; it is the standard
// step, not a change of what is asked). A refusal is reported on stderr as on POSIX:
// "shutdown request failed: <reason>".
#include <string>

#include "shutdown_request.h"

#include "lasterror_text.h"
#include "sk/base/diag.h"

namespace {

// Enables SeShutdownPrivilege in this process's token. Returns 0, or the last error of the step
// that failed (ERROR_NOT_ALL_ASSIGNED when the token does not hold the privilege at all).
DWORD enable_shutdown_privilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        return GetLastError();
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The last error tells either way: a failed step's, or after the adjustment ERROR_SUCCESS,
    // or ERROR_NOT_ALL_ASSIGNED when the privilege is not held.
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    const DWORD error = GetLastError();
    CloseHandle(token);
    return error;
}

void report_refusal(const char* step, DWORD error) {
    sk::report(std::string("shutdown request failed: ") + step + ": " + last_error_text(error));
}

} // namespace

BOOL request_shutdown(UINT flags, DWORD reason) {
    if (const DWORD error = enable_shutdown_privilege(); error != ERROR_SUCCESS) {
        // Asked anyway: the system gives the final answer, and reports it below.
        report_refusal("cannot enable the shutdown privilege", error);
    }
    if (ExitWindowsEx(flags, reason)) {
        return TRUE;
    }
    const DWORD error = GetLastError();
    report_refusal("ExitWindowsEx", error);
    SetLastError(error);
    return FALSE;
}
