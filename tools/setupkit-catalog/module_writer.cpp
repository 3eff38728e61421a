/*
 * Builds module lines and replaces files whole. module_line escapes each byte with escaped.
 * write_whole writes into a mkstemp file beside the target, gives it new_mode's mode, syncs it and
 * renames it over the target, removing it again on any failure.
 */
#include "module_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "sk/base/error.h"
#include "sk/base/write_all.h"

namespace catalog_tool {
namespace {

std::string escaped(char c) {
    switch (c) {
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    default:
        break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // ESC (0x1B), for one, becomes "\x1B"; bytes 0x80 and above pass unchanged.
    if (byte < 0x20 || byte == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        return hex;
    }
    return std::string(1, c);
}

// The mode a new file gets: that of the file it replaces, else 0666 less the umask.
mode_t new_mode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return st.st_mode & 07777;
    }
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Removes the new file at temp when it is still the one fd holds: nothing else is removed.
void remove_own(const std::string& temp, int fd) {
    struct stat mine {};
    struct stat there {};
    if (fstat(fd, &mine) == 0 && lstat(temp.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino) {
        unlink(temp.c_str());
    }
}

} // namespace

std::string module_line(std::uint32_t number, std::string_view text) {
    std::string line = std::to_string(number) + " ";
    for (char c : text) {
        line += escaped(c);
    }
    return line + "\n";
}

std::error_code write_whole(const std::string& path, const std::string& content) {
    const std::size_t slash = path.rfind('/');
    // The temporary file sits in the target's folder, so rename stays within one file system.
    // "de/x.cat" gives "de/.x.cat.XXXXXX"; a path without '/' gives ".x.cat.XXXXXX" in the current
    // folder.
    std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return sk::from_errno();
    }
    std::error_code error =
        fchmod(fd, new_mode(path)) == 0 ? sk::write_all(fd, content) : sk::from_errno();
    // fsync comes before rename, so the name never points at content not yet on disk.
    if (!error && (fsync(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0)) {
        error = sk::from_errno();
    }
    if (error) {
        remove_own(temp, fd);
    }
    close(fd);
    return error;
}

} // namespace catalog_tool
