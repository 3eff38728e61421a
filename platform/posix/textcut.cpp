// Character boundaries on POSIX: each well-formed UTF-8 sequence is one character, any other
// byte one of its own, as the display rules read text.
#include "textcut.h"
#include "sk/base/displaytext.h"

namespace sk::text {

std::size_t cut_length(std::string_view text, std::size_t limit) {
    std::size_t kept = 0;
    while (kept < text.size()) {
        const std::size_t next = kept + first_character(text.substr(kept)).size();
        if (next > limit) {
            break;
        }
        kept = next;
    }
    return kept;
}

} // namespace sk::text
