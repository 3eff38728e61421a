// On Windows the programs use the system's own operations, declared by the system's header.
#pragma once

#include <windows.h>

// The one exception: the shutdown request. Windows NT refuses ExitWindowsEx unless the caller has
// enabled the shutdown privilege of its token first, and a refusal must not pass silently. Calls
// to ExitWindowsEx go to ExitWindowsExWithPrivilege (shutdown.cpp), which takes that step, calls
// the system's ExitWindowsEx and reports a refusal on stderr; it returns what that returned.
extern "C" BOOL WINAPI ExitWindowsExWithPrivilege(UINT uFlags, DWORD dwReason);
#define ExitWindowsEx ExitWindowsExWithPrivilege

// A system error value newer than mingw-w64's headers, named by the shared last-error texts.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
