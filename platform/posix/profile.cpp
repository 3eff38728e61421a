// The profile (INI) operations on POSIX, on top of the INI engine. What they promise their
// callers is described with their declarations in winapi.h.
//
// Each file touched stays parsed in memory (an ini::File) under its resolved path, and is read
// again when it changed on disk. Writes edit that copy; they reach the disk when the file is
// flushed or at process exit, through ini::File::save() (lock, re-read if changed, apply this
// process's edits again, atomic replace). A name seen before is checked against the file read
// under it with one fstat() of a descriptor held on that file (see Watch), so repeated calls cost
// no path resolution or read.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "errno_error.h"
#include "lasterror_text.h"
#include "profile_discard.h"
#include "profile_path.h"
#include "sk/base/diag.h"
#include "sk/base/error.h"
#include "sk/base/replace_file.h"
#include "sk/ini/file.h"
#include "sk/ini/paths.h"
#include "winapi.h"

namespace {

// The last-error value of a result; otherwise for one of another category that none of these name.
DWORD error_from_code(std::error_code error, DWORD otherwise) {
    if (!error) {
        return ERROR_SUCCESS;
    }
    if (error == ini::file_error::not_regular_file) {
        return ERROR_BAD_FILE_TYPE;
    }
    if (error == sk::replace_error::not_owner) {
        return ERROR_INVALID_OWNER;
    }
    if (error == sk::replace_error::not_durable) {
        return kErrorNotDurable;
    }
    if (error.category() != std::system_category()) {
        return otherwise;
    }
    return last_error_from_errno(error.value()); // each with words of its own (errno_error.h)
}

// ---- The files in memory ----

struct Entry {
    std::unique_ptr<ini::File> file; // under the name first used for it
    bool writable = false;           // a write was let through: the next ones need not ask again
};

// A descriptor (O_PATH: it reads nothing and cannot block) held on the file a name stood for when
// it was read, to tell by one fstat() that the file is still the one read, unchanged. That sees
// every change to the file itself: written in place (size, mtime, ctime), another file renamed or
// linked over the name, the file removed (either way its link count drops, and the inode it held
// stays this file's). A name that is a symbolic link gets no watch: its target could change under
// it unseen. Nor is a directory on the way swapped for another seen; nothing else does that.
class Watch {
  public:
    Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    Watch(Watch&& other) noexcept : fd_(std::exchange(other.fd_, -1)), nlink_(other.nlink_) {}
    Watch& operator=(Watch&& other) noexcept {
        std::swap(fd_, other.fd_);
        nlink_ = other.nlink_;
        return *this;
    }
    ~Watch() { reset(); }

    // Watches the file found where its name resolved to itself (no link on the way), when it
    // is the one file read as, with no look-up of its own: else watch() looks.
    void adopt(profile::Found found, const std::string& posix, const std::string& resolved,
               const ini::File& file) {
        if (found.fd.get() < 0 || resolved != posix || !S_ISREG(found.st.st_mode) ||
            !file.unchanged(found.st)) {
            watch(posix, file);
            return;
        }
        reset();
        fd_ = found.fd.release();
        nlink_ = found.st.st_nlink;
    }

    // Watches the file posix names when it is the one file read as; otherwise watches nothing.
    void watch(const std::string& posix, const ini::File& file) {
        reset();
        fd_ = ::open(posix.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || !file.unchanged(st)) {
            reset();
            return;
        }
        nlink_ = st.st_nlink;
    }

    // Whether the file watched is still there as file last read it: false when nothing is
    // watched.
    bool unchanged(const ini::File& file) const {
        struct stat st; // NOLINT: filled by fstat(), read only when it succeeds
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == nlink_ && file.unchanged(st);
    }

