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
    line = text::output_text(line);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr); // Windows' runtime buffers stderr when it is a file or a pipe
}

} // namespace sk
