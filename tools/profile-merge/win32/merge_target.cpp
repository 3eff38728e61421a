// The merge's destination on Windows. The system's WritePrivateProfileStringA writes each edit
// to the file at once, so a merge killed part-way would leave the destination half-merged or
// cut short. The walk therefore writes to a copy of the destination in the same directory, and
// the commit replaces the destination with it in one step: MoveFileExA with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH (ReplaceFileA is not atomic everywhere).
// A named mutex per destination keeps a second merge into it waiting (for a bounded time) from
// before its copy is made until the replace is done, so no merge's entries are lost to another.
// The destination's attributes are given to the copy before the replace.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "inifile/document.h"
#include "merge_target.h"
#include "sk/base/ascii.h"

namespace {

// How long a merge waits for another one into the same destination.
constexpr DWORD kLockWaitMs = 60'000;

struct Target {
    std::string path;                           // the destination's full path
    std::string work;                           // the copy the walk writes to
    HANDLE lock = nullptr;                      // held from begin_merge to end_merge
    bool started = false;                       // the copy has been set up
    DWORD attributes = INVALID_FILE_ATTRIBUTES; // the destination's, when it exists
};

Target g_target;

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The full path of a profile file name, found as the profile operations find it: a name with no
// directory part lies in the Windows directory, any other is relative to the current directory.
bool full_path(LPCSTR name, std::string& out) {
    std::string path = name;
    if (path.find_first_of("\\/:") == std::string::npos) {
        char windows[MAX_PATH];
        const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            return false;
        }
        path = std::string(windows, n) + "\\" + path;
    }
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return false;
    }
    out.assign(size, '\0');
    const DWORD n = GetFullPathNameA(path.c_str(), size, out.data(), nullptr);
    if (n == 0 || n >= size) {
        return false;
    }
    out.resize(n);
    return true;
}

// A mutex name for the destination: one per file whatever the case of its name.
std::string lock_name(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a over the case-folded path
    for (const char c : path) {
        const char folded = sk::ascii::to_lower(c);
        hash =
            (hash ^ static_cast<unsigned char>(folded == '/' ? '\\' : folded)) * 1099511628211ULL;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Local\\setupkit-profile-merge-%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

void remove_file(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

void remove_work() {
    remove_file(g_target.work);
}

// Whether name is "~NAME.<hex digits>.tmp", a copy a merge into NAME makes (case ignored, as the
// system's names are). The pattern given to FindFirstFileA may also match short 8.3 names, so
// each found name is checked again here.
bool is_work_copy(std::string_view name, std::string_view prefix) {
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() <= prefix.size() + kSuffix.size() ||
        !sk::ascii::equal_ignoring_case(name.substr(0, prefix.size()), prefix) ||
        !sk::ascii::equal_ignoring_case(name.substr(name.size() - kSuffix.size()), kSuffix)) {
        return false;
    }
    const std::string_view id =
        name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    return id.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Removes the copies that merges killed before they could remove them left beside the
// destination. Only a merge holding the destination's lock makes a copy, and this one holds it,
// so none of them is in use.
void remove_leftovers(const std::string& dir, const std::string& file) {
    const std::string prefix = "~" + file + ".";
    WIN32_FIND_DATAA entry{};
    HANDLE find = FindFirstFileA((dir + prefix + "*.tmp").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            is_work_copy(entry.cFileName, prefix)) {
            remove_file(dir + entry.cFileName);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// Sets up the copy before the first write: the destination as it is, or none when it does not
// exist yet (the first write then creates the copy).
BOOL start_work() {
    g_target.attributes = GetFileAttributesA(g_target.path.c_str());
    if (g_target.attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return FALSE; // its directory is missing or unusable
        }
    } else if ((g_target.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return fail(ERROR_ACCESS_DENIED);
    }
    const std::size_t slash = g_target.path.find_last_of('\\');
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%lx.tmp", GetCurrentProcessId());
    const std::string dir = g_target.path.substr(0, slash + 1);
    const std::string file = g_target.path.substr(slash + 1);
    g_target.work = dir + "~" + file + suffix;
    remove_leftovers(dir, file);
    if (g_target.attributes != INVALID_FILE_ATTRIBUTES) {
        if (!CopyFileA(g_target.path.c_str(), g_target.work.c_str(), FALSE)) {
            const DWORD error = GetLastError();
            remove_work();
            return fail(error);
        }
        SetFileAttributesA(g_target.work.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    g_target.started = true;
    return TRUE;
}

} // namespace

BOOL begin_merge(LPCSTR destination) {
    g_target = Target{};
    if (!full_path(destination, g_target.path)) {
        return FALSE;
    }
    g_target.lock = CreateMutexA(nullptr, FALSE, lock_name(g_target.path).c_str());
    if (g_target.lock == nullptr) {
        return FALSE;
    }
    // WAIT_ABANDONED: the holder was killed; its copy is all it can have left behind.
    const DWORD waited = WaitForSingleObject(g_target.lock, kLockWaitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(g_target.lock);
        g_target.lock = nullptr;
        return fail(ERROR_SHARING_VIOLATION);
    }
    return TRUE;
}

BOOL write_merge_entry(LPCSTR section, LPCSTR key, LPCSTR value) {
    // The same rules as the POSIX profile layer's writes, from the same place (the INI engine).
    const bool valid =
        value == nullptr || (ini::is_valid_section_name(section) && ini::is_valid_key_name(key) &&
                             ini::is_valid_value(value));
    if (!valid) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!g_target.started && !start_work()) {
        return FALSE;
    }
    if (value == nullptr) {
        return WritePrivateProfileStringA(section, key, nullptr, g_target.work.c_str());
    }
    // The system trims what it writes: quote a value whose outer blanks or quotes would be lost.
    const std::string encoded = ini::encode_value(value);
    return WritePrivateProfileStringA(section, key, encoded.c_str(), g_target.work.c_str());
}

BOOL commit_merge() {
    if (!g_target.started) {
        return TRUE; // nothing written
    }
    // Flushes what the system may still cache of the copy; its result is always FALSE.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, g_target.work.c_str());
    if (GetFileAttributesA(g_target.work.c_str()) == INVALID_FILE_ATTRIBUTES) {
        g_target.started = false; // only removals from a destination that does not exist
        return TRUE;
    }
    if (g_target.attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(g_target.work.c_str(), g_target.attributes);
    }
    if (!MoveFileExA(g_target.work.c_str(), g_target.path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return FALSE;
    }
    g_target.started = false;
    return TRUE;
}

void end_merge() {
    const DWORD error = GetLastError(); // kept for the caller's message
    if (g_target.started) {
        remove_work();
        g_target.started = false;
    }
    if (g_target.lock != nullptr) {
        ReleaseMutex(g_target.lock);
        CloseHandle(g_target.lock);
        g_target.lock = nullptr;
    }
    SetLastError(error);
}
