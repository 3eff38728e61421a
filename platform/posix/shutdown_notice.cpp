// See shutdown_notice.h. The terminal is /dev/tty, as for the terminal prompt: stdout and stderr
// may be captured by the caller.
#include "shutdown_notice.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "kit_words.h"
#include "sk/base/diag.h"
#include "sk/base/displaytext.h"
#include "sk/base/write_all.h"

namespace sk {

void announce_shutdown(unsigned seconds) {
    const std::string notice =
        words::tr_number("The system will be asked to shut down in %u second.",
                         "The system will be asked to shut down in %u seconds.", seconds);
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        report(notice);
        return;
    }
    write_all(fd, text::display_text(notice, text::output_charset()) + "\n");
    close(fd);
}

} // namespace sk
