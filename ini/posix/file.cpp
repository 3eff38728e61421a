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
#include "sk/base/error.h"
#include "sk/base/fd.h"
#include "sk/base/replace_file.h"
#include "sk/base/write_all.h"
#include "sk/ini/limits.h"
#include "sk/ini/paths.h"

namespace ini {

namespace {

using sk::Fd;
using sk::from_errno;

class FileCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "ini file"; }
    std::string message(int /*value*/) const override { return "not a regular file"; }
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
std::error_code write_document(int fd, const Document& document) {
    constexpr std::size_t kBuffer = 1 << 16;
    std::string buffer;
    buffer.reserve(kBuffer);
    std::error_code error;
    const auto flush = [&] {
        if (!error && !buffer.empty()) {
            error = sk::write_all(fd, buffer);
        }
        buffer.clear();
        return !error;
    };
    document.serialize([&](std::string_view piece) {
        if (buffer.size() + piece.size() > kBuffer && !flush()) {
            return false;
        }
        if (piece.size() >= kBuffer) {
            error = sk::write_all(fd, piece);
            return !error;
        }
        buffer.append(piece);
        return true;
    });
    flush();
    return error;
}

// Writes document into the temporary file of replace, through the name it has for it.
std::error_code write_temporary(const sk::FileReplacement& replace, const Document& document) {
    const Fd fd(::open(replace.write_name().c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return from_errno();
    }
    return write_document(fd.get(), document);
}

// Another spelling of name's last component in its directory, ignoring ASCII case.
std::optional<std::string> other_spelling(const std::string& path) {
    const std::string directory = directory_of(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<std::string> names;
    if (sk::names_ignoring_case(directory, name, names) || names.empty() || names.front() == name) {
        return std::nullopt;
    }
    return directory + "/" + names.front();
}

std::error_code unreadable_kind(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? from_errno(EISDIR) : file_error::not_regular_file;
}

} // namespace

const std::error_category& file_category() {
    // Never destroyed: the profile layer saves from an exit handler, which may run after the
    // static objects made since its registration are gone.
    static const FileCategory* const category = new FileCategory;
    return *category;
}

std::error_code make_error_code(file_error e) {
    return {static_cast<int>(e), file_category()};
}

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
    clear_log();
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
    const std::string_view text(log_text_);
    const std::string_view section = text.substr(op.at, op.section);
    const std::string_view key = text.substr(op.at + op.section, op.key);
    switch (op.kind) {
    case Op::Kind::set:
        return document_.set(section, key, text.substr(op.at + op.section + op.key, op.value));
    case Op::Kind::remove:
        return document_.remove(section, key);
    case Op::Kind::remove_section:
        return document_.remove_section(section);
    }
    return Edit::refused;
}

std::error_code File::load(int fd, const struct stat& st) {
    // Refused from its size, before memory is spent on it.
    if (static_cast<std::uint64_t>(st.st_size) >= kFileSizeLimit) {
        return from_errno(EFBIG);
    }
    std::error_code error;
    const auto read_some = [fd, &error](char* area, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t n = ::read(fd, area, size);
            if (n >= 0 || errno != EINTR) {
                error = n < 0 ? from_errno() : std::error_code();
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
        return from_errno(EFBIG); // grew past the limit while it was read
    } catch (const std::bad_alloc&) {
        return from_errno(ENOMEM);
    }
    return {};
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

Edit File::record(Op::Kind kind, std::string_view section, std::string_view key,
                  std::string_view value) {
    // Copied before the edit, which may free text that the arguments are views of.
    const std::size_t at = log_text_.size();
    log_text_.append(section).append(key).append(value);
    const Op op{kind, at, section.size(), key.size(), value.size()};
    Edit edit{};
    try {
        edit = apply(op);
        if (edit == Edit::changed) {
            log_.push_back(op);
        }
    } catch (...) {
        log_text_.resize(at);
        throw;
    }
    if (edit == Edit::changed) {
        unsaved_ = true;
    } else {
        log_text_.resize(at);
    }
    return edit;
}

void File::clear_log() {
    log_.clear();
    std::string().swap(log_text_); // a long value's room goes back too
}

Edit File::set(std::string_view section, std::string_view key, std::string_view value) {
    return record(Op::Kind::set, section, key, value);
}

Edit File::remove(std::string_view section, std::string_view key) {
    return record(Op::Kind::remove, section, key, {});
}

Edit File::remove_section(std::string_view section) {
    return record(Op::Kind::remove_section, section, {}, {});
}

File::Stamp File::Stamp::of(const struct stat& st) {
    return Stamp{true,
                 {},
                 st.st_dev,
                 st.st_ino,
                 static_cast<std::uint64_t>(st.st_size),
                 st.st_mtim.tv_sec,
                 st.st_mtim.tv_nsec,
                 st.st_ctim.tv_sec,
                 st.st_ctim.tv_nsec};
}

File::Stamp File::Stamp::failed(std::error_code error) {
    Stamp stamp;
    stamp.known = true;
    stamp.error = error;
    return stamp;
}

bool File::Stamp::matches(const struct stat& st) const {
    return known && !error && st.st_dev == dev && st.st_ino == ino &&
           static_cast<std::uint64_t>(st.st_size) == size && st.st_mtim.tv_sec == mtime_s &&
           st.st_mtim.tv_nsec == mtime_ns && st.st_ctim.tv_sec == ctime_s &&
           st.st_ctim.tv_nsec == ctime_ns;
}

std::error_code File::lose(std::error_code error) {
    if (!(stamp_.known && stamp_.error == error)) {
        rebuild(Document());
        forget();
        stamp_ = Stamp::failed(error);
    }
    return error;
}

std::error_code File::refresh() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        return lose(from_errno());
    }
    if (!S_ISREG(st.st_mode)) {
        return lose(unreadable_kind(st));
    }
    if (stamp_.matches(st)) {
        return {};
    }
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        return lose(from_errno());
    }
    if (!S_ISREG(st.st_mode)) {
        return lose(unreadable_kind(st));
    }
    if (const std::error_code error = load(fd.get(), st)) {
        return lose(error);
    }
    hold(fd.release(), st);
    return {};
}

