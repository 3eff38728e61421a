// Path helpers of the POSIX side, shared by the file store and the profile operations.
#pragma once

#include <string>

namespace ini {

// The directory part of path: "." for a bare name, "/" for a name in the root.
std::string directory_of(const std::string& path);

// Reads the symbolic link at path into target, whole whatever its length. Returns 0 or the
// errno value (EINVAL when path is no link).
int read_link(const std::string& path, std::string& target);

// Follows symbolic links at path itself (its directories the kernel follows anyway) until a
// name that is no link, or does not exist; that name goes to out. Returns 0, ELOOP after 40
// links, or the errno value of a link that could not be read.
int follow_links(const std::string& path, std::string& out);

} // namespace ini
