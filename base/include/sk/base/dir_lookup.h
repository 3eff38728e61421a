// Finding a name in a directory ignoring ASCII case, as a file system that ignores case would
// (drive paths of the profile operations, catalog module files).
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sk {

// Sets out to the names of directory's entries (names and directory as UTF-8 on Windows) that equal
// name ignoring ASCII case (name itself among them when it is there), in byte order. Fails when
// the directory cannot be read, with an errno value on both systems (ENOENT when it does not
// exist, ENOTDIR when it is no directory).
std::error_code names_ignoring_case(const std::string& directory, std::string_view name,
                                    std::vector<std::string>& out);

} // namespace sk
