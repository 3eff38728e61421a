// File system helpers of the catalog reader on POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include "module.h"

namespace catalog {

std::string JoinPath(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            names.emplace_back(entry->d_name);
        }
        closedir(d);
    }
    return names;
}

} // namespace catalog
