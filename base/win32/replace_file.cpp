// Replacing a file safely on Windows (see replace_file.h).
//
// The lock is a named mutex keyed by what the file is: the volume and file index of its
// directory (opened by handle, so `C:\PROGRA~1`, `Z:\...` and `\\?\C:\...` meet) and the name
// that directory holds for it (GetLongPathNameW turns a short 8.3 name into it), upper-cased as
// the file system compares names.
//
// The temporary is "~setupkit-<id>.tmp" beside the file, and its proof of origin the file
// "~setupkit-<id>.origin" beside it, which records the volume, its own file index and the
// temporary's. A copy or a look-alike has other file indexes, so it proves nothing. Both are
// created delete-pending, so a writer killed while setting them up leaves nothing; the proof is
// held open without delete sharing for the writer's whole life, so another writer cannot take a
// live writer's files for a killed one's. Everything is deleted through a handle, after the
// file index behind the handle has been compared with the proof.
#include "sk/base/replace_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "sk/base/diag.h"
#include "sk/base/wide.h"

namespace sk {
namespace {

constexpr std::wstring_view kPrefix = L"~setupkit-";
constexpr std::wstring_view kTempSuffix = L".tmp";
constexpr std::wstring_view kOriginSuffix = L".origin";
constexpr std::size_t kIdDigits = 16;
constexpr char kOriginHeader[] = "setupkit temporary file\r\n";

// The lock's limit: kLockWaitSeconds, or SETUPKIT_LOCK_WAIT_MS (the kit's tests).
DWORD lock_limit_ms() {
    if (const char* knob = std::getenv("SETUPKIT_LOCK_WAIT_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(knob, &end, 10);
        if (*knob != '\0' && *end == '\0' && ms >= 0) {
            return static_cast<DWORD>(ms);
        }
    }
    return kLockWaitSeconds * 1000;
}

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::error_code error_of(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

// Newer than mingw-w64's headers: what the system says of a directory where a file was expected.
constexpr DWORD kErrorDirectoryNotSupported = 336; // ERROR_DIRECTORY_NOT_SUPPORTED

// Closes a handle when it goes.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        reset();
        h_ = other.h_;
        other.h_ = nullptr;
        return *this;
    }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset() {
        if (h_ != nullptr) {
            CloseHandle(h_);
            h_ = nullptr;
        }
    }

  private:
    HANDLE h_ = nullptr;
};

std::wstring widen_ansi(std::string_view text) {
    return widen(text, Encoding::ansi);
}

// A path the wide operations take at any length.
std::wstring long_form(const std::wstring& full) {
    if (full.size() < MAX_PATH - 14 || full.starts_with(L"\\\\?\\")) {
        return full;
    }
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// The full path of a profile file name, found as the profile operations find it: a name with no
// directory part lies in the Windows directory, any other is relative to the current directory.
std::error_code full_path(const std::string& name, std::string& out) {
    std::string path = name;
    if (path.find_first_of("\\/:") == std::string::npos) {
        char windows[MAX_PATH];
        const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            return last_error();
        }
        path = std::string(windows, n) + "\\" + path;
    }
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return last_error();
    }
    out.assign(size, '\0');
    const DWORD n = GetFullPathNameA(path.c_str(), size, out.data(), nullptr);
    if (n == 0 || n >= size) {
        return last_error();
    }
    out.resize(n);
    return {};
}

struct FileId {
    DWORD volume = 0;
    std::uint64_t index = 0;
    DWORD attributes = 0;
    bool operator==(const FileId& other) const {
        return volume == other.volume && index == other.index;
    }
};

std::error_code id_of(HANDLE h, FileId& out) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        return last_error();
    }
    out.volume = info.dwVolumeSerialNumber;
    out.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    out.attributes = info.dwFileAttributes;
    return {};
}

Handle open_existing(const std::wstring& path, DWORD access, DWORD share, DWORD flags = 0) {
    return Handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

std::error_code set_delete_pending(HANDLE h, bool pending) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = pending ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != FALSE
               ? std::error_code()
               : last_error();
}

std::error_code set_attributes(HANDLE h, DWORD attributes) {
    FILE_BASIC_INFO info{}; // zero times: left as they are
    info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != FALSE
               ? std::error_code()
               : last_error();
}

