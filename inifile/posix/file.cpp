#include "inifile/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "attributes.h"
#include "inifile/limits.h"
#include "inifile/paths.h"
#include "sk/base/write_all.h"

namespace ini {

namespace {

// save_once() found the file changed under it (made, replaced, or our temporary file taken for
// a leftover): read it again and start over.
constexpr int kStartOver = -1;

// Closes a descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// Ignores SIGXFSZ while alive: a write past the file-size limit then fails with EFBIG, which
// the save reports, instead of ending the process half-way.
class NoFileSizeSignal {
  public:
    NoFileSizeSignal() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &old_);
    }
    NoFileSizeSignal(const NoFileSizeSignal&) = delete;
    NoFileSizeSignal& operator=(const NoFileSizeSignal&) = delete;
    ~NoFileSizeSignal() { ::sigaction(SIGXFSZ, &old_, nullptr); }

  private:
    struct sigaction old_ {};
};

// Serializes document into fd through a buffer, passing large pieces straight through.
int write_document(int fd, const Document& document) {
    constexpr std::size_t kBuffer = 1 << 16;
    std::string buffer;
    buffer.reserve(kBuffer);
    int error = 0;
    const auto flush = [&] {
        if (error == 0 && !buffer.empty()) {
            error = sk::write_all(fd, buffer);
        }
        buffer.clear();
        return error == 0;
    };
    document.serialize([&](std::string_view piece) {
        if (buffer.size() + piece.size() > kBuffer && !flush()) {
            return false;
        }
        if (piece.size() >= kBuffer) {
            error = sk::write_all(fd, piece);
            return error == 0;
        }
        buffer.append(piece);
        return true;
    });
    flush();
    return error;
}

mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Temporary files are named ".<name>.XXXXXX" beside the file, the name cut so that the whole
// still fits in a directory entry.
constexpr std::size_t kTempRandom = 6;
constexpr std::string_view kTempAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string temp_stem(std::string_view base) {
    return "." + std::string(base.substr(0, NAME_MAX - kTempRandom - 2)) + ".";
}

bool is_leftover(std::string_view name, std::string_view stem) {
    return name.size() == stem.size() + kTempRandom && name.substr(0, stem.size()) == stem &&
           name.find_first_not_of(kTempAlphabet, stem.size()) == std::string_view::npos;
}

