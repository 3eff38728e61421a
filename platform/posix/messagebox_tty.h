// The pieces of the terminal message box that do not touch the terminal.
#pragma once

#include <string>
#include <string_view>

#include "messagebox_frontend.h"

namespace sk::mbox {

enum class Reply { yes, no, unclear };

// Reads one typed line (without its line feed) as an answer to a Yes/No prompt: an empty line
// is the default Yes; "y"/"yes" and "n"/"no" in any case, with blanks around, answer; anything
// else is unclear and the prompt is asked again.
Reply parse_reply(std::string_view line);

// Returns the text with every control character except line feed and tab replaced by '?', so
// that no text from the caller can move the cursor or change the terminal's state. Bytes of
// 0x80 and above pass unchanged (the terminal's own character set decides how they look).
std::string terminal_safe(std::string_view text);

// Returns what is written before the prompt: the caption underlined (when not empty), a blank
// line, the body, a blank line.
std::string tty_layout(const Request& request);

// Returns the prompt for the request's buttons; `again` gives the one after an unclear reply.
const char* tty_prompt(Buttons buttons, bool again);

} // namespace sk::mbox
