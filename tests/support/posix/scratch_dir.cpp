// The scratch directory on POSIX: mkdtemp, and a removal that first undoes what a test may have
// done to the directories inside (permissions, append-only and immutable flags).
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <linux/fs.h>

#include "sk/test/inode_flags.h"
#include "sk/test/scratch.h"

namespace scratch {

std::string make_directory(const std::string& stem) {
    std::string name = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
        std::abort(); // no test can go on without it
    }
    ::chmod(name.c_str(), 0755);
    return name;
}

void remove_directory(const std::string& path) {
    std::error_code ignored;
    set_inode_flags(path, FS_APPEND_FL | FS_IMMUTABLE_FL, false);
    ::chmod(path.c_str(), 0755);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        if (entry.is_directory(ignored)) {
            set_inode_flags(entry.path(), FS_APPEND_FL | FS_IMMUTABLE_FL, false);
            ::chmod(entry.path().c_str(), 0755);
        }
    }
    std::filesystem::remove_all(path, ignored);
}

} // namespace scratch
