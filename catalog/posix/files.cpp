// File system helpers of the catalog reader on POSIX.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "errno_error.h"
#include "module.h"

namespace catalog {

std::string join_path(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

std::string entry_problem(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as a module file, and a link
    // to a directory reports " is a directory".
    if (stat(path.c_str(), &st) == 0) {
        return S_ISREG(st.st_mode)   ? ""
               : S_ISDIR(st.st_mode) ? " is a directory"
                                     : " is not a regular file";
    }
    // ENOENT and ENOTDIR both mean nothing reachable by that name; any other failure, such as a
    // symlink loop or a denied search, is reported with its reason.
    if (errno != ENOENT && errno != ENOTDIR) {
        return ": " + errno_reason(errno);
    }
    // stat found nothing, so when lstat still finds the name, it is a symbolic link whose target
    // is missing.
    return lstat(path.c_str(), &st) == 0 ? " is a symbolic link to nothing" : kMissingEntry;
}

std::string errno_reason(int error) {
    return errno_text(error);
}

std::filesystem::path file_path(const std::string& path) {
    return path;
}

std::string environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

} // namespace catalog
