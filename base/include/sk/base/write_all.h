// Writing all of a buffer to a descriptor.
#pragma once

#include <string_view>
#include <system_error>

namespace sk {

// Writes every byte of bytes to fd, again after a short write or an interrupted one. Fails with
// the system's code of the write that failed (EIO for one that wrote nothing without saying
// why); how much went out before is then unknown.
std::error_code write_all(int fd, std::string_view bytes);

} // namespace sk
