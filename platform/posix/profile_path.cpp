#include "profile_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "inifile/paths.h"
#include "sk/base/dir_lookup.h"

namespace profile {

namespace {

constexpr const char* kDefaultDrives = "/var/lib/setupkit/drives";

bool is_drive_name(std::string_view name) {
    const char c = name.size() >= 2 ? name[0] : '\0';
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && name[1] == ':';
}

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

std::optional<std::string> real_path(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return std::nullopt;
    }
    std::string out = real;
    std::free(real);
    return out;
}

} // namespace

std::string posix_path(std::string_view name) {
    return is_drive_name(name) ? drive_path(name) : std::string(name);
}

int resolve(const std::string& path, std::string& out) {
    if (auto real = real_path(path)) {
        out = std::move(*real);
        return 0;
    }
    if (errno != ENOENT) {
        return errno;
    }
    // Nothing there yet: a file to make in an existing directory, maybe through a link.
    std::string end;
    if (const int error = ini::follow_links(path, end)) {
        return error;
    }
    const std::string base = end.substr(end.rfind('/') + 1);
    if (base.empty() || base == "." || base == "..") {
        return ENOENT;
    }
    const auto directory = real_path(ini::directory_of(end));
    if (!directory) {
        return errno;
    }
    out = *directory == "/" ? "/" + base : *directory + "/" + base;
    return 0;
}

} // namespace profile
