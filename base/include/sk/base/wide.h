// Windows only: text between the kit's 8-bit strings and the system's wide (UTF-16) operations,
// which reach every file name, whatever the ANSI code page can spell.
#pragma once

#include <string>
#include <string_view>

namespace sk {

// The code pages the kit's 8-bit text comes in: file names from the command line are in the
// ANSI code page; names the kit finds itself (its directory, a catalog's files) are kept as UTF-8.
enum class Encoding { ansi, utf8 };

// text as UTF-16 ("" when it cannot be read in that encoding).
std::wstring widen(std::string_view text, Encoding encoding);

// UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string narrow(std::wstring_view text);

} // namespace sk
