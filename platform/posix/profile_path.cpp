#include "profile_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "sk/base/dir_lookup.h"
#include "sk/base/error.h"
#include "sk/base/fd.h"
#include "sk/base/read_link.h"
#include "sk/ini/paths.h"

namespace profile {

namespace {

constexpr const char* kDefaultDrives = "/var/lib/setupkit/drives";

// The entry of directory whose name is component ignoring ASCII case: component itself when it
// exists, else the first matching entry in byte order, else component unchanged (a name to
// create).
std::string match_component(const std::string& directory, const std::string& component) {
    struct stat st {};
    if (::lstat((directory + "/" + component).c_str(), &st) == 0) {
        return component;
    }
    std::vector<std::string> names;
    if (sk::names_ignoring_case(directory, component, names) || names.empty()) {
        return component;
    }
    return names.front();
}

std::string drive_path(std::string_view name) {
    std::string path = profile::drives_root();
    const char letter = static_cast<char>(name[0] | 0x20);
    path += "/" + match_component(path, std::string(1, letter));
    const std::size_t drive_root = path.size();
    std::string_view rest = name.substr(2);
    while (!rest.empty()) {
        const std::size_t cut = rest.find_first_of("\\/");
        const std::string_view component = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (component == "..") {
            // Up one directory by name, as Windows reads it, and never above the drive.
            if (path.size() > drive_root) {
                path.erase(path.rfind('/'));
            }
        } else if (!component.empty() && component != ".") {
            path += "/" + match_component(path, std::string(component));
        }
    }
    return path;
}

std::error_code resolve_within(const std::string& path, std::string& out, int hops, Found& found);

// The path the kernel reports for the file open as fd.
std::error_code path_of(int fd, std::string& out) {
    return sk::read_link("/proc/self/fd/" + std::to_string(fd), out);
}

// Where the kernel would make a file named path that does not exist: its directory as the
// kernel reports it, and the name; past a dangling link (which the kernel let us follow, or the
// open would have failed with EACCES) to where it points.
std::error_code resolve_missing(const std::string& path, std::string& out, int hops, Found& found) {
    const std::string where = ini::directory_of(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") {
        return sk::from_errno(ENOENT);
    }
    const sk::Fd dir(::open(where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string real;
    if (dir.get() < 0) {
        return sk::from_errno();
    }
    if (const std::error_code error = path_of(dir.get(), real)) {
        return error;
    }
    real = real == "/" ? "" : real;
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        out = real + "/" + name;
        return errno == ENOENT ? std::error_code() : sk::from_errno();
    }
    std::string target;
    if (hops >= 40) {
        return sk::from_errno(ELOOP);
    }
    if (!S_ISLNK(st.st_mode)) {
        return sk::race_error::file_changed; // made meanwhile: look again
    }
    if (const std::error_code error = sk::read_link(real + "/" + name, target)) {
        return error;
    }
    return resolve_within(target.front() == '/' ? target : real + "/" + target, out, hops + 1,
                          found);
}

std::error_code resolve_within(const std::string& path, std::string& out, int hops, Found& found) {
    struct stat deleted {};
    for (int tries = 0; tries < 10; ++tries) {
        // Opened by the kernel, which follows links with its own checks; the path it then
        // reports is the file's.
        sk::Fd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (fd.get() >= 0) {
            // The path first, the count of names after: a file that still has a name then had
            // this one when the path was read.
            const std::error_code error = path_of(fd.get(), out);
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0) {
                return sk::from_errno();
            }
            if (S_ISREG(st.st_mode) && st.st_nlink == 0) {
                // Replaced since we opened it (look again), or deleted while open (/dev/fd/N),
                // when the name leads to it again: then it has no path, only itself.
                if (st.st_ino != deleted.st_ino || st.st_dev != deleted.st_dev) {
                    deleted = st;
                    continue;
                }
                out = "deleted file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
                return {};
            }
            found.fd = std::move(fd);
            found.st = st;
            return error;
        }
        if (errno != ENOENT) {
            return sk::from_errno();
        }
        const std::error_code error = resolve_missing(path, out, hops, found);
        if (error != sk::race_error::file_changed) {
            return error;
        }
    }
    return sk::from_errno(EBUSY);
}

} // namespace

std::string drives_root() {
    const char* env = std::getenv("SETUPKIT_DRIVES");
    return (env != nullptr && *env != '\0') ? env : kDefaultDrives;
}

bool is_drive_name(std::string_view name) {
    const char c = name.size() >= 2 ? name[0] : '\0';
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && name[1] == ':';
}

std::string posix_path(std::string_view name) {
    return is_drive_name(name) ? drive_path(name) : std::string(name);
}

std::error_code resolve(const std::string& path, std::string& out) {
    Found found;
    return resolve_within(path, out, 0, found);
}

std::error_code resolve(const std::string& path, std::string& out, Found& found) {
    return resolve_within(path, out, 0, found);
}

} // namespace profile
