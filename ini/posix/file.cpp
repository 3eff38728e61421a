#include "sk/ini/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "sk/base/dir_lookup.h"
#include "sk/base/fd.h"
#include "sk/base/replace_file.h"
#include "sk/base/write_all.h"
#include "sk/ini/limits.h"
#include "sk/ini/paths.h"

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

// The errno-style value of a replace step's result.
int error_value(std::error_code error) {
    if (error.category() == sk::replace_category()) {
        return static_cast<sk::replace_error>(error.value()) == sk::replace_error::not_durable
                   ? saved_not_durable
                   : owned_by_another_user;
    }
    return error.value();
}

// Writes document into the temporary file of replace, through the name it has for it.
int write_temporary(const sk::FileReplacement& replace, const Document& document) {
    const Fd fd(::open(replace.write_name().c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno;
    }
    return write_document(fd.get(), document);
}

// Another spelling of name's last component in its directory, ignoring ASCII case.
std::optional<std::string> other_spelling(const std::string& path) {
    const std::string directory = directory_of(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<std::string> names;
    if (sk::names_ignoring_case(directory, name, names) != 0 || names.empty() ||
        names.front() == name) {
        return std::nullopt;
    }
    return directory + "/" + names.front();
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
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return unreadable_kind(st);
    }
    // Locks the file the kernel finds under the name (its directory, when there is none yet):
    // while we hold it, no other save replaces or makes it.
    sk::FileReplacement replace;
    if (const std::error_code error = replace.lock(path_)) {
        return error_value(error);
    }
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 && errno != ENOENT) {
        return errno;
    }
    if (fd.get() < 0) {
        if (case_blind_) {
            // The directory is locked: a file another writer made under another spelling is
            // there to be found, and none is made while we look.
            if (auto other = other_spelling(path_)) {
                path_ = std::move(*other);
                return kStartOver;
            }
        }
        lose(ENOENT); // our edits alone make the file, unless they change nothing
    } else {
        if (::fstat(fd.get(), &st) != 0) {
            return errno;
        }
        if (!S_ISREG(st.st_mode)) {
            return unreadable_kind(st);
        }
        if (!stamp_.matches(st)) {
            if (const int error = load(fd.get(), st)) {
                return error;
            }
            forget();
        }
        replace.remove_leftovers("");
    }
    if (!unsaved_) {
        saved(fd.release());
        return 0;
    }
    return save_document(replace);
}

int File::save_document(sk::FileReplacement& replace) {
    if (const std::error_code error = replace.create_temporary(false)) {
        return error_value(error);
    }
    if (const int error = write_temporary(replace, document_)) {
        return error;
    }
    const int error = error_value(replace.commit());
    if (error != 0 && error != saved_not_durable) {
        return error;
    }
    // The file just written, by its own name for it: another save may have replaced it by now.
    saved(::open(replace.write_name().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
