// See replace_file.h.
#include "replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "read_link.h"

namespace sk {

namespace {

class ReplaceCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "replace"; }
    std::string message(int value) const override {
        switch (static_cast<replace_error>(value)) {
        case replace_error::file_in_use:
            return "file in use by another process";
        case replace_error::not_durable:
            return "replaced, but the change may not survive a power cut";
        case replace_error::start_over:
            return "changed meanwhile";
        }
        return "unknown";
    }
};

std::error_code from_errno(int error = errno) {
    return {error, std::generic_category()};
}

std::string proc_fd(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// "dir/name" split at its last slash: "." for a bare name, "/" for a name in the root.
std::pair<std::string, std::string> split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool is_entry_name(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// The name a temporary file gets while it needs one: the entry's name cut so that the whole
// fits in a directory entry, and a random tail.
constexpr std::string_view kPartial = ".setupkit-partial-";
constexpr std::size_t kRandom = 12;
constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string partial_stem(std::string_view name) {
    const std::size_t room = NAME_MAX - 1 - kPartial.size() - kRandom;
    return "." + std::string(name.substr(0, room)) + std::string(kPartial);
}

std::string partial_name(std::string_view name) {
    unsigned char random[kRandom] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        std::memset(random, 0, sizeof random); // O_EXCL still keeps it ours; a retry varies it
        random[0] = static_cast<unsigned char>(std::rand());
    }
    std::string out = partial_stem(name);
    for (const unsigned char byte : random) {
        out += kAlphabet[byte % kAlphabet.size()];
    }
    return out;
}

bool is_partial_name(std::string_view entry, std::string_view stem) {
    return entry.size() == stem.size() + kRandom && entry.substr(0, stem.size()) == stem &&
           entry.find_first_not_of(kAlphabet, stem.size()) == std::string_view::npos;
}

// The marker's value: the device and inode of the file that carries it, so that a copy of a
// marked file (cp -a) is not marked as far as we are concerned.
std::string proof_of(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool carries_proof(int fd, const struct stat& st) {
    char value[64] = {};
    const ssize_t size = ::fgetxattr(fd, Temporary::marker(), value, sizeof value - 1);
    return size > 0 && std::string(value, static_cast<std::size_t>(size)) == proof_of(st);
}

// Whether any descriptor of this process other than skip is open on the file st describes.
bool open_in_this_process(const struct stat& st, int skip) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) {
        return true; // cannot tell: keep it
    }
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat other {};
        if (*end == '\0' && end != entry->d_name && fd != skip && fd != ::dirfd(fds) &&
            ::fstat(static_cast<int>(fd), &other) == 0 && other.st_dev == st.st_dev &&
            other.st_ino == st.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// Gives the file open as fd the entry name in dir. An unnamed file is linked through /proc
// when linking it by descriptor needs a privilege we lack.
int link_fd(int fd, int dir, const std::string& name) {
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno != ENOENT && errno != EPERM) {
        return errno;
    }
    if (::linkat(AT_FDCWD, proc_fd(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    return errno;
}

// Opens the file that path names through the kernel, then the directory it is in.
std::error_code locate_open(Fd file, Target& out) {
    if (::fstat(file.get(), &out.st) != 0) {
        return from_errno();
    }
    out.file = std::move(file);
    if (!S_ISREG(out.st.st_mode)) {
        return {}; // no file to replace: the caller says why
    }
    if (out.st.st_nlink == 0) {
        return from_errno(ENOENT); // deleted while open: no name left to replace
    }
    std::string real;
    if (const int error = read_link(proc_fd(out.file.get()), real)) {
        return from_errno(error);
    }
    auto [where, name] = split(real);
    out.dir.reset(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (out.dir.get() < 0) {
        return from_errno();
    }
    if (!still_named(out.dir.get(), name, out.st)) {
        return replace_error::start_over;
    }
    out.where = std::move(where);
    out.name = std::move(name);
    return {};
}

// One hop of a dangling link name in dir: the kernel asked to follow it first (it refuses
// links fs.protected_symlinks protects against us), then the link read and found unchanged.
std::error_code follow_dangling(Fd& dir, std::string& name, const struct stat& link) {
    const Fd probe(::openat(dir.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (probe.get() >= 0) {
        return replace_error::start_over; // its target appeared meanwhile
    }
    if (errno != ENOENT) {
        return from_errno();
    }
    std::string target;
    if (const int error = read_link(proc_fd(dir.get()) + "/" + name, target)) {
        return from_errno(error);
    }
    struct stat again {};
    if (::fstatat(dir.get(), name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
        again.st_ino != link.st_ino || again.st_ctim.tv_nsec != link.st_ctim.tv_nsec ||
        again.st_ctim.tv_sec != link.st_ctim.tv_sec) {
        return replace_error::start_over;
    }
    auto [where, last] = split(target);
    Fd next(::openat(dir.get(), where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (next.get() < 0) {
        return from_errno();
    }
    if (!is_entry_name(last)) {
        return from_errno(ENOENT);
    }
    dir = std::move(next);
    name = std::move(last);
    return {};
}

// Where a file path names would be made: its directory (found by the kernel) and its entry,
// past dangling links.
std::error_code locate_missing(const std::string& path, Target& out) {
    auto [where, name] = split(path);
    if (!is_entry_name(name)) {
        return from_errno(ENOENT);
    }
    Fd dir(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return from_errno();
    }
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return from_errno();
            }
            std::string real;
            if (const int error = read_link(proc_fd(dir.get()), real)) {
                return from_errno(error);
            }
            out.dir = std::move(dir);
            out.name = std::move(name);
            out.where = std::move(real);
            return {};
        }
        if (!S_ISLNK(st.st_mode)) {
            return replace_error::start_over; // made meanwhile
        }
        if (const std::error_code error = follow_dangling(dir, name, st)) {
            return error;
        }
    }
    return from_errno(ELOOP);
}

} // namespace

const std::error_category& replace_category() {
    static const ReplaceCategory category;
    return category;
}

std::error_code make_error_code(replace_error e) {
    return {static_cast<int>(e), replace_category()};
}

Fd& Fd::operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
}

Fd::~Fd() {
    reset();
}

int Fd::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

bool still_named(int dir, const std::string& name, const struct stat& st) {
    struct stat named {};
    return ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == st.st_dev && named.st_ino == st.st_ino;
}

std::error_code open_target(const std::string& path, Target& out) {
    out = Target{};
    Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() >= 0) {
        return locate_open(std::move(file), out);
    }
    if (errno != ENOENT) {
        return from_errno();
    }
    return locate_missing(path, out);
}

LockWait default_lock_wait(std::function<void()> notice) {
    LockWait wait;
    if (const char* knob = std::getenv("SETUPKIT_LOCK_WAIT_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(knob, &end, 10);
        if (*knob != '\0' && *end == '\0' && ms >= 0) {
            wait.give_up_after = std::chrono::milliseconds(ms);
        }
    }
    wait.notice_after = std::min(wait.notice_after, wait.give_up_after / 2);
    wait.notice = std::move(notice);
    return wait;
}

std::error_code lock(int fd, const LockWait& wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::chrono::milliseconds step{5};
    bool noticed = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return {};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return from_errno();
        }
        const auto waited = Clock::now() - start;
        if (waited >= wait.give_up_after) {
            return replace_error::file_in_use;
        }
        if (!noticed && waited >= wait.notice_after) {
            noticed = true;
            if (wait.notice) {
                wait.notice();
            }
        }
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::milliseconds{100});
    }
}

const char* Temporary::marker() {
    return "user.setupkit.partial";
}

std::error_code Temporary::create(int dir, const std::string& name, Temporary& out) {
    out = Temporary{};
    out.dir_ = dir;
    out.name_ = name;
    out.fd_.reset(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (out.fd_.get() < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return from_errno();
        }
        // No unnamed files here: a name of our own, made only where none stands.
        for (int tries = 0; out.fd_.get() < 0; ++tries) {
            std::string candidate = partial_name(name);
            out.fd_.reset(::openat(dir, candidate.c_str(),
                                   O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666));
            if (out.fd_.get() >= 0) {
                out.named_ = std::move(candidate);
            } else if (errno != EEXIST || tries == 100) {
                return from_errno();
            }
        }
    }
    // The proof of origin; a file system without user attributes gets none, and what a killed
    // save left there stays.
    struct stat st {};
    if (::fstat(out.fd_.get(), &st) != 0) {
        return from_errno();
    }
    const std::string proof = proof_of(st);
    ::fsetxattr(out.fd_.get(), marker(), proof.data(), proof.size(), 0);
    return {};
}

Temporary::~Temporary() {
    struct stat st {};
    if (!committed_ && !named_.empty() && ::fstat(fd_.get(), &st) == 0 &&
        still_named(dir_, named_, st)) {
        ::unlinkat(dir_, named_.c_str(), 0);
    }
}

std::error_code Temporary::put(bool replace) {
    if (::fsync(fd_.get()) != 0) {
        return from_errno();
    }
    int error = 0;
    if (!replace && named_.empty()) {
        error = link_fd(fd_.get(), dir_, name_); // unnamed: straight to its place
    } else {
        // A rename needs a name to move: an unnamed file gets one of ours first.
        while (named_.empty()) {
            std::string candidate = partial_name(name_);
            error = link_fd(fd_.get(), dir_, candidate);
            if (error == 0) {
                named_ = std::move(candidate);
            } else if (error != EEXIST) {
                return from_errno(error);
            }
        }
        error = replace ? (::renameat(dir_, named_.c_str(), dir_, name_.c_str()) == 0 ? 0 : errno)
                        : (::linkat(dir_, named_.c_str(), dir_, name_.c_str(), 0) == 0 ? 0 : errno);
    }
    struct stat st {};
    if (error == EEXIST && !replace) {
        return replace_error::start_over; // another process made the file meanwhile
    }
    if (error == ENOENT && ::fstat(fd_.get(), &st) == 0 && st.st_nlink == 0) {
        return replace_error::start_over; // another save took our temporary for a leftover
    }
    if (error != 0) {
        return from_errno(error);
    }
    if (!replace && !named_.empty()) {
        ::unlinkat(dir_, named_.c_str(), 0); // linked: the file keeps the entry's name
    }
    named_.clear();
    committed_ = true;
    ::fremovexattr(fd_.get(), marker());
    // Some file systems cannot sync a directory; the rename stands all the same.
    if (::fsync(dir_) != 0 && errno != EINVAL && errno != EROFS) {
        return replace_error::not_durable;
    }
    return {};
}

std::error_code Temporary::commit_over() {
    return put(true);
}

std::error_code Temporary::commit_new() {
    return put(false);
}

void remove_leftovers(int dir, std::string_view name) {
    DIR* entries = ::fdopendir(::dup(dir));
    if (entries == nullptr) {
        return; // leftovers wait for the next save
    }
    const std::string stem = partial_stem(name);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        struct stat st {};
        if (!is_partial_name(entry->d_name, stem) ||
            ::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != me || st.st_nlink != 1) {
            continue;
        }
        const Fd fd(::openat(dir, entry->d_name,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
            opened.st_dev != st.st_dev || !carries_proof(fd.get(), opened) ||
            open_in_this_process(opened, fd.get())) {
            continue;
        }
        if (still_named(dir, entry->d_name, opened)) {
            ::unlinkat(dir, entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

} // namespace sk
