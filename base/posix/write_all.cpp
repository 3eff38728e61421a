// See write_all.h.
#include "sk/base/write_all.h"

#include <unistd.h>

#include "sk/base/error.h"

namespace sk {

// Loops because write may take only part of the bytes. An interrupted call is retried, and a write
// of zero bytes is reported as EIO so the loop cannot spin forever.
std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return from_errno();
        }
        if (n == 0) {
            return from_errno(EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

} // namespace sk
