// setupkit-catalog import: a translated PO file back into the catalog's translation files.
#pragma once

#include <string>
#include <vector>

namespace catalog_tool {

// Reads the PO file at po_path (as export_po writes it, or as a translator's tool left it) and
// writes <dir>/<language>/<MODULE>.cat for each base module it has messages of, the language
// taken from the header's Language field. Each file is written whole, in the order of the
// numbers, with the translated messages only: an untranslated or fuzzy message is left to the
// base, as gettext leaves it. An existing translation file is replaced in place (under its own
// spelling); a module without a translated message gets no new file.
// Returns false, with the reasons in problems, when the PO file cannot be read, is not UTF-8,
// names no valid language, or holds a message that names no text of the base catalog or has
// plural forms; then nothing is written. A module file that cannot be written is a problem
// too: the files written before it stay, each whole.
bool import_po(const std::string& po_path, const std::string& dir,
               std::vector<std::string>& problems);

} // namespace catalog_tool
