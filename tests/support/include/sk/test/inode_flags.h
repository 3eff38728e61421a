// Linux inode flags (FS_APPEND_FL, FS_IMMUTABLE_FL from <linux/fs.h>) of a file or directory.
#pragma once

#include <string>

namespace scratch {

// Sets or clears flags. Returns false where the file system or the user's privileges do not
// allow it.
bool set_inode_flags(const std::string& path, int flags, bool on);

} // namespace scratch
