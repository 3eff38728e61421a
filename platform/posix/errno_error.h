// errno values as last-error values, so that every failure a user can cause on POSIX reaches the
// messages in the same words as on Windows (lasterror_text.h): the reasons Windows has a value
// for take that value, the others one of the kit's, and any errno beyond those its own range.
#pragma once

#include <string>

#include "winapi.h"

// The last-error value for errno value error (0 gives ERROR_SUCCESS).
DWORD last_error_from_errno(int error);

// The reason in words for errno value error: last_error_text(last_error_from_errno(error)).
std::string errno_text(int error);
