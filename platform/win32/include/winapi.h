// On Windows the programs use the system's own operations, declared by the system's header.
#pragma once

#include <windows.h>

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
