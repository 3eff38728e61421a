#include "inifile/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ini {

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

int read_link(const std::string& path, std::string& target) {
    // Most targets are short; a result that fills the area may have been cut, so read again.
    for (std::size_t size = 256;; size *= 2) {
        target.resize(size);
        const ssize_t n = ::readlink(path.c_str(), target.data(), size);
        if (n < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(n) < size) {
            target.resize(static_cast<std::size_t>(n));
            return 0;
        }
    }
}

int follow_links(const std::string& path, std::string& out) {
    out = path;
    std::string target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return 0;
        }
        if (const int error = read_link(out, target)) {
            return error;
        }
        out = target.front() == '/' ? target : directory_of(out) + "/" + target;
    }
    return ELOOP;
}

} // namespace ini
