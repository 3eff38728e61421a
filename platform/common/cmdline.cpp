#include "cmdline.h"

namespace {

bool is_blank_or_control(unsigned char byte) {
    return byte <= ' ';
}

} // namespace

const char* argument_text(const char* command_line, LeadBytePredicate is_lead_byte) {
    const char* p = command_line;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') {
            // A lead byte carries its trail byte into the name, unless the text ends there.
            if (is_lead_byte != nullptr && is_lead_byte(static_cast<unsigned char>(*p)) &&
                p[1] != '\0') {
                ++p;
            }
            ++p;
        }
        if (*p == '"') {
            ++p;
        }
    } else {
        while (*p != '\0' && !is_blank_or_control(static_cast<unsigned char>(*p))) {
            ++p;
        }
    }
    while (*p != '\0' && is_blank_or_control(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}
