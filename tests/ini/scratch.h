// Test helpers: a scratch directory per test, whole-file reads and writes, and running a piece
// of a test in a child process (as an unprivileged user where permissions must apply, or under
// limits that must not touch the test process).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace scratch {

// Sets or clears inode flags (FS_APPEND_FL, FS_IMMUTABLE_FL) of a directory. Returns false where
// the file system or the user's privileges do not allow it.
inline bool set_directory_flags(const std::string& path, int flags, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int current = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
    if (done) {
        current = on ? (current | flags) : (current & ~flags);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return done;
}

// A directory of its own, world-searchable so that an unprivileged child can reach files in
// it; removed with everything inside when the test ends.
class Dir {
  public:
    Dir() {
        std::string name = (std::filesystem::temp_directory_path() / "inifile-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        path_ = name;
        ::chmod(path_.c_str(), 0755);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    ~Dir() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            if (entry.is_directory(ignored)) {
                // A test may have made it read-only, append-only or immutable.
                set_directory_flags(entry.path(), FS_APPEND_FL | FS_IMMUTABLE_FL, false);
                ::chmod(entry.path().c_str(), 0755);
            }
        }
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // The names in the directory and below it, relative to it and sorted: to see that nothing
    // was left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
            out.push_back(entry.path().lexically_relative(path_).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string path_;
};

inline std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Runs body in a child process and returns its exit code (128 + the signal when killed).
// body's result is the exit code; with exit_normally the child leaves through exit(), running
// atexit handlers, else through _exit(), running none.
inline int in_child(const std::function<int()>& body, bool exit_normally = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int code = body();
        if (exit_normally) {
            std::exit(code);
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a child: gives up root, so that file permissions apply. Returns false when that failed.
inline bool drop_root() {
    if (::geteuid() != 0) {
        return true;
    }
    const gid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

} // namespace scratch
