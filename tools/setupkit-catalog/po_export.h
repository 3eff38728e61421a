// setupkit-catalog export: a catalog's texts as a PO file, the form translators' tools open.
#pragma once

#include <string>
#include <vector>

namespace catalog_tool {

// Writes to output ("-": stdout) the PO file of the catalog in dir for language: one message
// per non-empty text of each base module, msgctxt "MODULE NUMBER", msgid the base text, msgstr
// the text of <dir>/<language>/<MODULE>.cat or "" where it has none; a comment says where the
// text is shown and how long it may be. Texts are UTF-8 (other bytes read as Windows-1252, as
// the catalog reads them); lines the catalog ignores are left out. Returns false, with the
// reasons in problems, when the file cannot be made.
bool export_po(const std::string& dir, const std::string& language, const std::string& output,
               std::vector<std::string>& problems);

} // namespace catalog_tool
