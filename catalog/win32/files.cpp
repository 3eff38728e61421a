// File system helpers of the catalog reader on Windows (ANSI names, '\' between parts).
#include <algorithm>

#include "module.h"
#include "winapi.h"

namespace catalog {

std::string JoinPath(const std::string& dir, const std::string& name) {
    std::string joined = dir + "\\" + name;
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(dir.size()), joined.end(), '/', '\\');
    return joined;
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry{};
    HANDLE find = FindFirstFileA(JoinPath(dir, "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.emplace_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

} // namespace catalog
