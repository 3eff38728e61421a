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
#define ERROR_DISK_FULL 112U
#define ERROR_FILENAME_EXCED_RANGE 206U
#define ERROR_BAD_FILE_TYPE 222U
#define ERROR_DIRECTORY_NOT_SUPPORTED 336U
#define ERROR_SERVICE_NOT_ACTIVE 1062U
#define ERROR_INVALID_OWNER 1307U
#define ERROR_CANT_RESOLVE_FILENAME 1921U

extern "C" {

// The program's own entry; our process entry (entry.cpp) calls it with the argument text.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

// INI profile operations (profile.cpp; reading rules in ini/include/sk/ini/document.h).
// File names: "X:\dir\file" names $SETUPKIT_DRIVES/x/dir/file (default
// /var/lib/setupkit/drives), existing components matched ignoring case; other names are POSIX
// paths. A null or empty name fails with ERROR_INVALID_PARAMETER; nothing falls back to a
// default file. The kernel resolves each name (links with its own checks, fs.protected_symlinks
// among them); each file stays parsed in memory under the path the kernel gives it, so every
// name of one file (a.ini, ./a.ini, a link to it) reaches the same pending edits. None of them
// throws: out of memory they fail with ERROR_NOT_ENOUGH_MEMORY.
//
// Reads set the last error: ERROR_SUCCESS when the file was read (or holds edits of this process
// not yet flushed); ERROR_FILE_NOT_FOUND when it does not exist, ERROR_PATH_NOT_FOUND when its
// directory does not (or a name on the way is no directory); another value when it exists but
// cannot be read: ERROR_ACCESS_DENIED without permission, ERROR_DIRECTORY_NOT_SUPPORTED for a
// directory, ERROR_BAD_FILE_TYPE for another non-regular file (a FIFO, a device),
// ERROR_CANT_RESOLVE_FILENAME for a symbolic link loop, ERROR_FILENAME_EXCED_RANGE for a name
// too long. The results are then the empty list or the default.

// With lpAppName null, lists the section names; with lpKeyName null, the key names of the
// section; each name ends with a NUL and the list with a second one. Returns the bytes written
// before the list's last NUL; a list that does not fit (or fills the area exactly) is cut to the
// names that fit, the last one possibly cut, closed with two NULs, and returns nSize - 2.
// Otherwise copies the key's value (or lpDefault, "" when null, for a missing key) and returns
// its length; a value that does not fit is cut to nSize - 1 characters and a NUL.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize,
                                      LPCSTR lpFileName) noexcept;
// Sets the key (lpString given), removes it (lpString null) or removes the whole section
// (lpKeyName null) in this process's copy of the file, and returns TRUE. Returns FALSE with the
// last error set for a name or value that would change the file's structure
// (ERROR_INVALID_PARAMETER), a missing directory (ERROR_PATH_NOT_FOUND), a file that cannot be
// read or replaced (ERROR_ACCESS_DENIED, or one of the values above for what is no file to
// replace). Removing what is absent succeeds and creates nothing.
// With all three null it flushes the file: TRUE only when the file on disk holds every pending
// edit (or none was pending); on FALSE the file is as it was and the last error tells why
// (ERROR_HANDLE_DISK_FULL for a full disk or the file-size limit, ERROR_SHARING_VIOLATION when
// another process held the file's lock for 60 s, ERROR_INVALID_OWNER when the file belongs to
// another user and only root could keep that owner), except with kErrorNotDurable
// (lasterror_text.h): the file holds the edits but its directory could not be synced, so they may
// not survive a power cut. A flush that waits for another process's lock says so on stderr after
// about a second. Edits still pending at exit are flushed then, a failure reported on stderr.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) noexcept;
// Returns the key's value read as a number (blanks, optional sign, "0x" for hexadecimal, digits
// up to the first other character, modulo 2^32), or nDefault for a missing file, section or key
// and for an empty value.
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName) noexcept;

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
