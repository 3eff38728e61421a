// See errno_error.h.
#include "errno_error.h"

#include <cerrno>

#include "lasterror_text.h"

namespace {

// One row of the table below: an errno value and the last-error value it is reported as.
struct Pair {
    int error;
    DWORD last_error;
};

// Searched in order, first match wins; several errno values share one last-error value, so EACCES
// and EPERM read alike.
constexpr Pair kPairs[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EISDIR, ERROR_DIRECTORY_NOT_SUPPORTED},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {ETXTBSY, ERROR_SHARING_VIOLATION}, // a running program's file
    {EBUSY, ERROR_SHARING_VIOLATION},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, kErrorDiskQuotaExceeded},
    {EFBIG, kErrorFileTooLarge},
    {EOVERFLOW, kErrorFileTooLarge},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorSystemOutOfFiles},
    {EROFS, kErrorWriteProtect},
    {EIO, kErrorIoDevice},
    {EXDEV, kErrorNotSameDevice},
    {ENXIO, kErrorDevNotExist},
    {ENODEV, kErrorDevNotExist},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
};

} // namespace

DWORD last_error_from_errno(int error) {
    for (const Pair& pair : kPairs) {
        if (pair.error == error) {
            return pair.last_error;
        }
    }
    // An errno the table lacks lands at kErrorErrnoFirst plus the bits of error that the span
    // kErrorErrnoLast - kErrorErrnoFirst keeps, so it never passes kErrorErrnoLast.
    return kErrorErrnoFirst + (static_cast<DWORD>(error) & (kErrorErrnoLast - kErrorErrnoFirst));
}

std::string errno_text(int error) {
    return last_error_text(last_error_from_errno(error));
}
