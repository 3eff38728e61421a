// How the profile operations turn a file name into the path of a file on POSIX.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <system_error>

#include "sk/base/fd.h"

namespace profile {

// The POSIX path a profile file name stands for. A drive-letter name "X:\dir\file" names
// $SETUPKIT_DRIVES/x/dir/file (default /var/lib/setupkit/drives): "\" or "/" separate the
// components, each existing one is matched ignoring ASCII case (the first match in byte order),
// ".." goes up one component by name and never above the drive. Any other name is a POSIX path
// already and comes back as it is.
std::string posix_path(std::string_view name);

// The directory drive letters are looked up in: $SETUPKIT_DRIVES, or /var/lib/setupkit/drives
// when that is unset or empty.
std::string drives_root();

// True for a drive-letter name ("X:" and whatever follows).
bool is_drive_name(std::string_view name);

// The absolute path of the file path names, as the kernel resolves it (links followed with its
// checks, also a last one that points to a file not made yet), so that every name of one file
// resolves alike; for a file deleted while open, a text naming its device and inode. Fails with
// ENOENT (or ENOTDIR) when its directory does not exist; ELOOP, ENAMETOOLONG, EACCES, ... when
// the name cannot be resolved.
std::error_code resolve(const std::string& path, std::string& out);

// The file a name led to when it was resolved: open as O_PATH (it reads nothing and cannot
// block), and its status then.
struct Found {
    sk::Fd fd;
    struct stat st {};
};

// As resolve() above, and hands back in found the file the name led to, when there was one.
std::error_code resolve(const std::string& path, std::string& out, Found& found);

} // namespace profile
