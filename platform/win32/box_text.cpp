// See box_text.h.
#include "box_text.h"

#include "sk/base/displaytext.h"
#include "sk/base/wide.h"

namespace sk {

std::wstring box_text(std::string_view ansi) {
    // Through UTF-8, which the rule reads, and back: nothing the code page spelt is lost.
    const std::string utf8 = narrow(widen(ansi, Encoding::ansi));
    return widen(text::display_text(utf8, text::Charset::utf8, text::Origin::catalog),
                 Encoding::utf8);
}

} // namespace sk