// Removes the temporary files that saves of the file named base, killed before they finished,
// left in the directory open as dir: regular files named as ours, nothing else. Called with the
// file locked, so no save of it is writing one now, but for one that began when the file did
// not exist: that one finds its temporary file gone and starts over (kStartOver).
void remove_leftovers(int dir, std::string_view base) {
    const int listed = ::dup(dir);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return; // leftovers wait for the next save
    }
    const std::string stem = temp_stem(base);
    while (const dirent* entry = ::readdir(entries)) {
        struct stat st {};
        if (is_leftover(entry->d_name, stem) &&
            ::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(dir, entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

// An append-only directory lets a temporary file be made but neither renamed nor removed.
bool append_only(int dir) {
    int flags = 0;
    return ::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// Fills the new file fd: the document, then what the original (open as original, described by
// st) carries, synced. Without an original, the mode a new file gets. The metadata comes after
// the data (a write clears security.capability, and setuid and setgid for a non-root writer),
// the owner first (a change of owner clears them too), the mode last (an ACL can clear setgid).
int fill(int fd, const Document& document, int original, const struct stat* st) {
    if (const int error = write_document(fd, document)) {
        return error;
    }
    if (original < 0) {
        if (::fchmod(fd, creation_mode()) != 0) {
            return errno;
        }
    } else {
        // The owner is root's to give away; the group any member of it may set.
        if (::geteuid() == 0
                ? ::fchown(fd, st->st_uid, st->st_gid) != 0
                : ::fchown(fd, static_cast<uid_t>(-1), st->st_gid) != 0 && errno != EPERM) {
            return errno;
        }
        if (const int error = copy_attributes(original, fd)) {
            return error;
        }
        if (::fchmod(fd, st->st_mode & 07777) != 0) {
            return errno;
        }
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Puts the temporary file (open as fd) at target: over the file there, or, with create, only
// where no file stands. kStartOver when another process made the file meanwhile, or removed
// our temporary file as a leftover while the file did not exist yet.
int put_in_place(const std::string& temp, const std::string& target, bool create, int fd) {
    const int done =
        create ? ::link(temp.c_str(), target.c_str()) : ::rename(temp.c_str(), target.c_str());
    if (done == 0) {
        return 0;
    }
    const int error = errno;
    struct stat st {};
    if ((create && error == EEXIST) ||
        (error == ENOENT && ::fstat(fd, &st) == 0 && st.st_nlink == 0)) {
        return kStartOver;
    }
    return error;
}

// Writes document to a new temporary file next to target and puts it in target's place:
// over the file open as original (described by st), or, when original is -1, only where no
// file stands. On success, written holds the file now at target, open.
int replace(const std::string& target, const Document& document, int original,
            const struct stat* st, int& written) {
    // Opened first: a directory that cannot be synced is found out before anything changes.
    const Fd dir(::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return errno;
    }
    if (append_only(dir.get())) {
        return EPERM;
    }
    const std::size_t slash = target.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name = std::string_view(target).substr(base);
    if (original >= 0) {
        remove_leftovers(dir.get(), name);
    }
    std::string temp = target.substr(0, base) + temp_stem(name) + "XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return errno;
    }
    int error = fill(fd.get(), document, original, st);
    if (error == 0) {
        error = put_in_place(temp, target, original < 0, fd.get());
    }
    if (error != 0 || original < 0) {
        ::unlink(temp.c_str()); // after link(): the name the file keeps is target
    }
    if (error != 0) {
        return error;
    }
    // Some file systems cannot sync a directory; the rename stands all the same.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) {
        return errno;
    }
    written = fd.release();
    return 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int unreadable_kind(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? EISDIR : not_regular_file;
}

} // namespace

File::File(std::string path) : path_(std::move(path)) {}

File::~File() {
    forget();
}

void File::hold(int fd, const struct stat& st) {
    forget();
    held_ = fd;
    stamp_ = Stamp::of(st);
}

void File::discard() {
    log_.clear();
    forget(); // the document still holds the dropped edits: read the file again when next used
}

void File::forget() {
    if (held_ >= 0) {
        ::close(held_);
        held_ = -1;
    }
    stamp_ = Stamp{};
}

Edit File::apply(const Op& op) {
    switch (op.kind) {
    case Op::Kind::set:
        return document_.set(op.section, op.key, op.value);
    case Op::Kind::remove:
        return document_.remove(op.section, op.key);
    case Op::Kind::remove_section:
        return document_.remove_section(op.section);
    }
    return Edit::refused;
}

int File::load(int fd, const struct stat& st) {
    // Refused from its size, before memory is spent on it.
    if (static_cast<std::uint64_t>(st.st_size) >= kFileSizeLimit) {
        return EFBIG;
    }
    int error = 0;
    const auto read_some = [fd, &error](char* area, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t n = ::read(fd, area, size);
            if (n >= 0 || errno != EINTR) {
                error = n < 0 ? errno : 0;
                return n;
            }
        }
    };
    try {
        std::optional<Document> read =
            Document::read(read_some, static_cast<std::size_t>(st.st_size));
        if (!read) {
            return error;
        }
        rebuild(std::move(*read));
    } catch (const std::length_error&) {
        return EFBIG; // grew past the limit while it was read
    }
    return 0;
}

void File::rebuild(Document document) {
    document_ = std::move(document);
    unsaved_ = false;
    replay();
}

void File::replay() {
    for (const Op& op : log_) {
        if (apply(op) == Edit::changed) {
            unsaved_ = true;
        }
    }
}

Edit File::record(Op op) {
    const Edit edit = apply(op);
    if (edit == Edit::changed) {
        log_.push_back(std::move(op));
        unsaved_ = true;
    }
    return edit;
}

Edit File::set(std::string_view section, std::string_view key, std::string_view value) {
    Op op{Op::Kind::set, std::string(section), std::string(key), std::string(value)};
    return record(std::move(op));
}

Edit File::remove(std::string_view section, std::string_view key) {
    Op op{Op::Kind::remove, std::string(section), std::string(key), {}};
    return record(std::move(op));
}

Edit File::remove_section(std::string_view section) {
    Op op{Op::Kind::remove_section, std::string(section), {}, {}};
    return record(std::move(op));
}

File::Stamp File::Stamp::of(const struct stat& st) {
    return Stamp{true,
                 0,
                 st.st_dev,
                 st.st_ino,
                 static_cast<std::uint64_t>(st.st_size),
                 st.st_mtim.tv_sec,
                 st.st_mtim.tv_nsec,
                 st.st_ctim.tv_sec,
                 st.st_ctim.tv_nsec};
}

File::Stamp File::Stamp::failed(int error) {
    Stamp stamp;
    stamp.known = true;
    stamp.error = error;
    return stamp;
}

bool File::Stamp::matches(const struct stat& st) const {
    return known && error == 0 && st.st_dev == dev && st.st_ino == ino &&
           static_cast<std::uint64_t>(st.st_size) == size && st.st_mtim.tv_sec == mtime_s &&
           st.st_mtim.tv_nsec == mtime_ns && st.st_ctim.tv_sec == ctime_s &&
           st.st_ctim.tv_nsec == ctime_ns;
}

int File::lose(int error) {
    if (!(stamp_.known && stamp_.error == error)) {
        rebuild(Document());
        forget();
        stamp_ = Stamp::failed(error);
    }
    return error;
}

int File::refresh() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        return lose(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return lose(unreadable_kind(st));
    }
    if (stamp_.matches(st)) {
        return 0;
    }
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        return lose(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return lose(unreadable_kind(st));
    }
    if (const int error = load(fd.get(), st)) {
        return lose(error);
    }
    hold(fd.release(), st);
    return 0;
}

int File::save() {
    if (log_.empty()) {
        return 0;
    }
    const NoFileSizeSignal no_signal;
    // A link is followed: the file it points to is the one replaced.
    std::string target;
    if (const int error = follow_links(path_, target)) {
        return error;
    }
    // Another process may replace or create the file between our open and our lock; each such
    // race costs one more round, so a bound only guards against a pathological loop.
    for (int round = 0; round < 1000; ++round) {
        const int error = save_once(target);
        if (error != kStartOver) {
            return error;
        }
        forget(); // the file changed under us: read it again
    }
    return EBUSY;
}

int File::save_once(const std::string& target) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? save_new(target) : errno;
    }
    return save_over(fd, target);
}

