#include "cmdline.h"

namespace {

bool IsBlankOrControl(unsigned char byte) {
    return byte <= ' ';
}

} // namespace

const char* ArgumentText(const char* commandLine, LeadBytePredicate isLeadByte) {
    const char* p = commandLine;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') {
            // A lead byte carries its trail byte into the name, unless the text ends there.
            if (isLeadByte != nullptr && isLeadByte(static_cast<unsigned char>(*p)) &&
                p[1] != '\0') {
                ++p;
            }
            ++p;
        }
        if (*p == '"') {
            ++p;
        }
    } else {
        while (*p != '\0' && !IsBlankOrControl(static_cast<unsigned char>(*p))) {
            ++p;
        }
    }
    while (*p != '\0' && IsBlankOrControl(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}
