// See diag.h.
#include "sk/base/diag.h"

#include <cstdio>
#include <string>

#include "sk/base/displaytext.h"

namespace sk {

void report(std::string_view message) {
    std::string line = program_name();
    line += ": ";
    line += message;
    line = text::display_text(line, text::output_charset(), text::Origin::outside);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace sk
