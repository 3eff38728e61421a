// Writing all of a buffer to a descriptor.
#pragma once

#include <string_view>

namespace sk {

// Writes every byte of bytes to fd, again after a short write or an interrupted one. Returns 0,
// or the errno value of the write that failed (EIO for one that wrote nothing without saying
// why); how much went out before is then unknown.
int write_all(int fd, std::string_view bytes);

} // namespace sk
