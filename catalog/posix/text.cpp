// Module texts on POSIX: the programs take the bytes as they are (the message box decides how
// to show them).
#include "module.h"

namespace catalog {

std::string to_program_text(const std::string& text) {
    return text;
}

} // namespace catalog
