// How the kit's fallible functions say what went wrong.
//
// A function that can fail returns a std::error_code: empty on success, else a system code (an
// errno value on POSIX, a GetLastError() value on Windows, both in std::system_category()) or
// an enum of the family that says what no system code says (replace_error, ini::file_error).
// What it produces besides goes to a reference parameter, the last ones; text meant for the
// user (a reason) is such a parameter too. Stand-ins for Windows operations keep the Windows
// shapes instead.
#pragma once

#include <cerrno>
#include <system_error>

namespace sk {

// The errno value error (errno itself by default) as an error code.
inline std::error_code from_errno(int error = errno) {
    return {error, std::system_category()};
}

// A step that found its file changed under it (made, replaced, renamed, or found under another
// spelling) since it looked the file up. Only the loops that look the file up again see it.
enum class race_error {
    file_changed = 1,
};
const std::error_category& race_category();
std::error_code make_error_code(race_error e);

} // namespace sk

template <> struct std::is_error_code_enum<sk::race_error> : std::true_type {};
