// See shutdown_notice.h. The programs are GUI programs with no terminal of their own: the
// notice goes to stderr, where the caller's log gets it.
#include "shutdown_notice.h"

#include <string>

#include "sk/base/diag.h"

namespace sk {

void announce_shutdown(unsigned seconds) {
    // The words of the terminal's notice on POSIX, untranslated.
    report("The system will be asked to shut down in " + std::to_string(seconds) +
           (seconds == 1 ? " second." : " seconds."));
}

} // namespace sk