  private:
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_ = -1;
    nlink_t nlink_ = 0;
};

// What a name the caller used stood for last time, so that the next call with it can skip
// resolving the name and reading the file when the file is unchanged.
struct Known {
    std::string posix; // the name as a POSIX path
    Entry* entry;
    const std::string* path = nullptr; // the resolved path it stood for (the key of entry)
    Watch watch;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry> files; // by resolved path
    // Looked up by a string made of the caller's text: the C++ library of the oldest system the
    // kit is built for has no lookup by a view in its unordered maps.
    std::unordered_map<std::string, Known> names;
    // The last two names looked up (their keys in names): a merge goes back and forth between
    // two files, and comparing a name costs less than making a string of it and hashing that.
    std::array<std::pair<const char*, Known*>, 2> recent{};
};

void flush_at_exit();

Registry& registry() {
    // Never destroyed: flush_at_exit() runs after static destructors may have begun.
    static Registry* const instance = [] {
        std::atexit(flush_at_exit);
        return new Registry;
    }();
    return *instance;
}

void flush_at_exit() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    for (auto& [path, entry] : r.files) {
        if (entry.file->pending()) {
            if (const std::error_code error = entry.file->save()) {
                try {
                    const std::string reason =
                        last_error_text(error_from_code(error, ERROR_WRITE_FAULT));
                    sk::report("cannot save " + path + ": " + reason);
                } catch (const std::bad_alloc&) {
                    sk::report("cannot save a file: not enough memory");
                }
            }
        }
    }
}

// The file in memory for name (posix as a POSIX path). It opens the name as given, so that the
// kernel resolves it at every use; a drive-letter name is case-blind when it creates the file.
std::unique_ptr<ini::File> make_file(LPCSTR name, const std::string& posix) {
    auto file = std::make_unique<ini::File>(posix);
    file->set_case_blind(profile::is_drive_name(name));
    return file;
}

// A file name resolved, with the file in memory when it could be resolved.
struct Opened {
    Entry* entry = nullptr;
    ini::File* file = nullptr;
    const std::string* path = nullptr; // resolved: the key of the file in memory, when there is one
    std::error_code error;             // of the resolution, or of the read (refresh)
    DWORD last_error = ERROR_SUCCESS;
};

// Resolves name and finds its file in memory, adding it when create is set; led_to gets the
// file the name led to.
Opened find(Registry& r, LPCSTR name, bool create, profile::Found& led_to) {
    Opened opened;
    if (name == nullptr || *name == '\0') {
        opened.error = sk::from_errno(EINVAL);
        opened.last_error = ERROR_INVALID_PARAMETER;
        return opened;
    }
    const std::string posix = profile::posix_path(name);
    std::string path;
    opened.error = profile::resolve(posix, path, led_to);
    if (opened.error) {
        // The file's directory is missing (or unusable).
        opened.last_error = opened.error == std::errc::no_such_file_or_directory
                                ? ERROR_PATH_NOT_FOUND
                                : error_from_code(opened.error, ERROR_PATH_NOT_FOUND);
        return opened;
    }
    auto found = r.files.find(path);
    if (found == r.files.end()) {
        if (!create) {
            return opened;
        }
        found = r.files.emplace(std::move(path), Entry{make_file(name, posix)}).first;
    }
    opened.path = &found->first;
    opened.entry = &found->second;
    opened.file = opened.entry->file.get();
    Known& known = r.names[name];
    known.posix = posix;
    known.entry = opened.entry;
    known.path = opened.path;
    return opened;
}

// What name stood for when last used, or null.
Known* known_name(Registry& r, LPCSTR name) {
    for (const auto& [text, known] : r.recent) {
        if (text != nullptr && std::strcmp(text, name) == 0) {
            return known;
        }
    }
    const auto found = r.names.find(std::string(name));
    if (found == r.names.end()) {
        return nullptr;
    }
    r.recent[1] = r.recent[0];
    r.recent[0] = {found->first.c_str(), &found->second};
    return &found->second;
}

// Whether the file known under a name is there as it was read: by its watch, or by one stat()
// of the name where it has none (no file stood there, or the name is a symbolic link).
bool still_current(const Known& known) {
    const ini::File& file = *known.entry->file;
    if (known.watch.unchanged(file)) {
        return true;
    }
    struct stat st {};
    return ::stat(known.posix.c_str(), &st) == 0 && file.unchanged(st);
}

