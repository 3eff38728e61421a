// Reading a symbolic link whole.
#pragma once

#include <string>
#include <system_error>

namespace sk {

// Reads the symbolic link at path into target, whole whatever its length. Fails with the
// system's code (EINVAL when path is no link).
std::error_code read_link(const std::string& path, std::string& target);

} // namespace sk
