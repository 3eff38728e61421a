// The shutdown request of shutdown-prompt, by its own name. On Windows: the system's ExitWindowsEx
// after the standard step Windows NT needs first (the shutdown privilege of the process token
// enabled), a refusal reported on stderr as "shutdown request failed: <reason>". On POSIX: our
// ExitWindowsEx, which asks logind and reports a refusal itself. Returns what ExitWindowsEx
// returned, with its last error.
#pragma once

#include "winapi.h"

BOOL request_shutdown(UINT flags, DWORD reason);
