// The names of language folders that setupkit-catalog writes and reads PO files for.
#pragma once

#include <string_view>

namespace catalog_tool {

// True for a POSIX language name as a language folder is named: "ll" or "lll", then
// optionally "_CC" (two capital letters or three digits), then optionally "@modifier" (letters
// and digits): "de", "pt_BR", "sr@latin", "es_419". No codeset: gettext drops it when it looks.
bool is_language_name(std::string_view name);

} // namespace catalog_tool
