// How the dialog's body breaks its lines.
#pragma once

#include <string_view>

namespace sk::gtk {

// True when no word of `text` (display text, UTF-8; words are what lies between spaces, tabs
// and line breaks) can be wider than a line of `line_chars` average characters, so that
// breaking lines at words alone lays the text out exactly as also breaking inside over-long
// words would. Decided without fonts, from the widest each character can be drawn: two and a
// half average characters below U+0800 (Latin, Greek, Cyrillic, Hebrew, Arabic, ...), three for
// the punctuation and currency signs of U+2000 to U+20FF (quotes, dashes, the euro); a word with
// any other character is taken as possibly too wide.
bool words_fit_lines(std::string_view text, int line_chars);

} // namespace sk::gtk
