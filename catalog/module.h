// The pieces of the catalog library behind its C interface: reading module files, finding them
// and handing texts out. Every function here is pure apart from the file system reads named.
//
// Part of the catalog library's internal API (target sk_catalog_core, with language.h): the
// types and functions down to look_up are kept stable for the tools that link it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// Texts of one module by message number.
using Texts = std::map<std::uint32_t, std::string>;

// One file of a module: its base or one translation.
struct ModuleFile {
    std::string language; // the language folder it was found in; "" for the base
    std::string path;     // the file as it was opened
    Texts texts;          // escapes decoded, otherwise as the file holds them (UTF-8)
};

// A module as one language list sees it: the files found, in the order they are asked for a
// message: the translations in the list's order, then the base. Languages without a file for
// the module are absent; so is the base when it has no file.
struct ModuleTexts {
    std::vector<ModuleFile> files;
};

// Loads a module for a language list (language.h): for each language in order
// "<dir>/<language>/<module>.cat", then the base "<dir>/<module>.cat", each found as
// find_module_file finds a file (module name ignoring ASCII case). A language without that file
// or without a folder is passed over without a word; a base that is missing, or any file that
// is there but cannot be used or read, or holds malformed lines, adds its messages to
// diagnostics. Never throws but std::bad_alloc.
ModuleTexts load_module(const std::string& dir, std::string_view module,
                        const std::vector<std::string>& languages,
                        std::vector<std::string>& diagnostics);

// One message as a module answers it: the text and the file it came from.
struct Message {
    std::string_view text;    // valid while the ModuleTexts lives
    const ModuleFile* source; // never null
};

// Looks a number up per message, as gettext does: the first file of the module that holds it
// (a translation lacking the number falls through to the next language, at last to the base).
// nullopt when no file holds it.
std::optional<Message> look_up(const ModuleTexts& module, std::uint32_t number);

// Parses the content of a module file (format in catalog.h). A UTF-8 byte order mark at the
// start is skipped. Each malformed or repeated line adds one message
// "<file_name>:<line>: <reason>; line ignored" to diagnostics. A file in UTF-16 (told by its
// byte order mark or by a NUL as its first or second byte) gives no texts and one message
// "<file_name>: ... UTF-16 ...". Returns the texts of every well-formed line.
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

// The largest module file read: modules are small by nature (a few texts of at most 1,027
// bytes), and a file far larger is no module.
inline constexpr std::size_t kModuleFileLimit = std::size_t{1024} * 1024;

// Reads a whole file. Returns false, with a message in diagnostics, when it cannot or when it is
// larger than kModuleFileLimit.
bool read_module_file(const std::string& path, std::string& content,
                      std::vector<std::string>& diagnostics);

// The catalog directory: env_value when it is set and not empty, otherwise
// "<library_dir>/<kCatalogFromLibrary>" (with the system's separator).
std::string catalog_directory(const char* env_value, const std::string& library_dir);

// Writes text into buffer NUL-terminated, never more than 1,028 bytes: a longer text is cut at
// the last character boundary (sk::text::cut_length) within 1,027 bytes. Returns the number of
// bytes of text kept (less than text.size() when it was cut).
std::size_t copy_text(std::string_view text, char* buffer);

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
// The reason in words for errno value error, as the kit's other messages say it.
std::string errno_reason(int error);
// What entry_problem says of a name that does not exist.
inline constexpr const char* kMissingEntry = " does not exist";
// Why path is no module file: "" for a regular file (links followed), kMissingEntry when
// nothing has that name, otherwise what stands there (" is a directory", ...) or why it cannot
// be told (": <reason>"), ready to follow the path in a message.
std::string entry_problem(const std::string& path);

// A module text as the programs must receive it: on POSIX unchanged; on Windows in the ANSI code
// page, each character read as the display rules read it: UTF-8 where well-formed, other bytes
// as Windows-1252 (posix/text.cpp, win32/text.cpp). Sets *lossless (when not null) to whether
// every character could be carried over.
std::string to_program_text(const std::string& text, bool* lossless = nullptr);

// Converts every text of one module file by to_program_text. A translation (is_base false) with
// a text that would lose characters is left unconverted and the result says why, "" otherwise;
// the base is always converted (no language comes after it).
std::string to_program_texts(Texts& texts, bool is_base);

} // namespace catalog
