// Short human reasons for the last-error values our platform operations report, for the
// messages the programs print on stderr.
#pragma once

#include <string>

#include "winapi.h"

// The kit's own last-error value (the customer bit set, as Windows reserves for applications):
// a flush put the file in place, but its directory could not be synced afterwards.
inline constexpr DWORD kErrorNotDurable = 0x20000001U;

// Reasons the POSIX layer tells apart where Windows has none of its own (customer bit set too).
inline constexpr DWORD kErrorFileImmutable = 0x20000002U;        // chattr +i
inline constexpr DWORD kErrorDirectoryNotWritable = 0x20000003U; // the new file goes beside
inline constexpr DWORD kErrorNoSuchDirectory = 0x20000004U;      // the file's directory is missing
inline constexpr DWORD kErrorFileReadOnly = 0x20000005U;         // no write permission on the file
inline constexpr DWORD kErrorKernelFile = 0x20000006U;           // in /proc or /sys
// As Windows numbers it (ERROR_WRITE_PROTECT); the POSIX layer reports a read-only mount by it.
inline constexpr DWORD kErrorWriteProtect = 19U;
// As Windows numbers it (ERROR_TOO_MANY_OPEN_FILES): the process's descriptors are used up.
inline constexpr DWORD kErrorTooManyOpenFiles = 4U;
inline constexpr DWORD kErrorSystemOutOfFiles = 0x20000007U; // the system's open files used up
// Reasons Windows numbers that the POSIX layer reports for errno values too (errno_error.h), by
// number: mingw-w64's headers lack some.
inline constexpr DWORD kErrorNotSameDevice = 17U;       // ERROR_NOT_SAME_DEVICE
inline constexpr DWORD kErrorDevNotExist = 55U;         // ERROR_DEV_NOT_EXIST
inline constexpr DWORD kErrorFileTooLarge = 223U;       // ERROR_FILE_TOO_LARGE
inline constexpr DWORD kErrorIoDevice = 1117U;          // ERROR_IO_DEVICE
inline constexpr DWORD kErrorDiskQuotaExceeded = 1295U; // ERROR_DISK_QUOTA_EXCEEDED
// An errno value the POSIX layer has no other last-error value for, as kErrorErrnoFirst + errno:
// its words are the C library's.
inline constexpr DWORD kErrorErrnoFirst = 0x20010000U;
inline constexpr DWORD kErrorErrnoLast = 0x2001FFFFU;

// Returns a short lower-case reason such as "access denied", "file not found" or "not enough space
// on the disk"; "error <code>" for a value without a text of its own.
std::string last_error_text(DWORD code);
