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
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "ascii.h"
#include "attributes.h"
#include "inifile/limits.h"
#include "replace_file.h"
#include "write_all.h"

namespace ini {

namespace {

// save_once() found the file changed under it (made, replaced, or our temporary file taken for
// a leftover): read it again and start over.
constexpr int kStartOver = -1;

using sk::Fd;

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

// An append-only directory lets a temporary file be made but neither renamed nor removed.
bool append_only(int dir) {
    int flags = 0;
    return ::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// The inode flags a file's owner may set (chattr d A c s u S C m t), carried to the file that
// replaces it; i and a need a privilege and stop a replace anyway.
constexpr int kCarriedFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL | FS_SECRM_FL |
                              FS_UNRM_FL | FS_SYNC_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_NOTAIL_FL;

// Gives the new file fd the carried flags original has. Set before the data is written: some
// (C) take effect only on an empty file. A file system without flags has none to carry.
int carry_flags(int original, int fd) {
    int flags = 0;
    if (::ioctl(original, FS_IOC_GETFLAGS, &flags) != 0) {
        return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL ? 0 : errno;
    }
    if ((flags & kCarriedFlags) == 0) {
        return 0;
    }
    int current = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &current) != 0) {
        return errno;
    }
    current |= flags & kCarriedFlags;
    return ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0 ? 0 : errno;
}

// The owner and group of the file the new file replaces. Only root (or a holder of CAP_CHOWN)
// can give a file away: another writer would take the file over and could take its owner's
// access away, so that save is refused. The group any member of it may set.
int keep_owner(int fd, const struct stat& st) {
    if (st.st_uid != ::geteuid() || ::geteuid() == 0) {
        if (::fchown(fd, st.st_uid, st.st_gid) == 0) {
            return 0;
        }
        return errno == EPERM ? owned_by_another_user : errno;
    }
    if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM) {
        return errno;
    }
    return 0;
}

// Fills the new file fd: the document, then what the original (open as original, described by
// st) carries, synced. Without an original, the file keeps what the kernel gave it (mode 0666
// less the umask, or the directory's default ACL). The metadata comes after the data (a write
// clears security.capability, and setuid and setgid for a non-root writer), the owner first (a
// change of owner clears them too), the mode last (an ACL can clear setgid).
int fill(int fd, const Document& document, int original, const struct stat* st) {
    if (original >= 0) {
        if (const int error = carry_flags(original, fd)) {
            return error;
        }
    }
    if (const int error = write_document(fd, document)) {
        return error;
    }
    if (original >= 0) {
        if (const int error = keep_owner(fd, *st)) {
            return error;
        }
        if (const int error = copy_attributes(original, fd, sk::Temporary::marker())) {
            return error;
        }
        if (::fchmod(fd, st->st_mode & 07777) != 0) {
            return errno;
        }
    }
    return 0;
}

// The errno-style value of a replace step's result.
int error_value(std::error_code error) {
    if (error.category() == sk::replace_category()) {
        switch (static_cast<sk::replace_error>(error.value())) {
        case sk::replace_error::file_in_use:
            return EBUSY;
        case sk::replace_error::not_durable:
            return saved_not_durable;
        case sk::replace_error::start_over:
            return kStartOver;
        }
    }
    return error.value();
}

// Writes document to a new temporary file in target's directory and puts it in target's place:
// over the file open as original (described by st), or, when original is -1, only where no
// file stands. On success (or saved_not_durable), written holds the file now at target, open.
int replace(const sk::Target& target, const Document& document, int original, const struct stat* st,
            int& written) {
    if (append_only(target.dir.get())) {
        return EPERM;
    }
    if (original >= 0) {
        sk::remove_leftovers(target.dir.get(), target.name);
    }
    sk::Temporary temp;
    if (const std::error_code error = sk::Temporary::create(target.dir.get(), target.name, temp)) {
        return error_value(error);
    }
    if (const int error = fill(temp.fd(), document, original, st)) {
        return error;
    }
    const std::error_code error = original >= 0 ? temp.commit_over() : temp.commit_new();
    const int value = error_value(error);
    if (value == 0 || value == saved_not_durable) {
        written = temp.release();
    }
    return value;
}

// Finds a name in the directory open as dir that equals name ignoring ASCII case.
std::optional<std::string> same_name_ignoring_case(int dir, const std::string& name) {
    DIR* entries = ::fdopendir(::dup(dir));
    if (entries == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(entries)) {
        if (sk::ascii::equal_ignoring_case(entry->d_name, name) &&
            (!found || entry->d_name < *found)) {
            found = entry->d_name;
        }
    }
    ::closedir(entries);
    return found;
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
    } catch (const std::bad_alloc&) {
        return ENOMEM;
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
    // Another process may replace or create the file between our open and our lock; each such
    // race costs one more round, so a bound only guards against a pathological loop.
    for (int round = 0; round < 1000; ++round) {
        int error = 0;
        try {
            error = save_once();
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
        }
        if (error != kStartOver) {
            return error;
        }
        forget(); // the file changed under us: read it again
    }
    return EBUSY;
}

int File::save_once() {
    // The name is opened through the kernel, links and all (with its checks on them); the rest
    // works on the file found, and on the directory it is in.
    sk::Target target;
    if (const std::error_code error = sk::open_target(path_, target)) {
        return error_value(error);
    }
    if (target.file.get() < 0) {
        return save_new(target);
    }
    if (!S_ISREG(target.st.st_mode)) {
        return unreadable_kind(target.st);
    }
    return save_over(target);
}

int File::save_new(const sk::Target& target) {
    if (case_blind_) {
        // The look-up of another spelling and the creation under one lock on the directory, so
        // that a second writer finds the first one's file.
        if (const std::error_code error =
                sk::lock(target.dir.get(), sk::default_lock_wait(notice_))) {
            return error_value(error);
        }
        if (const auto other = same_name_ignoring_case(target.dir.get(), target.name)) {
            path_ = target.where + "/" + *other;
            return kStartOver;
        }
    }
    lose(ENOENT); // our edits alone make the file, unless they change nothing
    int written = -1;
    int error = 0;
    if (unsaved_) {
        error = replace(target, document_, -1, nullptr, written);
        if (error != 0 && error != saved_not_durable) {
            return error;
        }
    }
    saved(written);
    return error;
}

int File::save_over(sk::Target& target) {
    if (const std::error_code error = sk::lock(target.file.get(), sk::default_lock_wait(notice_))) {
        return error_value(error);
    }
    struct stat locked {};
    if (::fstat(target.file.get(), &locked) != 0) {
        return errno;
    }
    if (!sk::still_named(target.dir.get(), target.name, locked)) {
        return kStartOver; // replaced while we waited for the lock
    }
    if (!stamp_.matches(locked)) {
        if (const int error = load(target.file.get(), locked)) {
            return error;
        }
        forget();
    }
    int written = -1;
    int error = 0;
    if (unsaved_) {
        error = replace(target, document_, target.file.get(), &locked, written);
        if (error != 0 && error != saved_not_durable) {
            return error;
        }
    } else {
        ::flock(target.file.get(), LOCK_UN); // the descriptor is kept, the lock is not
        written = target.file.release();
    }
    saved(written);
    return error;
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
