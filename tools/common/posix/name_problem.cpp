// File names on POSIX: any byte but '/' and NUL may stand in one, so the name is never the problem;
// a drive-letter name stands for a path below the drive root, which messages show.
#include "name_problem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "profile_path.h"

std::string name_problem(const char*) {
    return {};
}

std::string shown_name(const char* file) {
    if (!profile::is_drive_name(file)) {
        return file;
    }
    return std::string(file) + " (" + profile::posix_path(file) + ")";
}

std::string drive_root_problem(const char* file) {
    // Only a root the caller chose is worth a word: the default one is missing until something
    // is installed, which is no fault.
    const char* env = std::getenv("SETUPKIT_DRIVES");
    if (!profile::is_drive_name(file) || env == nullptr || *env == '\0') {
        return {};
    }
    const std::string root = profile::drives_root();
    struct stat st {};
    const char* reason = nullptr;
    if (::stat(root.c_str(), &st) != 0) {
        reason = errno == ENOENT ? "no such directory" : nullptr;
    } else if (!S_ISDIR(st.st_mode)) {
        reason = "not a directory";
    }
    if (reason == nullptr) {
        return {};
    }
    return root + " (SETUPKIT_DRIVES): " + reason + ", so no drive-letter name can be found";
}
