// Module texts on POSIX: the programs take the bytes as they are (the message box decides how
// to show them), so nothing is ever lost.
#include "module.h"

namespace catalog {

std::string to_program_text(const std::string& text, bool* lossless) {
    if (lossless != nullptr) {
        *lossless = true;
    }
    return text;
}

} // namespace catalog
