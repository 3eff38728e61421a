// See wrap.h.
#include "wrap.h"

#include "sk/base/displaytext.h"

namespace sk::gtk {

namespace {

bool blank(std::string_view ch) {
    return ch == " " || ch == "\t" || ch == "\n" || ch == "\r";
}

// The widest the character can be drawn, in halves of an average character; 0 when unknown.
int widest_halves(std::string_view ch) {
    if (ch.size() <= 2) { // below U+0800
        return 5;
    }
    const auto lead = static_cast<unsigned char>(ch[0]);
    const auto second = static_cast<unsigned char>(ch[1]);
    if (ch.size() == 3 && lead == 0xE2 && second <= 0x83) { // U+2000 to U+20FF
        return 6;
    }
    return 0;
}

} // namespace

bool words_fit_lines(std::string_view text, int line_chars) {
    int word = 0; // in halves of an average character
    while (!text.empty()) {
        const std::string_view ch = text::first_character(text);
        text.remove_prefix(ch.size());
        if (blank(ch)) {
            word = 0;
            continue;
        }
        const int halves = widest_halves(ch);
        word += halves;
        if (halves == 0 || word > 2 * line_chars) {
            return false;
        }
    }
    return true;
}

} // namespace sk::gtk
