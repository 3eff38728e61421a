// See read_link.h.
#include "sk/base/read_link.h"

#include <unistd.h>

#include "sk/base/error.h"

namespace sk {

std::error_code read_link(const std::string& path, std::string& target) {
    // Most targets are short; a result that fills the area may have been cut, so read again.
    for (std::size_t size = 256;; size *= 2) {
        target.resize(size);
        const ssize_t n = ::readlink(path.c_str(), target.data(), size);
        if (n < 0) {
            return from_errno();
        }
        if (static_cast<std::size_t>(n) < size) {
            target.resize(static_cast<std::size_t>(n));
            return {};
        }
    }
}

} // namespace sk
