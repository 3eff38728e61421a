// The few platform names the programs use, declared by us for the POSIX build.
// The Windows build includes the system's own header instead (win32/include/winapi.h).
#pragma once

#include <cstdint>

using BOOL = int;
using INT = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using HANDLE = void*;
using HWND = struct HWND__*;
using HINSTANCE = struct HINSTANCE__*;
using LPSECURITY_ATTRIBUTES = struct SECURITY_ATTRIBUTES_*;

#define WINAPI
#define TRUE 1
#define FALSE 0

// Message box styles and answers.
#define MB_OK 0x00000000U
#define MB_YESNO 0x00000004U
#define MB_ICONINFORMATION 0x00000040U
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Waits.
#define INFINITE 0xFFFFFFFFU
#define WAIT_OBJECT_0 0x00000000U
#define WAIT_TIMEOUT 0x00000102U
#define WAIT_FAILED 0xFFFFFFFFU

// Shutdown request flags.
#define EWX_SHUTDOWN 0x00000001U

// Last-error values our stand-ins report.
#define ERROR_SUCCESS 0U
#define ERROR_FILE_NOT_FOUND 2U
#define ERROR_PATH_NOT_FOUND 3U
#define ERROR_ACCESS_DENIED 5U
#define ERROR_INVALID_HANDLE 6U
#define ERROR_NOT_ENOUGH_MEMORY 8U
#define ERROR_WRITE_FAULT 29U
#define ERROR_READ_FAULT 30U
#define ERROR_SHARING_VIOLATION 32U
#define ERROR_HANDLE_DISK_FULL 39U
#define ERROR_NOT_SUPPORTED 50U
#define ERROR_INVALID_PARAMETER 87U
#define ERROR_MORE_DATA 234U
#define ERROR_SERVICE_NOT_ACTIVE 1062U

extern "C" {

// The program's own entry; our process entry (entry.cpp) calls it with the argument text.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

// INI profile operations (profile.cpp).
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName);
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName);

// Message box (messagebox.cpp): returns the button pressed, 0 when no box can be shown.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// Timed wait (event.cpp).
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName);
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL WINAPI SetEvent(HANDLE hEvent);

// Shutdown request (shutdown.cpp).
BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);
}
