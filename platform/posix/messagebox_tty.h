// The pieces of the terminal message box that do not touch the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "messagebox_frontend.h"
#include "sk/base/displaytext.h"

namespace sk::mbox {

enum class Reply { yes, no, unclear };

// Reads one typed line (without its line feed) as an answer to a Yes/No prompt: an empty line
// is the default Yes; "y"/"yes" and "n"/"no" in any case, with blanks around, answer, and so do
// the user's locale's own answers (kit_words.h); anything else is unclear and the prompt is
// asked again.
Reply parse_reply(std::string_view line);

// The width a terminal that does not tell its own is taken to have.
inline constexpr std::size_t kDefaultColumns = 80;

// Breaks every line of a display text (UTF-8) that takes more than `columns` terminal columns
// at the spaces between its words, so that none does where its words allow; the spaces at a
// break are dropped. A word wider than the terminal stands alone on its line, whole. Existing
// line breaks and blank lines stay.
std::string wrap_text(std::string_view text, std::size_t columns);

// Returns what is written before the prompt: the caption underlined (when not empty) as wide as
// it shows, a blank line, the body, a blank line; caption and body made display text for the
// given charset and wrapped to the terminal's columns.
std::string tty_layout(const Request& request, text::Charset charset, std::size_t columns);

// Returns the prompt for the request's buttons, in the user's language; `again` gives the one
// after an unclear reply.
std::string tty_prompt(Buttons buttons, bool again);

// The line said before the first prompt when the box closes itself after `seconds` (none for 0).
std::string tty_timeout_note(Buttons buttons, unsigned seconds);

} // namespace sk::mbox
