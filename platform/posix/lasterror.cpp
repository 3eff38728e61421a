// The last-error value: one per thread, as each operation sets it for its caller alone.
#include "winapi.h"

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

extern "C" DWORD WINAPI GetLastError(void) {
    return t_last_error;
}

extern "C" void WINAPI SetLastError(DWORD dwErrCode) {
    t_last_error = dwErrCode;
}
