// The floor for profile-merge's save: exactly the steps a save takes on an existing file, with no
// parsing and no edit, so that the benchmark can tell what the merge adds to them.
//   save-floor [-c CHECKS] FILE
// With -c, first looks CHECKS times at FILE, by one fstat() of a descriptor held on it each time:
// the check whether a file changed that the profile operations make at every call, alone.
// Then opens FILE and locks it, reads it whole (into memory that is not cleared first), writes the
// bytes to a new temporary file beside it with FILE's mode, syncs that, renames it over FILE and
// syncs the directory. Exit code 0, or 1 with a message.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

int fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "save-floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

bool read_all(int fd, char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            errno = n == 0 ? EIO : errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Looks checks times at the file path names, by fstat() of a descriptor held on it, as the
// profile operations do at every call; returns false on a failure.
bool look_at(const std::string& path, long checks) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    for (long i = 0; i < checks; ++i) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    long checks = 0;
    if (argc == 4 && std::strcmp(argv[1], "-c") == 0) {
        checks = std::strtol(argv[2], nullptr, 10);
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 || checks < 0) {
        std::fprintf(stderr, "usage: save-floor [-c CHECKS] FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    if (!look_at(path, checks)) {
        return fail("cannot look at", path);
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
        return fail("cannot open", path);
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::unique_ptr<char[]> data(new char[size + 1]); // not value-initialised: no clearing
    if (!read_all(fd, data.get(), size)) {
        return fail("cannot read", path);
    }

    const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string temp = dir + "." + base + ".XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (dirfd < 0 || out < 0) {
        return fail("cannot create a file beside", path);
    }
    if (::fchmod(out, st.st_mode & 07777) != 0 || !write_all(out, data.get(), size) ||
        ::fsync(out) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot replace", path);
    }
    if (::fsync(dirfd) != 0) {
        return fail("cannot sync the directory of", path);
    }
    ::close(out);
    ::close(dirfd);
    ::close(fd);
    return 0;
}
