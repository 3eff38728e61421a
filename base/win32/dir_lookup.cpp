// See dir_lookup.h. On Windows through FindFirstFileA; failures are given as the errno values
// the callers tell apart.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "sk/base/ascii.h"
#include "sk/base/dir_lookup.h"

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
    WIN32_FIND_DATAA entry{};
    const HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        // A file where the directory should be gives ERROR_DIRECTORY or not found, depending on
        // the system; an empty directory always lists "." and "..".
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(directory.c_str());
        const bool is_file =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        return is_file ? ENOTDIR : errno_of(error);
    }
    do {
        if (ascii::equal_ignoring_case(entry.cFileName, name)) {
            out.emplace_back(entry.cFileName);
        }
    } while (FindNextFileA(find, &entry));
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
