#include "attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "sk/base/error.h"

namespace sk {

namespace {

// Reads through a call that reports the size it needs when asked with size 0: first into the
// area out already has (at least a small one), which most lists and values fit, so that one call
// does; asked for the size and again while the thing grows under it. Fills out, or fails with the
// system's code.
template <typename Read> std::error_code read_sized(Read read, std::string& out) {
    constexpr std::size_t kFirstArea = 256;
    out.resize(std::max(out.capacity(), kFirstArea));
    for (;;) {
        const ssize_t got = read(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return {};
        }
        if (errno != ERANGE) {
            return from_errno();
        }
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            return from_errno();
        }
        out.resize(std::max(static_cast<std::size_t>(size), kFirstArea));
    }
}

// The names of fd's attributes. A file system without extended attributes has none.
std::error_code names_of(int fd, std::vector<std::string>& out) {
    std::string list;
    const std::error_code error = read_sized(
        [fd](char* area, std::size_t size) { return ::flistxattr(fd, area, size); }, list);
    if (error == std::errc::not_supported) {
        return {};
    }
    for (std::size_t at = 0; at < list.size(); at = list.find('\0', at) + 1) {
        out.emplace_back(list.c_str() + at);
    }
    return error;
}

std::error_code value_of(int fd, const std::string& name, std::string& out) {
    return read_sized(
        [fd, &name](char* area, std::size_t size) {
            return ::fgetxattr(fd, name.c_str(), area, size);
        },
        out);
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& held : names) {
        if (held == name) {
            return true;
        }
    }
    return false;
}

} // namespace

std::error_code copy_attributes(int from, int to, const char* keep, bool& changed) {
    changed = false;
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (std::error_code error = names_of(from, wanted); error || (error = names_of(to, present))) {
        return error;
    }
    for (const std::string& name : present) {
        if (name == keep || holds(wanted, name) ||
            std::string_view(name).substr(0, 9) == "security.") {
            continue;
        }
        changed = true;
        if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) {
            return from_errno();
        }
    }
    std::string value;
    std::string current;
    for (const std::string& name : wanted) {
        if (name == keep) {
            continue;
        }
        if (const std::error_code error = value_of(from, name, value)) {
            if (error == std::errc::no_message_available) { // ENODATA
                continue;                                   // removed from the original meanwhile
            }
            return error;
        }
        // Already there (a label the system gave, an inherited ACL): setting it again could
        // need a privilege that keeping it does not.
        if (holds(present, name) && !value_of(to, name, current) && current == value) {
            continue;
        }
        changed = true;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return from_errno();
        }
    }
    return {};
}

} // namespace sk
