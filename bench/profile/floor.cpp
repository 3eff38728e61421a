// The floor for profile-merge's save: exactly the steps a save takes on an existing file, with no
// parsing and no edit, so that the benchmark can tell what the merge adds to them.
//   save-floor FILE
// Opens FILE and locks it, reads it whole (into memory that is not cleared first), writes the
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save-floor FILE\n");
        return 2;
    }
    const std::string path = argv[1];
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
