#include "lasterror_text.h"

namespace {
// Values only the Windows system reports (the POSIX layer never sets them), by number so that
// both sides share the one table.
constexpr DWORD kBadNetPath = 53;   // ERROR_BAD_NETPATH
constexpr DWORD kBadDevType = 66;   // ERROR_BAD_DEV_TYPE
constexpr DWORD kBadNetName = 67;   // ERROR_BAD_NET_NAME
constexpr DWORD kInvalidName = 123; // ERROR_INVALID_NAME
} // namespace

std::string last_error_text(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS:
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
        return "disk full or file too large";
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
    case ERROR_SERVICE_NOT_ACTIVE:
        return "service not active";
    default:
        return "error " + std::to_string(code);
    }
}
