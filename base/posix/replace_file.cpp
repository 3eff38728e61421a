// Replacing a file safely on POSIX (see replace_file.h).
//
// The file is found through the kernel and kept by what it is: the lock is an flock on the file
// found (on its directory when none stands there), checked after the wait to still be the one
// the name leads to. The temporary is unnamed until it is complete where the file system can
// make one; it gets a name of ours only for the moment between linking and renaming it. Where
// it has a name it carries the proof of origin remove_leftovers() asks for.
#include "sk/base/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "attributes.h"
#include "sk/base/diag.h"
#include "sk/base/error.h"
#include "sk/base/fd.h"
#include "sk/base/read_link.h"

namespace sk {

namespace {

constexpr const char* kMarker = "user.setupkit.partial";

// A name the user gave, found: the directory it leads to (open), the entry there, and the file
// itself, open for reading, when one stands there.
struct Target {
    Fd dir;
    std::string name;
    Fd file;
    struct stat st {};
};

// True while the entry name of the directory open as dir is the file st describes.
bool still_named(int dir, const std::string& name, const struct stat& st) {
    struct stat named {};
    return ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == st.st_dev && named.st_ino == st.st_ino;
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
    const ssize_t size = ::fgetxattr(fd, kMarker, value, sizeof value - 1);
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
std::error_code link_fd(int fd, int dir, const std::string& name) {
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) {
        return {};
    }
    if (errno != ENOENT && errno != EPERM) {
        return from_errno();
    }
    if (::linkat(AT_FDCWD, proc_fd(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    return from_errno();
}

// Opens the file that path names through the kernel, then the directory it is in. Whether the
// file is still named there is checked once the lock is held (FileReplacement::lock): a check
// before the wait would only be made again after it.
std::error_code locate_open(Fd file, Target& out) {
    if (::fstat(file.get(), &out.st) != 0) {
        return from_errno();
    }
    out.file = std::move(file);
    if (!S_ISREG(out.st.st_mode)) {
        return {}; // no file to replace: the caller says why
    }
    if (out.st.st_nlink == 0) {
        return race_error::file_changed; // replaced since we opened it, or deleted while open
    }
    std::string real;
    if (const std::error_code error = read_link(proc_fd(out.file.get()), real)) {
        return error;
    }
    auto [where, name] = split(real);
    out.dir.reset(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (out.dir.get() < 0) {
        return from_errno();
    }
    out.name = std::move(name);
    return {};
}

// One hop of a dangling link name in dir: the kernel asked to follow it first (it refuses
// links fs.protected_symlinks protects against us), then the link read and found unchanged.
std::error_code follow_dangling(Fd& dir, std::string& name, const struct stat& link) {
    const Fd probe(::openat(dir.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (probe.get() >= 0) {
        return race_error::file_changed; // its target appeared meanwhile
    }
    if (errno != ENOENT) {
        return from_errno();
    }
    std::string target;
    if (const std::error_code error = read_link(proc_fd(dir.get()) + "/" + name, target)) {
        return error;
    }
    struct stat again {};
    if (::fstatat(dir.get(), name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
        again.st_ino != link.st_ino || again.st_ctim.tv_nsec != link.st_ctim.tv_nsec ||
        again.st_ctim.tv_sec != link.st_ctim.tv_sec) {
        return race_error::file_changed;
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
            out.dir = std::move(dir);
            out.name = std::move(name);
            return {};
        }
        if (!S_ISLNK(st.st_mode)) {
            return race_error::file_changed; // made meanwhile
        }
        if (const std::error_code error = follow_dangling(dir, name, st)) {
            return error;
        }
    }
    return from_errno(ELOOP);
}

std::error_code open_target(const std::string& path, Target& out) {
    Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() >= 0) {
        return locate_open(std::move(file), out);
    }
    if (errno != ENOENT) {
        return from_errno();
    }
    return locate_missing(path, out);
}

std::chrono::milliseconds lock_limit() {
    if (const char* knob = std::getenv("SETUPKIT_LOCK_WAIT_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(knob, &end, 10);
        if (*knob != '\0' && *end == '\0' && ms >= 0) {
            return std::chrono::milliseconds(ms);
        }
    }
    return std::chrono::seconds(kLockWaitSeconds);
}

// Takes an exclusive lock on fd: after about a second (half the limit when that is shorter) of
// waiting says so, naming path; gives up after the limit with EBUSY.
std::error_code lock_waiting(int fd, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::chrono::milliseconds limit = lock_limit();
    const auto notice_after =
        std::min(std::chrono::milliseconds(kLockNoticeMilliseconds), limit / 2);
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
        if (waited >= limit) {
            return from_errno(EBUSY);
        }
        if (!noticed && waited >= notice_after) {
            noticed = true;
            report(path + ": waiting for another process that is writing it");
        }
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::milliseconds{100});
    }
}

// An append-only directory lets a temporary file be made but neither renamed nor removed.
bool append_only(int dir) {
    int flags = 0;
    return ::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// The inode flags a file's owner may set (chattr d A c s u S C m t), carried to the file that
// replaces it; i and a need a privilege and stop a replace anyway.
constexpr int kCarriedFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL | FS_SECRM_FL |
                              FS_UNRM_FL | FS_SYNC_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_NOTAIL_FL;

// Gives the new file fd the carried flags original has: while it is empty, as some (C) take
// effect only then. A file system without flags has none to carry.
std::error_code carry_flags(int original, int fd) {
    int flags = 0;
    if (::ioctl(original, FS_IOC_GETFLAGS, &flags) != 0) {
        return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL ? std::error_code()
                                                                         : from_errno();
    }
    if ((flags & kCarriedFlags) == 0) {
        return {};
    }
    int current = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &current) != 0) {
        return from_errno();
    }
    current |= flags & kCarriedFlags;
    return ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0 ? std::error_code() : from_errno();
}

// The owner and group of the file the new one replaces. Only root (or a holder of CAP_CHOWN)
// can give a file away; the group any member of it may set.
std::error_code keep_owner(int fd, const struct stat& st) {
    const uid_t me = ::geteuid();
    if (st.st_uid != me || me == 0) {
        if (::fchown(fd, st.st_uid, st.st_gid) == 0) {
            return {};
        }
        return errno == EPERM ? make_error_code(replace_error::not_owner) : from_errno();
    }
    if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM) {
        return from_errno();
    }
    return {};
}

// Gives the new file fd what the original (open as original, described by st) carries. After
// the data (a write clears security.capability, and setuid and setgid for a non-root writer),
// the owner first (a change of owner clears them too), the mode last (an ACL can clear setgid).
// made describes fd as it was made, when nothing but this process can have reached it since
// (null otherwise): an owner or a mode it already has it is not given again.
std::error_code carry_metadata(int original, const struct stat& st, int fd,
                               const struct stat* made) {
    if (made == nullptr || made->st_uid != st.st_uid || made->st_gid != st.st_gid) {
        if (const std::error_code error = keep_owner(fd, st)) {
            return error;
        }
    }
    bool changed = false;
    if (const std::error_code error = copy_attributes(original, fd, kMarker, changed)) {
        return error;
    }
    if ((changed || made == nullptr || (made->st_mode & 07777) != (st.st_mode & 07777)) &&
        ::fchmod(fd, st.st_mode & 07777) != 0) {
        return from_errno();
    }
    return {};
}

// Copies the whole of from into to.
std::error_code copy_content(int from, int to) {
    for (off_t at = 0;;) {
        const ssize_t n = ::copy_file_range(from, &at, to, nullptr, 1 << 30, 0);
        if (n == 0) {
            return {};
        }
        if (n < 0 && errno != EINTR) {
            return from_errno();
        }
    }
}

// Calls visit(name) for each entry of the directory open as dir, read from its start through dir
// itself (its offset is no one else's: everything else takes it as a directory handle, so it
// stands at the start until a listing moves it: rewind set says one did), a buffer at a time
// with no copy: a directory of a few hundred entries costs one call. Entries that cannot be read
// (an error part-way) wait for the next save.
template <typename Visit> void each_entry(int dir, bool rewind, const Visit& visit) {
    if (rewind && ::lseek(dir, 0, SEEK_SET) != 0) {
        return;
    }
    // On the heap, not the stack: a stack area is probed page by page before use, so each of its
    // pages would cost a fault, where the kernel touches only the few that it fills.
    constexpr std::size_t kBuffer = 1 << 15;
    const std::unique_ptr<char[]> area(new (std::nothrow) char[kBuffer]);
    if (area == nullptr) {
        return;
    }
    char* const buffer = area.get(); // aligned for any object, dirent64 among them
    for (;;) {
        const ssize_t got = ::getdents64(dir, buffer, kBuffer);
        if (got <= 0) {
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            visit(static_cast<const char*>(entry->d_name));
            at += entry->d_reclen;
        }
        // The kernel fills the buffer as far as the next entry fits: room for the longest one
        // left over means the last entry came.
        if (static_cast<std::size_t>(got) + sizeof(dirent64) <= kBuffer) {
            return;
        }
    }
}

} // namespace

struct FileReplacement::State {
    std::string path; // as the caller named it
    Target target;    // the file locked (or its directory, when none stands there)
    bool locked = false;
    Fd temp;
    std::string named; // the temporary's name while it has one
    std::string write_name;
    bool committed = false;
    bool listed = false; // target.dir was read (its offset moved)
    struct stat made {}; // temp as it was made

    // Gives the temporary the entry's name: over the file, or where none stands.
    std::error_code put();
};

FileReplacement::FileReplacement() : state_(std::make_unique<State>()) {}

FileReplacement::~FileReplacement() {
    State& s = *state_;
    struct stat st {};
    if (!s.committed && !s.named.empty() && ::fstat(s.temp.get(), &st) == 0 &&
        still_named(s.target.dir.get(), s.named, st)) {
        ::unlinkat(s.target.dir.get(), s.named.c_str(), 0);
    }
}

std::error_code FileReplacement::lock(const std::string& path) {
    State& s = *state_;
    s.path = path;
    // Another process may replace or create the file between our look-up and our lock; each
    // such race costs one more round, so a bound only guards against a pathological loop.
    struct stat deleted {};
    for (int round = 0; round < 1000; ++round) {
        Target target;
        std::error_code error = open_target(path, target);
        if (error == race_error::file_changed) {
            // A file the name leads to twice without a name of its own was deleted while open
            // (/dev/fd/N): nothing to replace.
            if (target.file.get() >= 0 && target.st.st_nlink == 0) {
                if (target.st.st_ino == deleted.st_ino && target.st.st_dev == deleted.st_dev) {
                    return from_errno(ENOENT);
                }
                deleted = target.st;
            }
            continue;
        }
        if (error) {
            return error;
        }
        if (target.file.get() >= 0 && !S_ISREG(target.st.st_mode)) {
            return from_errno(S_ISDIR(target.st.st_mode) ? EISDIR : EINVAL);
        }
        const bool exists = target.file.get() >= 0;
        if ((error = lock_waiting(exists ? target.file.get() : target.dir.get(), path))) {
            return error;
        }
        struct stat now {};
        const bool same = exists ? ::fstat(target.file.get(), &now) == 0 &&
                                       still_named(target.dir.get(), target.name, now)
                                 : ::fstatat(target.dir.get(), target.name.c_str(), &now,
                                             AT_SYMLINK_NOFOLLOW) != 0 &&
                                       errno == ENOENT;
        if (same) {
            target.st = now;
            s.target = std::move(target);
            s.locked = true;
            return {};
        }
    }
    return from_errno(EBUSY);
}

std::error_code FileReplacement::create_temporary(bool copy) {
    State& s = *state_;
    const int dir = s.target.dir.get();
    if (append_only(dir)) {
        return from_errno(EPERM); // it could be made, but neither renamed nor removed
    }
    s.temp.reset(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (s.temp.get() < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return from_errno();
        }
        // No unnamed files here: a name of our own, made only where none stands.
        for (int tries = 0; s.temp.get() < 0; ++tries) {
            std::string candidate = partial_name(s.target.name);
            s.temp.reset(::openat(dir, candidate.c_str(),
                                  O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666));
            if (s.temp.get() >= 0) {
                s.named = std::move(candidate);
            } else if (errno != EEXIST || tries == 100) {
                return from_errno();
            }
        }
    }
    // The proof of origin; a file system without user attributes gets none, and what a killed
    // save left there stays.
    struct stat& st = s.made;
    if (::fstat(s.temp.get(), &st) != 0) {
        return from_errno();
    }
    const std::string proof = proof_of(st);
    ::fsetxattr(s.temp.get(), kMarker, proof.data(), proof.size(), 0);
    s.write_name = proc_fd(s.temp.get());
    const int original = s.target.file.get();
    if (original >= 0) {
        if (const std::error_code error = carry_flags(original, s.temp.get())) {
            return error;
        }
        if (copy) {
            if (const std::error_code error = copy_content(original, s.temp.get())) {
                return error;
            }
        }
    }
    return {};
}

const std::string& FileReplacement::write_name() const {
    return state_->write_name;
}

std::error_code FileReplacement::State::put() {
    const bool replace = target.file.get() >= 0;
    const int dir = target.dir.get();
    // A writer that takes no lock may have put a file of its own under the name since the lock:
    // that file is not ours to replace, and the caller starts over on it. (What remains: such a
    // swap between this look and the rename.)
    if (replace && !still_named(dir, target.name, target.st)) {
        return race_error::file_changed;
    }
    std::error_code error;
    if (!replace && named.empty()) {
        error = link_fd(temp.get(), dir, target.name); // unnamed: straight to its place
    } else {
        // A rename needs a name to move: an unnamed file gets one of ours first.
        while (named.empty()) {
            std::string candidate = partial_name(target.name);
            error = link_fd(temp.get(), dir, candidate);
            if (!error) {
                named = std::move(candidate);
            } else if (error != std::errc::file_exists) {
                return error;
            }
        }
        error = (replace ? ::renameat(dir, named.c_str(), dir, target.name.c_str())
                         : ::linkat(dir, named.c_str(), dir, target.name.c_str(), 0)) == 0
                    ? std::error_code()
                    : from_errno();
    }
    if (error) {
        return error;
    }
    struct stat st {};
    if (!replace && !named.empty() && ::fstat(temp.get(), &st) == 0 &&
        still_named(dir, named, st)) {
        ::unlinkat(dir, named.c_str(), 0); // linked: the file keeps the entry's name
    }
    named.clear();
    committed = true;
    return {};
}

std::error_code FileReplacement::commit() {
    State& s = *state_;
    if (s.temp.get() < 0) {
        return {};
    }
    const int original = s.target.file.get();
    struct stat st {};
    if (original < 0 && ::fstat(s.temp.get(), &st) == 0 && st.st_size == 0) {
        return {}; // nothing written for a file that did not exist: nothing made
    }
    if (original >= 0) {
        // Unnamed, the temporary file is reached only through this process's descriptor.
        const struct stat* made = s.named.empty() ? &s.made : nullptr;
        if (const std::error_code error =
                carry_metadata(original, s.target.st, s.temp.get(), made)) {
            return error;
        }
    }
    if (::fsync(s.temp.get()) != 0) {
        return from_errno();
    }
    if (const std::error_code error = s.put()) {
        return error;
    }
    ::fremovexattr(s.temp.get(), kMarker);
    // Some file systems cannot sync a directory; the rename stands all the same.
    if (::fsync(s.target.dir.get()) != 0 && errno != EINVAL && errno != EROFS) {
        return replace_error::not_durable;
    }
    return {};
}

void FileReplacement::remove_leftovers(const std::string& keep) {
    State& s = *state_;
    struct stat kept {};
    if (keep.empty() || ::stat(keep.c_str(), &kept) != 0) {
        kept.st_ino = 0;
    }
    const int dir = s.target.dir.get();
    const std::string stem = partial_stem(s.target.name);
    each_entry(dir, std::exchange(s.listed, true), [&](const char* name) {
        struct stat st {};
        if (!is_partial_name(name, stem) || ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
            (st.st_ino == kept.st_ino && st.st_dev == kept.st_dev)) {
            return;
        }
        const Fd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
            opened.st_dev != st.st_dev || !carries_proof(fd.get(), opened) ||
            open_in_this_process(opened, fd.get())) {
            return;
        }
        // What remains: between this check and the unlink, another process that may write the
        // directory could put a file of its own under this name; that file would go.
        if (still_named(dir, name, opened)) {
            ::unlinkat(dir, name, 0);
        }
    });
}

} // namespace sk
