// The shutdown request on POSIX: our ExitWindowsEx (shutdown.cpp) needs no step before it.
#include "shutdown_request.h"

BOOL request_shutdown(UINT flags, DWORD reason) {
    return ExitWindowsEx(flags, reason);
}
