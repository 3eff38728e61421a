// Where a text may be cut: only between characters of the text the programs hand around (UTF-8
// on POSIX, read as the display rules read it; the ANSI code page on Windows, whose double-byte
// characters, as in code page 932, must stay whole).
#pragma once

#include <cstddef>
#include <string_view>

namespace sk::text {

// The length of the longest start of text, at most limit bytes, that ends between two
// characters (posix/textcut.cpp, win32/textcut.cpp). text.size() when it fits whole.
std::size_t cut_length(std::string_view text, std::size_t limit);

} // namespace sk::text
