// The checks of setupkit-catalog that look at one module file on its own. Each adds one line per
// problem to problems: "<file>:<line>: <problem>".
#pragma once

#include <string>
#include <vector>

#include "catalog_files.h"

namespace catalog_tool {

// A byte order mark at the start, and each line that is not valid UTF-8.
void check_encoding(const ModuleFile& file, std::vector<std::string>& problems);

// Each text longer than the prompts take (1,027 bytes): they show only its start.
void check_text_lengths(const ModuleFile& file, std::vector<std::string>& problems);

// Each text of a translation into language that the language's Windows code page cannot
// represent (codepage.h), with the first character it lacks.
void check_code_page(const ModuleFile& file, const std::string& language,
                     std::vector<std::string>& problems);

// Each message of a translation that its base module does not have.
void check_against_base(const ModuleFile& translation, const ModuleFile& base,
                        std::vector<std::string>& problems);

} // namespace catalog_tool
