// See dir_lookup.h.
#include "sk/base/dir_lookup.h"

#include <dirent.h>

#include "sk/base/ascii.h"
#include "sk/base/error.h"
#include <algorithm>

namespace sk {

// Fills out with each entry of directory whose name matches name apart from ASCII case. out is
// cleared first, so a directory that cannot be opened leaves it empty with the errno error.
std::error_code names_ignoring_case(const std::string& directory, std::string_view name,
                                    std::vector<std::string>& out) {
    out.clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return from_errno();
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (ascii::equal_ignoring_case(entry->d_name, name)) {
            out.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    // Sorted, since readdir gives no fixed order.
    std::sort(out.begin(), out.end());
    return {};
}

} // namespace sk
