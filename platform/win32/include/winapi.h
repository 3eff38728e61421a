// On Windows the programs use the system's own operations, declared by the system's header.
#pragma once

#include <windows.h>

// The one exception: the shutdown request. Windows NT refuses ExitWindowsEx unless the caller has
// enabled the shutdown privilege of its token first, and a refusal must not pass silently. Calls
// to ExitWindowsEx go to ExitWindowsExWithPrivilege (shutdown.cpp), which takes that step, calls
// the system's ExitWindowsEx and reports a refusal on stderr; it returns what that returned.
extern "C" BOOL WINAPI ExitWindowsExWithPrivilege(UINT uFlags, DWORD dwReason);
#define ExitWindowsEx ExitWindowsExWithPrivilege

// Message boxes: calls to MessageBoxA go to MessageBoxWithAnswers (messagebox.cpp), which gives
// the answer of SETUPKIT_ANSWER without showing the box, or shows the system's box and closes it
// when nobody answered within SETUPKIT_TIMEOUT; otherwise it returns what the system's returned.
// (The program tests compile with MessageBoxA naming their recorder, which then stays.)
extern "C" int WINAPI MessageBoxWithAnswers(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
#ifndef MessageBoxA
#define MessageBoxA MessageBoxWithAnswers
#endif

// A system error value newer than mingw-w64's headers, named by the shared last-error texts.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
