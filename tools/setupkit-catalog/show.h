// setupkit-catalog show: a prompt's title and body as a user with given languages sees them.
#pragma once

#include <string>
#include <vector>

namespace catalog_tool {

// The title and body that the prompt of module shows to a user with languages (most preferred
// first; the base after them), each text looked up per message as the catalog library looks it
// up and joined as the prompt joins it, followed by the source of each text (the file, or that
// none has it and the prompt shows a placeholder) and what a body too long for its buffer
// loses. Returns false, with a problem, when no prompt shows module.
bool show_prompt(const std::string& dir, const std::string& module,
                 const std::vector<std::string>& languages, std::string& out,
                 std::vector<std::string>& problems);

} // namespace catalog_tool