// Deletes the file behind h (opened with DELETE access), read-only or not.
void delete_by_handle(HANDLE h, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        set_attributes(h, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    set_delete_pending(h, true);
}

std::uint64_t mix(std::uint64_t x) { // splitmix64's finaliser
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A name part no two writers share at once (creation with CREATE_NEW settles any clash).
std::wstring new_id() {
    static std::uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::uint64_t seed = static_cast<std::uint64_t>(now.QuadPart) ^
                               (std::uint64_t{GetCurrentProcessId()} << 32) ^ ++counter;
    wchar_t id[kIdDigits + 1];
    std::swprintf(id, kIdDigits + 1, L"%016llx", static_cast<unsigned long long>(mix(seed)));
    return id;
}

bool is_id(std::wstring_view text) {
    return text.size() == kIdDigits &&
           text.find_first_not_of(L"0123456789abcdef") == std::wstring_view::npos;
}

// The id of a proof file name, "" when the name is not one.
std::wstring id_of_origin_name(std::wstring_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kOriginSuffix)) {
        return {};
    }
    const std::wstring_view id =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kOriginSuffix.size());
    return is_id(id) ? std::wstring(id) : std::wstring();
}

// The first two lines of a proof: they name the proof file itself.
std::string origin_head(const FileId& origin) {
    char line[64];
    std::snprintf(line, sizeof line, "%08lx %016llx\r\n", static_cast<unsigned long>(origin.volume),
                  static_cast<unsigned long long>(origin.index));
    return kOriginHeader + std::string(line);
}

std::string origin_text(const FileId& origin, const FileId& temp) {
    char line[32];
    std::snprintf(line, sizeof line, "%016llx\r\n", static_cast<unsigned long long>(temp.index));
    return origin_head(origin) + line;
}

std::error_code read_small(HANDLE h, std::string& out) {
    char area[256];
    DWORD n = 0;
    if (!ReadFile(h, area, sizeof area, &n, nullptr)) {
        return last_error();
    }
    out.assign(area, n);
    return {};
}

std::error_code write_all(HANDLE h, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD n = 0;
        const DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
        if (!WriteFile(h, data, chunk, &n, nullptr)) {
            return last_error();
        }
        if (n == 0) {
            return error_of(ERROR_WRITE_FAULT); // nothing written, and no reason given
        }
        data += n;
        size -= n;
    }
    return {};
}

std::error_code copy_content(HANDLE from, HANDLE to) {
    std::vector<char> area(1 << 16);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(from, area.data(), static_cast<DWORD>(area.size()), &n, nullptr)) {
            return last_error();
        }
        if (n == 0) {
            return {};
        }
        if (const std::error_code error = write_all(to, area.data(), n)) {
            return error;
        }
    }
}

// The mutex name for a file: its directory's identity and its name there, upper-cased.
std::wstring lock_name(const FileId& dir, std::wstring name) {
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (const wchar_t c : name) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ULL;
    }
    wchar_t text[96];
    std::swprintf(text, 96, L"Local\\setupkit-file-%08lx-%016llx-%016llx",
                  static_cast<unsigned long>(dir.volume),
                  static_cast<unsigned long long>(dir.index),
                  static_cast<unsigned long long>(hash));
    return text;
}

} // namespace

struct FileReplacement::State {
    std::string path;     // as the user gave it, for messages
    std::string ansi_dir; // the full directory, '\\' at the end, for write_name
    std::wstring dir;     // the same for the wide operations
    std::wstring target;  // the file's full path
    Handle mutex;
    bool locked = false;
    Handle origin;     // the proof, held without delete sharing while we live
    std::wstring temp; // the temporary's full path, "" until it exists
    FileId temp_id;    // what it is
    std::string write_name;
    DWORD attributes = INVALID_FILE_ATTRIBUTES; // the file's, when it existed
    bool committed = false;

