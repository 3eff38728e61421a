// Standard descriptors a caller left closed.
#pragma once

namespace sk {

// Opens /dev/null on each of stdin, stdout and stderr that is closed, so that the next file,
// pipe or connection opened cannot take its number (a message meant for stderr would land in
// it). Returns false when one stays closed or /dev/null took another number.
bool hold_standard_fds();

} // namespace sk