std::error_code File::save() {
    if (log_.empty()) {
        return {};
    }
    const NoFileSizeSignal no_signal;
    // Another process may replace or create the file between our open and our lock; each such
    // race costs one more round, so a bound only guards against a pathological loop.
    for (int round = 0; round < 1000; ++round) {
        std::error_code error;
        try {
            error = save_once();
        } catch (const std::bad_alloc&) {
            error = from_errno(ENOMEM);
        }
        if (error != sk::race_error::file_changed) {
            return error;
        }
        forget(); // the file changed under us: read it again
    }
    return from_errno(EBUSY);
}

std::error_code File::save_once() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return unreadable_kind(st);
    }
    // Locks the file the kernel finds under the name (its directory, when there is none yet):
    // while we hold it, no other save replaces or makes it.
    sk::FileReplacement replace;
    if (const std::error_code error = replace.lock(path_)) {
        return error;
    }
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 && errno != ENOENT) {
        return from_errno();
    }
    if (fd.get() < 0) {
        if (case_blind_) {
            // The directory is locked: a file another writer made under another spelling is
            // there to be found, and none is made while we look.
            if (auto other = other_spelling(path_)) {
                path_ = std::move(*other);
                return sk::race_error::file_changed;
            }
        }
        lose(from_errno(ENOENT)); // our edits alone make the file, unless they change nothing
    } else {
        if (::fstat(fd.get(), &st) != 0) {
            return from_errno();
        }
        if (!S_ISREG(st.st_mode)) {
            return unreadable_kind(st);
        }
        if (!stamp_.matches(st)) {
            if (const std::error_code error = load(fd.get(), st)) {
                return error;
            }
            forget();
        }
        replace.remove_leftovers("");
    }
    if (!unsaved_) {
        saved(fd.release());
        return {};
    }
    return save_document(replace);
}

std::error_code File::save_document(sk::FileReplacement& replace) {
    if (const std::error_code error = replace.create_temporary(false)) {
        return error;
    }
    if (const std::error_code error = write_temporary(replace, document_)) {
        return error;
    }
    const std::error_code error = replace.commit();
    if (error && error != sk::replace_error::not_durable) {
        return error;
    }
    // The file just written, by its own name for it: another save may have replaced it by now.
    saved(::open(replace.write_name().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return error;
}

void File::saved(int written) {
    clear_log();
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
