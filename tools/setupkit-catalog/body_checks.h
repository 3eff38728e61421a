// The checks of setupkit-catalog that look at a prompt's message as a whole: the texts its
// module must have, and a body that does not fit the prompt's buffer.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "body.h"
#include "catalog_files.h"

namespace catalog_tool {

// What a joined body lost, part by part ("message 1605 loses its last 80 of 900 bytes,
// message 1606 is left out"); "" when every part fit whole.
std::string body_losses(std::span<const PromptPartFit> fits);

// The prompt that shows module (named ignoring ASCII case), or null.
const PromptBody* prompt_of(std::string_view module);

// Each text of the prompt (its title and its body's parts) that the base module lacks, so that
// the prompt shows a placeholder in its place.
void check_prompt_texts(const PromptBody& prompt, const ModuleFile& base,
                        std::vector<std::string>& problems);

// The prompt's body as a language shows it, each text from the translation when it has it,
// otherwise from the base (translation null: the base alone), joined as the prompt joins it.
// When it does not fit the prompt's buffer, adds one line naming the file shown (the
// translation, else the base) and what the body loses.
void check_body(const PromptBody& prompt, const ModuleFile* translation, const ModuleFile& base,
                std::vector<std::string>& problems);

} // namespace catalog_tool
