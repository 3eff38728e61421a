// Which Windows ANSI code page a translation reaches a Windows user in, and whether that code
// page can show its texts: Windows programs of the kit get catalog texts in that code page, so a
// character it lacks cannot reach them.
#pragma once

#include <string>
#include <string_view>

namespace catalog_tool {

// The ANSI code page Windows uses for a language, given as a POSIX language name
// ("ll[_CC][@modifier]"): the most specific of "ll_CC@modifier", "ll@modifier", "ll_CC" and
// "ll" that the table knows. 0 when it knows none (a language Windows shows in Unicode only).
unsigned windows_code_page(std::string_view language);

// The first character of text (UTF-8) that code_page cannot represent, "" when it can represent
// every one.
std::string first_unrepresentable(std::string_view text, unsigned code_page);

} // namespace catalog_tool