// The file name stands for without resolving it: the one it stood for when last used, when
// that is still there as it was read (see Watch: no other change of what a name resolves to is
// looked for). False when name needs resolving.
bool known_current(Registry& r, LPCSTR name, Opened& opened) {
    Known* const known = name != nullptr ? known_name(r, name) : nullptr;
    if (known == nullptr || !still_current(*known)) {
        return false;
    }
    opened.entry = known->entry;
    opened.file = opened.entry->file.get();
    opened.path = known->path;
    return true;
}

// The file in memory that name stands for, to flush or discard: the one it resolves to or, when
// it no longer resolves (its directory went away), the one it stood for when last used.
Opened find_edited(Registry& r, LPCSTR name) {
    if (Opened known; known_current(r, name, known)) {
        return known;
    }
    profile::Found led_to;
    Opened opened = find(r, name, false, led_to);
    if (opened.error && opened.last_error != ERROR_INVALID_PARAMETER) {
        if (const auto known = r.names.find(std::string(name)); known != r.names.end()) {
            opened.entry = known->second.entry;
            opened.file = opened.entry->file.get();
        }
    }
    return opened;
}

// Resolves name and brings its file up to date, for a read or an edit.
Opened open(Registry& r, LPCSTR name) {
    if (Opened known; known_current(r, name, known)) {
        return known;
    }
    profile::Found led_to;
    Opened opened = find(r, name, true, led_to);
    if (opened.file == nullptr) {
        return opened;
    }
    opened.error = opened.file->refresh();
    if (opened.error == std::errc::no_such_file_or_directory && opened.file->pending()) {
        opened.last_error = ERROR_SUCCESS; // made by this process, not flushed yet
    } else {
        opened.last_error = error_from_code(opened.error, ERROR_READ_FAULT);
    }
    Known& known = r.names[name];
    known.watch.adopt(std::move(led_to), known.posix, *opened.path, *opened.file);
    return opened;
}

bool missing(const Opened& opened) {
    return opened.error == std::errc::no_such_file_or_directory ||
           opened.error == std::errc::not_a_directory;
}

// Whether directory lies on a file system whose files the kernel makes up: nothing there can be
// replaced by a new file.
bool is_kernel_file_system(const std::string& directory) {
    constexpr long kProc = 0x9fa0;      // PROC_SUPER_MAGIC
    constexpr long kSysfs = 0x62656572; // SYSFS_MAGIC
    struct statfs fs {};
    if (::statfs(directory.c_str(), &fs) != 0) {
        return false;
    }
    return static_cast<long>(fs.f_type) == kProc || static_cast<long>(fs.f_type) == kSysfs;
}

// Why a save cannot go ahead, for the file itself or for the directory its new copy is made in.
DWORD file_unwritable(std::error_code error) {
    switch (error.value()) {
    case EROFS:
        return kErrorWriteProtect;
    case EPERM:
        return kErrorFileImmutable;
    case EACCES:
        return kErrorFileReadOnly;
    default:
        return error_from_code(error, ERROR_ACCESS_DENIED);
    }
}

DWORD directory_unwritable(std::error_code error) {
    switch (error.value()) {
    case EROFS:
        return kErrorWriteProtect;
    case EPERM:
    case EACCES:
        return kErrorDirectoryNotWritable;
    default:
        return error_from_code(error, ERROR_ACCESS_DENIED);
    }
}

// Why a save failed. Past the checks of the first edit, what fails is making the new file
// beside the old one, in its directory.
DWORD save_error(std::error_code error) {
    if (error == std::errc::no_such_file_or_directory) {
        return ERROR_PATH_NOT_FOUND;
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system) {
        return directory_unwritable(error);
    }
    return error_from_code(error, ERROR_WRITE_FAULT);
}

// Whether an edit of the file may be saved: the file, when it exists, writable; its directory
// writable and readable too (the save opens it to sync it). Returns ERROR_SUCCESS or the reason.
DWORD check_writable(const Opened& opened) {
    const std::string& path = *opened.path;
    if (is_kernel_file_system(ini::directory_of(path))) {
        return kErrorKernelFile;
    }
    if (!missing(opened) && ::access(path.c_str(), W_OK) != 0) {
        return file_unwritable(sk::from_errno());
    }
    if (::access(ini::directory_of(path).c_str(), R_OK | W_OK | X_OK) != 0) {
        return directory_unwritable(sk::from_errno());
    }
    return ERROR_SUCCESS;
}