    // The temporary, opened by its name and checked to be the file we made (the system writes
    // it by name, and holds it open only while it does).
    Handle open_temp() const {
        Handle h = open_existing(temp, GENERIC_READ | GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        FileId id;
        if (h && (id_of(h.get(), id) || !(id == temp_id))) {
            SetLastError(ERROR_FILE_INVALID);
            return Handle();
        }
        return h;
    }

    ~State() {
        const DWORD error = GetLastError(); // kept for the caller's message
        if (!temp.empty() && !committed) {
            const Handle h = open_temp();
            if (h) {
                delete_by_handle(h.get(), 0);
            }
        }
        if (origin) {
            delete_by_handle(origin.get(), 0);
        }
        origin.reset();
        if (locked) {
            ReleaseMutex(mutex.get());
        }
        SetLastError(error);
    }
};

FileReplacement::FileReplacement() : state_(std::make_unique<State>()) {}
FileReplacement::~FileReplacement() = default;

std::error_code FileReplacement::lock(const std::string& path) {
    State& s = *state_;
    s.path = path;
    // Wildcards and quotes name no file (and would make the lookups below match others).
    const std::size_t prefix = path.starts_with("\\\\?\\") ? 4 : 0;
    if (path.find_first_of("*?\"<>|", prefix) != std::string::npos) {
        return error_of(ERROR_INVALID_NAME);
    }
    std::string full;
    if (const std::error_code error = full_path(path, full)) {
        return error;
    }
    if (full.starts_with("\\\\.\\")) {
        return error_of(ERROR_BAD_FILE_TYPE); // a device (NUL, CON, COM1, aux.ini, ...)
    }
    const std::size_t slash = full.find_last_of('\\');
    s.ansi_dir = full.substr(0, slash + 1);
    s.target = long_form(widen_ansi(full));
    s.dir = long_form(widen_ansi(s.ansi_dir));
    std::wstring name = widen_ansi(full.substr(slash + 1));

    FileId dir_id;
    const Handle dir =
        open_existing(s.dir, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      FILE_FLAG_BACKUP_SEMANTICS);
    if (const std::error_code error = dir ? id_of(dir.get(), dir_id) : last_error()) {
        // The directory's own name missing is, for the file, a path not found.
        return error.value() == ERROR_FILE_NOT_FOUND ? error_of(ERROR_PATH_NOT_FOUND) : error;
    }
    // The name the directory holds for the file (its long name), when the file exists.
    const DWORD size = GetLongPathNameW(s.target.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring long_path(size, L'\0');
        const DWORD n = GetLongPathNameW(s.target.c_str(), long_path.data(), size);
        if (n > 0 && n < size) {
            long_path.resize(n);
            name = long_path.substr(long_path.find_last_of(L'\\') + 1);
        }
    }
    s.mutex = Handle(CreateMutexW(nullptr, FALSE, lock_name(dir_id, name).c_str()));
    if (!s.mutex) {
        return last_error();
    }
    // WAIT_ABANDONED: the holder was killed; remove_leftovers deals with what it left.
    const DWORD limit = lock_limit_ms();
    const DWORD notice_after = std::min<DWORD>(kLockNoticeMilliseconds, limit / 2);
    DWORD waited = WaitForSingleObject(s.mutex.get(), notice_after);
    if (waited == WAIT_TIMEOUT) {
        report(path + ": waiting for another process that is writing it");
        waited = WaitForSingleObject(s.mutex.get(), limit - notice_after);
    }
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        return error_of(ERROR_SHARING_VIOLATION);
    }
    s.locked = true;
    return {};
}

