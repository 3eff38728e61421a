// stderr's text on POSIX: the locale variables say what the terminal can show.
#include "sk/base/displaytext.h"

namespace sk::text {

std::string output_text(std::string_view text) {
    return display_text(text, output_charset(), Origin::outside);
}

} // namespace sk::text