// ---- Filling the caller's area ----

// Names, a NUL after each and an empty name at the end. When they do not fit, the names that
// fit (the last possibly cut) and two NULs fill the area, and the result is size - 2.
class ListFill {
  public:
    ListFill(LPSTR out, DWORD size) : out_(out), size_(size) {}

    // Returns false once the list is known not to fit: then as much of name as fits (one byte
    // kept for the closing NUL) is there, for finish() to close.
    bool add(std::string_view name) {
        const std::size_t room = size_ > used_ + 1 ? size_ - used_ - 1 : 0;
        if (name.size() + 1 > room) {
            std::memcpy(out_ + used_, name.data(), std::min(name.size(), room));
            used_ = size_ > 0 ? size_ - 1 : 0;
            over_ = true;
            return false;
        }
        std::memcpy(out_ + used_, name.data(), name.size());
        used_ += static_cast<DWORD>(name.size());
        out_[used_++] = '\0';
        return true;
    }

    DWORD finish() {
        if (size_ == 0) {
            return 0;
        }
        if (size_ == 1) {
            out_[0] = '\0';
            return 0;
        }
        if (over_ || used_ + 1 >= size_) {
            out_[size_ - 2] = '\0';
            out_[size_ - 1] = '\0';
            return size_ - 2;
        }
        out_[used_] = '\0';
        return used_;
    }

  private:
    LPSTR out_;
    DWORD size_;
    DWORD used_ = 0;
    bool over_ = false;
};

