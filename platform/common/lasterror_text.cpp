/*
 * Turns a last-error value into a short lower-case reason for stderr messages. A switch maps
 * Windows numbers and the kit's own codes to fixed phrases. Values in the errno range take the C
 * library's strerror words with the first letter lowered. Any other value becomes "error" followed
 * by its decimal number.
 */
#include "lasterror_text.h"

#include <cctype>
#include <cstring>

namespace {
// Values only the Windows system reports (the POSIX layer never sets them), by number so that
// both sides share the one table.
constexpr DWORD kBadNetPath = 53;     // ERROR_BAD_NETPATH
constexpr DWORD kBadDevType = 66;     // ERROR_BAD_DEV_TYPE
constexpr DWORD kBadNetName = 67;     // ERROR_BAD_NET_NAME
constexpr DWORD kInvalidName = 123;   // ERROR_INVALID_NAME
constexpr DWORD kFileReadOnly = 6009; // ERROR_FILE_READ_ONLY

// The C library's words for an errno value, begun in lower case as every other reason.
std::string errno_words(int error) {
    // The text is copied at once, since strerror's buffer may be overwritten by a later call. The
    // empty check protects words[0].
    std::string words = std::strerror(error);
    if (!words.empty()) {
        // The cast to unsigned char keeps tolower defined for bytes above 127.
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    }
    return words;
}
} // namespace

std::string last_error_text(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS:
        // Zero has words of its own, so it never prints as "error 0".
        return "success";
    case ERROR_FILE_NOT_FOUND:
        return "file not found";
    case ERROR_PATH_NOT_FOUND:
        return "path not found";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_INVALID_HANDLE:
        return "invalid handle";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "not enough memory";
    case ERROR_WRITE_FAULT:
        return "write fault";
    case ERROR_READ_FAULT:
        return "read fault";
    case ERROR_SHARING_VIOLATION:
        return "file in use by another process";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: // what Windows reports for a full disk
        return "not enough space on the disk";
    case kErrorDiskQuotaExceeded:
        return "disk quota exceeded";
    case kErrorFileTooLarge:
        return "file too large (over the file system's limit or the process's, ulimit -f)";
    case kErrorIoDevice:
        return "input/output error (the disk or the file system reported a fault)";
    case kErrorNotSameDevice:
        return "on another file system, where the new file cannot be moved";
    case kErrorDevNotExist:
        return "no such device";
    case ERROR_NOT_SUPPORTED:
        return "not supported";
    case ERROR_INVALID_PARAMETER:
        return "invalid parameter";
    case ERROR_FILENAME_EXCED_RANGE:
        return "name too long";
    case kInvalidName:
        return "not a valid file name";
    case kBadNetPath:
        return "network path not found";
    case kBadNetName:
        return "network name not found";
    case kBadDevType:
        return "a device or network resource, not a file";
    case ERROR_BAD_FILE_TYPE:
        return "is not a regular file";
    case ERROR_DIRECTORY_NOT_SUPPORTED:
        return "is a directory";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "too many levels of symbolic links";
    case ERROR_INVALID_OWNER:
        return "owned by another user (saving it would make it yours)";
    case kErrorNotDurable:
        return "written, but the change may not survive a power cut";
    case kErrorTooManyOpenFiles:
        return "too many open files (the process's limit, ulimit -n, is too low)";
    case kErrorSystemOutOfFiles:
        return "too many open files in the system";
    case kErrorWriteProtect:
        return "read-only file system";
    case kErrorFileImmutable:
        return "the file is immutable";
    case kFileReadOnly:
    // The Windows number 6009 and the kit's own code give the same words.
    case kErrorFileReadOnly:
        return "the file is read-only";
    case kErrorDirectoryNotWritable:
        return "its directory is not writable (a new file is written beside the old one)";
    case kErrorKernelFile:
        return "a file the kernel makes up (/proc or /sys), which cannot be replaced";
    case kErrorNoSuchDirectory:
        return "no such directory";
    case ERROR_SERVICE_NOT_ACTIVE:
        return "service not active";
    default:
        // Example: 0x20010002 lies in the range and gives errno 2, so the words are strerror(2)
        // with a lower-case first letter.
        if (code >= kErrorErrnoFirst && code <= kErrorErrnoLast) {
            // The difference is at most 0xFFFF, so the cast to int cannot overflow.
            return errno_words(static_cast<int>(code - kErrorErrnoFirst));
        }
        // Example: 0x20020000, one past kErrorErrnoLast, matches no case and reads "error
        // 537001984".
        return "error " + std::to_string(code);
    }
}
