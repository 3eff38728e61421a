// See standard_fds.h.
#include "sk/base/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

namespace sk {

bool hold_standard_fds() {
    bool held = true;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            continue;
        }
        // The lowest free number is taken: fd, unless something else took it meanwhile.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            held = false;
            if (opened != -1) {
                close(opened);
            }
        }
    }
    return held;
}

} // namespace sk