DWORD fill_value(std::string_view text, LPSTR out, DWORD size) {
    if (size == 0) {
        return 0;
    }
    const auto length = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Whether a write may go ahead: names and value a line can carry without changing the
// file's structure.
bool acceptable(LPCSTR section, LPCSTR key, LPCSTR value) {
    if (key == nullptr) {
        return ini::is_valid_section_name(section);
    }
    if (value == nullptr) {
        return true; // removing a key cannot change the structure
    }
    return ini::is_valid_section_name(section) && ini::is_valid_key_name(key) &&
           ini::is_valid_value(value);
}

// Whether a write (as write_string takes it) would change document.
bool changes(const ini::Document& document, LPCSTR section, LPCSTR key, LPCSTR value) {
    if (key == nullptr) {
        return document.has_section(section);
    }
    const auto now = document.get(section, key);
    return value == nullptr ? now.has_value() : !now || *now != value;
}

BOOL flush(Registry& r, LPCSTR name) {
    const Opened opened = find_edited(r, name);
    if (opened.last_error == ERROR_INVALID_PARAMETER) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (opened.file != nullptr) {
        if (const std::error_code error = opened.file->save()) {
            return fail(save_error(error));
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The bodies of the operations below, which may throw std::bad_alloc.
DWORD get_string(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                 DWORD nSize, LPCSTR lpFileName);
UINT get_int(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
BOOL write_string(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
BOOL discard(LPCSTR file_name);

// The one place where running out of memory becomes a result: the operations are called from C
// and from other languages, so nothing may be thrown through them. A caller's area (out, size)
// is left holding an empty string.
template <typename Result, typename Body>
Result out_of_memory_fails(Result failed, LPSTR out, DWORD size, Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        if (out != nullptr && size > 0) {
            out[0] = '\0';
        }
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return failed;
    }
}

} // namespace

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName,
                                                 LPCSTR lpDefault, LPSTR lpReturnedString,
                                                 DWORD nSize, LPCSTR lpFileName) noexcept {
    return out_of_memory_fails(0U, lpReturnedString, nSize, [&] {
        return get_string(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
    });
}

extern "C" UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                             LPCSTR lpFileName) noexcept {
    return out_of_memory_fails(static_cast<UINT>(nDefault), nullptr, 0,
                               [&] { return get_int(lpAppName, lpKeyName, nDefault, lpFileName); });
}

extern "C" BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName,
                                                  LPCSTR lpString, LPCSTR lpFileName) noexcept {
    return out_of_memory_fails(FALSE, nullptr, 0, [&] {
        return write_string(lpAppName, lpKeyName, lpString, lpFileName);
    });
}

BOOL discard_profile_changes(LPCSTR file_name) noexcept {
    return out_of_memory_fails(FALSE, nullptr, 0, [&] { return discard(file_name); });
}

namespace {

DWORD get_string(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                 DWORD nSize, LPCSTR lpFileName) {
    if (lpReturnedString == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const Opened opened = open(r, lpFileName);
    DWORD result = 0;
    if (lpAppName == nullptr || lpKeyName == nullptr) {
        ListFill list(lpReturnedString, nSize);
        const auto add = [&list](std::string_view name) { return list.add(name); };
        if (opened.file != nullptr) {
            if (lpAppName == nullptr) {
                opened.file->document().each_section(add);
            } else {
                opened.file->document().each_key(lpAppName, add);
            }
        }
        result = list.finish();
    } else {
        std::optional<std::string_view> value;
        if (opened.file != nullptr) {
            value = opened.file->document().get(lpAppName, lpKeyName);
        }
        result = fill_value(value ? *value : (lpDefault != nullptr ? lpDefault : ""),
                            lpReturnedString, nSize);
    }
    SetLastError(opened.last_error);
    return result;
}

UINT get_int(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const Opened opened = open(r, lpFileName);
    std::optional<std::uint32_t> number;
    if (opened.file != nullptr && lpAppName != nullptr && lpKeyName != nullptr) {
        if (const auto value = opened.file->document().get(lpAppName, lpKeyName)) {
            number = ini::parse_number(*value);
        }
    }
    SetLastError(opened.last_error);
    return number ? *number : static_cast<UINT>(nDefault);
}

BOOL write_string(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (lpAppName == nullptr && lpKeyName == nullptr && lpString == nullptr) {
        return flush(r, lpFileName);
    }
    if (lpAppName == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // A key null removes the section, a value null removes the key; else the key is set.
    const bool removing = lpKeyName == nullptr || lpString == nullptr;
    // What a line cannot carry is refused before any other failure. The edit refuses just that
    // (ini::Document::set and remove_section), so a write on its way there leaves the scan to
    // it, and only a write that stops before asks here.
    const auto fail_unless_refused = [&](DWORD error) {
        return fail(acceptable(lpAppName, lpKeyName, lpString) ? error : ERROR_INVALID_PARAMETER);
    };
    const Opened opened = open(r, lpFileName);
    if (opened.file == nullptr) {
        if (removing && opened.error == std::errc::no_such_file_or_directory) {
            if (!acceptable(lpAppName, lpKeyName, lpString)) {
                return fail(ERROR_INVALID_PARAMETER);
            }
            SetLastError(ERROR_SUCCESS); // nothing there to remove
            return TRUE;
        }
        // Written, a name that cannot be resolved because its directory is missing says so.
        return fail_unless_refused(opened.last_error == ERROR_PATH_NOT_FOUND ? kErrorNoSuchDirectory
                                                                             : opened.last_error);
    }
    if (opened.error && !missing(opened)) {
        return fail_unless_refused(opened.last_error); // a file we cannot read we cannot edit
    }
    ini::File& file = *opened.file;
    // Asked once per file, before the first write that changes it.
    if (!opened.entry->writable && changes(file.document(), lpAppName, lpKeyName, lpString)) {
        if (const DWORD error = check_writable(opened); error != ERROR_SUCCESS) {
            return fail_unless_refused(error);
        }
        opened.entry->writable = true;
    }
    const ini::Edit edit = lpKeyName == nullptr  ? file.remove_section(lpAppName)
                           : lpString == nullptr ? file.remove(lpAppName, lpKeyName)
                                                 : file.set(lpAppName, lpKeyName, lpString);
    if (edit == ini::Edit::refused) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL discard(LPCSTR file_name) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const Opened opened = find_edited(r, file_name);
    if (opened.last_error == ERROR_INVALID_PARAMETER) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (opened.file != nullptr) {
        opened.file->discard();
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace
