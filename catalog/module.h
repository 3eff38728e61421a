// The pieces of the catalog library behind its C interface: reading module files, finding them
// and handing texts out. Every function here is pure apart from the file system reads named.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// Texts of one module by message number.
using Texts = std::map<std::uint32_t, std::string>;

// Parses the content of a module file (format in catalog.h). Each malformed or repeated line
// adds one message "<file_name>:<line>: <reason>; line ignored" to diagnostics. Returns the texts
// of every well-formed line.
Texts parse_module(std::string_view content, std::string_view file_name,
                   std::vector<std::string>& diagnostics);

// Where each message of a module file stands: its line number (from 1) by message number.
using Lines = std::map<std::uint32_t, std::size_t>;
// parse_module, also giving the line of each message it returns (setupkit-catalog names them).
Texts parse_module(std::string_view content, std::string_view file_name,
                   std::vector<std::string>& diagnostics, Lines& lines);

// Returns the path of the module's file in dir: "<dir>/<module>.cat" when it is a regular file
// (symlinks followed), otherwise the one regular file in dir whose name matches "<module>.cat"
// ignoring ASCII case (the first in byte order, with a message in diagnostics, when several
// match). Returns "", with one message in diagnostics, when there is none: the module name is
// empty or holds '/' or '\', nothing has that name ("no catalog module ..."), a name is taken by
// something else (a directory, a FIFO, a symlink loop or one to nothing: said so), or dir
// cannot be read or is no directory.
std::string find_module_file(const std::string& dir, std::string_view module,
                             std::vector<std::string>& diagnostics);

// Reads a whole file. Returns false, with a message in diagnostics, when it cannot.
bool read_module_file(const std::string& path, std::string& content,
                      std::vector<std::string>& diagnostics);

// The catalog directory: env_value when it is set and not empty, otherwise
// "<library_dir>/<kCatalogFromLibrary>" (with the system's separator).
std::string catalog_directory(const char* env_value, const std::string& library_dir);

// Writes text into buffer NUL-terminated, cut at 1,027 bytes so that it never writes more than
// 1,028. Returns true when the text had to be cut.
bool copy_text(std::string_view text, char* buffer);

// The directory that holds this library's file, "" when it cannot be told (system-specific).
std::string library_directory();
// The default catalog relative to that directory (system-specific: the tree's layout differs).
extern const char* const kCatalogFromLibrary;

// File system helpers, one definition per system (posix/files.cpp, win32/files.cpp). Paths are
// the system's bytes on POSIX and UTF-8 on Windows, where they reach the wide operations.
// The path to open a file by (std::ifstream and the like).
std::filesystem::path file_path(const std::string& path);
// The value of an environment variable that names a path, "" when it is not set.
std::string environment_path(const char* name);
// dir and the relative path name ('/' between its parts) joined with the system's separator.
std::string join_path(const std::string& dir, const std::string& name);
// What entry_problem says of a name that does not exist.
inline constexpr const char* kMissingEntry = " does not exist";
// Why path is no module file: "" for a regular file (links followed), kMissingEntry when
// nothing has that name, otherwise what stands there (" is a directory", ...) or why it cannot
// be told (": <reason>"), ready to follow the path in a message.
std::string entry_problem(const std::string& path);

// A module text as the programs must receive it: on POSIX unchanged; on Windows in the ANSI code
// page, each character read as the display rules read it: UTF-8 where well-formed, other bytes
// as Windows-1252 (posix/text.cpp, win32/text.cpp).
std::string to_program_text(const std::string& text);

} // namespace catalog
