// File system helpers of the catalog reader on Windows: paths are kept as UTF-8 and reach the
// system through its wide (UTF-16) operations, so no folder name is lost to the ANSI code page;
// '\' between parts.
#include <algorithm>

#include "lasterror_text.h"
#include "module.h"
#include "sk/base/wide.h"
#include "winapi.h"

namespace catalog {
namespace {

bool is_missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

std::string join_path(const std::string& dir, const std::string& name) {
    std::string joined = dir + "\\" + name;
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(dir.size()), joined.end(), '/', '\\');
    return joined;
}

std::string entry_problem(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(sk::widen(path, sk::Encoding::utf8).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return is_missing(error) ? kMissingEntry : ": " + last_error_text(error);
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? " is a directory" : "";
}

std::string errno_reason(int error) {
    // The runtime's words: the streams keep no reason of the system's.
    return last_error_text(kErrorErrnoFirst + static_cast<DWORD>(error));
}

std::filesystem::path file_path(const std::string& path) {
    return std::filesystem::path(sk::widen(path, sk::Encoding::utf8));
}

std::string environment_path(const char* name) {
    const wchar_t* value = _wgetenv(sk::widen(name, sk::Encoding::utf8).c_str());
    return value == nullptr ? std::string() : sk::narrow(value);
}

} // namespace catalog
