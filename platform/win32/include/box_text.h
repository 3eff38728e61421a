// The text a message box shows on Windows: the caller's text in the ANSI code page, shown by the
// one display rule the POSIX frontends apply (sk/base/displaytext.h), so a control character in a
// catalog text shows as '?' on both systems instead of an empty box here.
#pragma once

#include <string>
#include <string_view>

namespace sk {

// ansi (the ANSI code page) as UTF-16 for the system's wide box, every control character but line
// feed and tab made '?'; a catalog text's marks (right-to-left among them) are kept.
std::wstring box_text(std::string_view ansi);

} // namespace sk
