// The files of a catalog directory as setupkit-catalog walks them: the base modules in the
// directory itself, the translations in its language folders, each file read and parsed.
#pragma once

#include <string>
#include <vector>

#include "module.h"

namespace catalog_tool {

// One module file of a folder.
struct ModuleEntry {
    std::string name; // the module's name as its file spells it, without ".cat"
    std::string path; // the file the catalog library reads for it
};

// The modules of a folder, one per name ignoring ASCII case, in byte order of their names:
// every name ending in ".cat" (in any case), with the file the library picks for it. Whatever
// keeps a name from being read (several spellings, not a regular file) is added to problems,
// as is a folder that cannot be read.
std::vector<ModuleEntry> list_modules(const std::string& folder,
                                      std::vector<std::string>& problems);

// list_modules for a command that works with what it can read: whatever keeps one module from
// being read is said on stderr and the rest is used. Only a folder that cannot be read or holds
// no module at all adds a problem (required), or nothing (not required: a translation yet to
// be made).
std::vector<ModuleEntry> readable_modules(const std::string& folder, bool required,
                                          std::vector<std::string>& problems);

// The names of the catalog's language folders (its subdirectories), in byte order.
std::vector<std::string> list_languages(const std::string& dir, std::vector<std::string>& problems);

// The entry of modules whose name equals name ignoring ASCII case, or null.
const ModuleEntry* find_module(const std::vector<ModuleEntry>& modules, const std::string& name);

// A module file read and parsed.
struct ModuleFile {
    std::string path;
    std::string content;                // the bytes of the file
    catalog::Texts texts;               // its well-formed messages, escapes decoded
    catalog::Lines lines;               // the line of each of them
    std::vector<std::string> malformed; // "<path>:<line>: <reason>; line ignored"
};

// Reads and parses path. Returns false, with the reason in problems, when it cannot be read.
bool read_module(const std::string& path, ModuleFile& file, std::vector<std::string>& problems);

} // namespace catalog_tool
