// See dir_lookup.h. On Windows through FindFirstFileW, names as UTF-8 (a folder or file name the
// ANSI code page cannot spell is still found); failures are given as the errno values the
// callers tell apart (std::generic_category()), as on POSIX.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "sk/base/ascii.h"
#include "sk/base/dir_lookup.h"
#include "sk/base/wide.h"

namespace sk {

namespace {

std::error_code errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_DIRECTORY:
        return std::make_error_code(std::errc::not_a_directory);
    case ERROR_ACCESS_DENIED:
        return std::make_error_code(std::errc::permission_denied);
    default:
        return std::make_error_code(std::errc::io_error);
    }
}

} // namespace

std::error_code names_ignoring_case(const std::string& directory, std::string_view name,
                                    std::vector<std::string>& out) {
    out.clear();
    const std::wstring wide_directory = widen(directory, Encoding::utf8);
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW((wide_directory + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        // A file where the directory should be gives ERROR_DIRECTORY or not found, depending on
        // the system; an empty directory always lists "." and "..".
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide_directory.c_str());
        const bool is_file =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        return is_file ? errno_of(ERROR_DIRECTORY) : errno_of(error);
    }
    do {
        std::string found = narrow(entry.cFileName);
        if (ascii::equal_ignoring_case(found, name)) {
            out.push_back(std::move(found));
        }
    } while (FindNextFileW(find, &entry));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        out.clear();
        return errno_of(error);
    }
    std::sort(out.begin(), out.end());
    return {};
}

} // namespace sk