int File::save_new(const std::string& target) {
    lose(ENOENT); // our edits alone make the file, unless they change nothing
    int written = -1;
    if (unsaved_) {
        if (const int error = replace(target, document_, -1, nullptr, written)) {
            return error;
        }
    }
    saved(written);
    return 0;
}

int File::save_over(int descriptor, const std::string& target) {
    Fd fd(descriptor);
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd.get(), &locked) != 0) {
        return errno;
    }
    if (::stat(target.c_str(), &named) != 0 || !same_file(locked, named)) {
        return kStartOver; // replaced while we waited for the lock
    }
    if (!S_ISREG(locked.st_mode)) {
        return unreadable_kind(locked);
    }
    if (!stamp_.matches(locked)) {
        if (const int error = load(fd.get(), locked)) {
            return error;
        }
        forget();
    }
    int written = -1;
    if (unsaved_) {
        if (const int error = replace(target, document_, fd.get(), &locked, written)) {
            return error;
        }
    } else {
        ::flock(fd.get(), LOCK_UN); // the descriptor is kept, the lock is not
        written = fd.release();
    }
    saved(written);
    return 0;
}

void File::saved(int written) {
    log_.clear();
    unsaved_ = false;
    struct stat st {};
    if (written >= 0 && ::fstat(written, &st) == 0) {
        // The document now reads as the file on disk does: no need to read it again.
        hold(written, st);
    } else if (written >= 0) {
        ::close(written);
    }
}

} // namespace ini
