// Writing module files: texts in the catalog's line format, files replaced whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace catalog_tool {

// The line "NUMBER TEXT\n" that gives number its text when the catalog reads it back: a
// backslash, a line feed and a tab escaped as \\, \n and \t, every other control character
// (C0 and DEL) as \xHH; all other bytes as they are.
std::string module_line(std::uint32_t number, std::string_view text);

// Writes content to path whole or not at all: into a new file beside it, which then takes its
// name (keeping the permissions of the file it replaces). Fails with the system's code.
std::error_code write_whole(const std::string& path, const std::string& content);

} // namespace catalog_tool
