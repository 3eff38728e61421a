/*
 * Finds a path's directory and follows symbolic links at the path itself, resolving each relative
 * target from its link's directory.
 */
#include "inifile/paths.h"

#include <sys/stat.h>

#include <cerrno>

#include "sk/base/read_link.h"

namespace ini {

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at index 0 is the root: "/a" gives "/", "d/a" gives "d".
    return slash == 0 ? "/" : path.substr(0, slash);
}

int follow_links(const std::string& path, std::string& out) {
    out = path;
    std::string target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return 0;
        }
        if (const int error = sk::read_link(out, target)) {
            return error;
        }
        // A relative target is read from the link's directory: link "d/l" to "x" becomes "d/x".
        out = target.front() == '/' ? target : directory_of(out) + "/" + target;
    }
    return ELOOP;
}

} // namespace ini
