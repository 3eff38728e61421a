// See dir_lookup.h. On Windows through FindFirstFileW, names as UTF-8 (a folder or file name the
// ANSI code page cannot spell is still found); failures are given as the errno values the
// callers tell apart.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "sk/base/ascii.h"
#include "sk/base/dir_lookup.h"
#include "sk/base/wide.h"

namespace sk {

namespace {

int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    default:
        return EIO;
    }
}

} // namespace

int names_ignoring_case(const std::string& directory, std::string_view name,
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
        return is_file ? ENOTDIR : errno_of(error);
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
    return 0;
}

} // namespace sk
