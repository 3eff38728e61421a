// Reading a symbolic link whole.
#pragma once

#include <string>

namespace sk {

// Reads the symbolic link at path into target, whole whatever its length. Returns 0 or the
// errno value (EINVAL when path is no link).
int read_link(const std::string& path, std::string& target);

} // namespace sk
