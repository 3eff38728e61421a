// See dir_lookup.h.
#include "sk/base/dir_lookup.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

#include "sk/base/ascii.h"

namespace sk {

int names_ignoring_case(const std::string& directory, std::string_view name,
                        std::vector<std::string>& out) {
    out.clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return errno;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (ascii::equal_ignoring_case(entry->d_name, name)) {
            out.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return 0;
}

} // namespace sk
