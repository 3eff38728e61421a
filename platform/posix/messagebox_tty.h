// The pieces of the terminal message box that do not touch the terminal.
#pragma once

#include <string>
#include <string_view>

#include "messagebox_frontend.h"
#include "sk/base/displaytext.h"

namespace sk::mbox {

enum class Reply { yes, no, unclear };

// Reads one typed line (without its line feed) as an answer to a Yes/No prompt: an empty line
// is the default Yes; "y"/"yes" and "n"/"no" in any case, with blanks around, answer; anything
// else is unclear and the prompt is asked again.
Reply parse_reply(std::string_view line);

// Returns what is written before the prompt: the caption underlined (when not empty), a blank
// line, the body, a blank line; caption and body made display text for the given charset.
std::string tty_layout(const Request& request, text::Charset charset);

// Returns the prompt for the request's buttons; `again` gives the one after an unclear reply.
const char* tty_prompt(Buttons buttons, bool again);

} // namespace sk::mbox
