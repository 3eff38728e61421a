#include "profile_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "dir_lookup.h"
#include "read_link.h"
#include "replace_file.h"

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
    if (sk::names_ignoring_case(directory, component, names) != 0 || names.empty()) {
        return component;
    }
    return names.front();
}

std::string drive_path(std::string_view name) {
    const char* env = std::getenv("SETUPKIT_DRIVES");
    std::string path = (env != nullptr && *env != '\0') ? env : kDefaultDrives;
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

} // namespace

bool is_drive_name(std::string_view name) {
    const char c = name.size() >= 2 ? name[0] : '\0';
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && name[1] == ':';
}

std::string posix_path(std::string_view name) {
    return is_drive_name(name) ? drive_path(name) : std::string(name);
}

int resolve(const std::string& path, std::string& out) {
    // Opened by the kernel, which follows links with its own checks; the path it then reports
    // is the file's.
    const sk::Fd found(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (found.get() >= 0) {
        struct stat st {};
        if (::fstat(found.get(), &st) != 0) {
            return errno;
        }
        if (S_ISREG(st.st_mode) && st.st_nlink == 0) {
            // Deleted while open (/dev/fd/N): it has no path, only itself.
            out = "deleted file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
            return 0;
        }
        return sk::read_link("/proc/self/fd/" + std::to_string(found.get()), out);
    }
    if (errno != ENOENT) {
        return errno;
    }
    // Nothing there yet: a file to make in an existing directory, maybe through a link.
    for (int tries = 0; tries < 10; ++tries) {
        sk::Target target;
        const std::error_code error = sk::open_target(path, target);
        if (error == sk::replace_error::start_over) {
            continue;
        }
        if (error) {
            return error.value();
        }
        const std::string& where = target.where.empty() ? path : target.where;
        out = (where == "/" ? "" : where) + "/" + target.name;
        return 0;
    }
    return EBUSY;
}

} // namespace profile
