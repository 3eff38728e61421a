// File names on Windows: device names, the characters no file name may hold, and directories.
#include <string_view>

#include "lasterror_text.h"
#include "name_problem.h"
#include "winapi.h"

std::string name_problem(const char* file) {
    std::string_view name = file;
    if (name.starts_with("\\\\?\\")) {
        name.remove_prefix(4); // "\\?\" itself is no wildcard
    }
    if (name.find_first_of("*?") != std::string_view::npos) {
        return "a file name cannot hold the wildcards * and ?";
    }
    if (name.find_first_of("\"<>|") != std::string_view::npos) {
        return "a file name cannot hold \", <, > or |";
    }
    // The system turns a device name, in any directory and with any extension, into "\\.\NAME".
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(file, sizeof full, full, nullptr);
    if (n > 0 && n < sizeof full && std::string_view(full, n).starts_with("\\\\.\\")) {
        return "a device, not a file";
    }
    // The system refuses a directory only as "access denied".
    const DWORD attributes = GetFileAttributesA(file);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return last_error_text(ERROR_DIRECTORY_NOT_SUPPORTED);
    }
    return {};
}

std::string shown_name(const char* file) {
    return file;
}

std::string drive_root_problem(const char*) {
    return {};
}
