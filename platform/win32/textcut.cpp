// Character boundaries on Windows: a lead byte of the ANSI code page and the byte after it are
// one character (code pages 932, 936, 949, 950); every other byte is one.
#include "textcut.h"
#include "winapi.h"

namespace sk::text {

std::size_t cut_length(std::string_view text, std::size_t limit) {
    std::size_t kept = 0;
    while (kept < text.size()) {
        const bool lead = IsDBCSLeadByte(static_cast<BYTE>(text[kept])) != 0;
        const std::size_t next = kept + (lead && kept + 1 < text.size() ? 2 : 1);
        if (next > limit) {
            break;
        }
        kept = next;
    }
    return kept;
}

} // namespace sk::text