std::error_code FileReplacement::create_temporary(bool copy_content_too) {
    State& s = *state_;
    s.attributes = GetFileAttributesW(s.target.c_str());
    if (s.attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return last_error(); // its directory is missing or unusable
        }
    } else if ((s.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return error_of(kErrorDirectoryNotSupported);
    } else if ((s.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return error_of(ERROR_FILE_READ_ONLY);
    }
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
    std::wstring id;
    for (int attempt = 0; !s.origin; ++attempt) {
        id = new_id();
        s.origin = Handle(CreateFileW(
            (s.dir + std::wstring(kPrefix) + id + std::wstring(kOriginSuffix)).c_str(), kAccess,
            FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!s.origin && (GetLastError() != ERROR_FILE_EXISTS || attempt == 8)) {
            return last_error();
        }
    }
    // Gone with the process until both files are set up.
    if (const std::error_code error = set_delete_pending(s.origin.get(), true)) {
        return error;
    }
    const std::wstring temp_name = std::wstring(kPrefix) + id + std::wstring(kTempSuffix);
    const Handle temp(CreateFileW((s.dir + temp_name).c_str(), kAccess,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (const std::error_code error = temp ? set_delete_pending(temp.get(), true) : last_error()) {
        return error;
    }
    FileId origin_id;
    std::error_code error = id_of(s.origin.get(), origin_id);
    if (error || (error = id_of(temp.get(), s.temp_id))) {
        return error;
    }
    const std::string proof = origin_text(origin_id, s.temp_id);
    if ((error = write_all(s.origin.get(), proof.data(), proof.size()))) {
        return error;
    }
    if (!FlushFileBuffers(s.origin.get())) {
        return last_error();
    }
    if (copy_content_too && s.attributes != INVALID_FILE_ATTRIBUTES) {
        const Handle from = open_existing(s.target, GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if ((error = from ? copy_content(from.get(), temp.get()) : last_error())) {
            return error;
        }
    }
    // The proof first: a kill between the two leaves a proof without a temporary, never the
    // other way round.
    if ((error = set_delete_pending(s.origin.get(), false)) ||
        (error = set_delete_pending(temp.get(), false))) {
        return error;
    }
    s.temp = s.dir + temp_name;
    s.write_name = s.ansi_dir + std::string(temp_name.begin(), temp_name.end());
    return {};
}

const std::string& FileReplacement::write_name() const {
    return state_->write_name;
}

std::error_code FileReplacement::commit() {
    State& s = *state_;
    if (s.temp.empty()) {
        return {};
    }
    // The system's writes went to the name: it must still be our file.
    const Handle temp = s.open_temp();
    LARGE_INTEGER size{};
    if (!temp || !GetFileSizeEx(temp.get(), &size)) {
        return last_error();
    }
    if (s.attributes == INVALID_FILE_ATTRIBUTES && size.QuadPart == 0) {
        return {}; // nothing to create
    }
    if (!FlushFileBuffers(temp.get())) {
        return last_error();
    }
    if (s.attributes != INVALID_FILE_ATTRIBUTES) {
        set_attributes(temp.get(), s.attributes);
    }
    // Renamed through the handle: exactly the file checked above takes the file's place.
    const std::size_t bytes = s.target.size() * sizeof(wchar_t);
    std::vector<unsigned char> area(sizeof(FILE_RENAME_INFO) + bytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(area.data());
    rename->ReplaceIfExists = TRUE;
    rename->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(rename->FileName, s.target.data(), bytes);
    if (!SetFileInformationByHandle(temp.get(), FileRenameInfo, rename,
                                    static_cast<DWORD>(area.size()))) {
        std::error_code error = last_error();
        set_attributes(temp.get(), 0);
        // Refused because another process holds the file open without delete sharing: say that.
        if (error == error_of(ERROR_ACCESS_DENIED) &&
            !open_existing(s.target, DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) &&
            GetLastError() == ERROR_SHARING_VIOLATION) {
            error = error_of(ERROR_SHARING_VIOLATION);
        }
        return error;
    }
    s.committed = true;
    // The rename itself made durable where the system lets a directory be flushed.
    const Handle dir =
        open_existing(s.dir, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      FILE_FLAG_BACKUP_SEMANTICS);
    if (dir) {
        FlushFileBuffers(dir.get());
    }
    return {};
}

void FileReplacement::remove_leftovers(const std::string& keep) {
    State& s = *state_;
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    FileId keep_id;
    bool have_keep = false;
    if (!keep.empty()) {
        std::string full;
        const Handle kept = !full_path(keep, full)
                                ? open_existing(long_form(widen_ansi(full)), 0, kShareAll)
                                : Handle();
        have_keep = kept && !id_of(kept.get(), keep_id);
    }
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = s.dir + std::wstring(kPrefix) + L"*" + std::wstring(kOriginSuffix);
    const HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring id = id_of_origin_name(entry.cFileName);
        if (id.empty()) {
            continue; // matched by its short name only
        }
        // Without delete sharing: a live writer holds its proof open, and this open fails.
        const Handle origin =
            open_existing(s.dir + entry.cFileName, GENERIC_READ | DELETE, FILE_SHARE_READ);
        FileId origin_id;
        std::string text;
        if (!origin || id_of(origin.get(), origin_id) || read_small(origin.get(), text) ||
            (origin_id.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0 ||
            !text.starts_with(origin_head(origin_id))) {
            continue; // not provably a proof of ours
        }
        const Handle temp =
            open_existing(s.dir + std::wstring(kPrefix) + id + std::wstring(kTempSuffix),
                          DELETE | FILE_WRITE_ATTRIBUTES, kShareAll);
        FileId temp_id;
        if (temp) {
            if (id_of(temp.get(), temp_id) || text != origin_text(origin_id, temp_id) ||
                (have_keep && temp_id == keep_id)) {
                continue;
            }
            delete_by_handle(temp.get(), temp_id.attributes);
        } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            continue;
        }
        if (!(have_keep && origin_id == keep_id)) {
            delete_by_handle(origin.get(), origin_id.attributes);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

} // namespace sk
