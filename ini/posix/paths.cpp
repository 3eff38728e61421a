/*
 * Finds the directory part of a POSIX path from its last slash.
 */
#include "sk/ini/paths.h"

namespace ini {

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For example, "/a" gives "/" while "x/y" gives "x".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace ini
