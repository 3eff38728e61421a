// Path helpers of the POSIX side, shared by the file store and the profile operations.
#pragma once

#include <string>

namespace ini {

// The directory part of path: "." for a bare name, "/" for a name in the root.
std::string directory_of(const std::string& path);

} // namespace ini
