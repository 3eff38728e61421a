// Messages on stderr. Every line a program writes there begins with the name the user ran it
// by, whichever part of the kit writes it (the program, the catalog library, a platform
// operation), so that a user who started several programs can tell whose line it is.
#pragma once

#include <string_view>

namespace sk {

// The name the program was started by, without its directory (and, on Windows, without its
// ".exe"); never null.
const char* program_name();

// Writes "<program name>: <message>" and a line feed to stderr in one write. The whole line is
// shown by the display rules for outside text (displaytext.h): a message that quotes a file or
// module name, a catalog text or a reply from another process can neither drive the terminal
// nor hide characters that make it read otherwise.
void report(std::string_view message);

} // namespace sk
