// What shutdown-prompt says between a Yes and its shutdown request, so that the pause before it
// is not a silent one.
#pragma once

namespace sk {

// Says that the system will be asked to shut down in `seconds` seconds: on the terminal where
// there is one (in the user's language), on stderr where there is none.
void announce_shutdown(unsigned seconds);

} // namespace sk
