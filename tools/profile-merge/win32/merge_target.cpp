// The merge's destination on Windows. The system's WritePrivateProfileStringA writes each edit
// to the file at once, so a merge killed part-way would leave the destination half-merged or
// cut short. The walk therefore writes to a temporary copy of the destination, which replaces
// the destination in one step at the commit (sk/base/replace_file.h: the lock on the file
// itself, the provably own temporary, the rename).
#include <optional>
#include <string>
#include <string_view>

#include "lasterror_text.h"
#include "merge_target.h"
#include "sk/base/replace_file.h"
#include "sk/ini/rules.h"

namespace {

std::optional<sk::FileReplacement> g_target;

BOOL fail(const std::error_code& error) {
    SetLastError(static_cast<DWORD>(error.value()));
    return FALSE;
}

// A destination whose directory is missing: the system says only "path not found", which for a
// network name means the server or share could not be reached.
DWORD missing_directory_error(LPCSTR destination) {
    const std::string_view name = destination;
    const bool network =
        name.starts_with("\\\\") && !name.starts_with("\\\\?\\") && !name.starts_with("\\\\.\\");
    return network ? ERROR_BAD_NETPATH : kErrorNoSuchDirectory;
}

} // namespace

BOOL begin_merge(LPCSTR source, LPCSTR destination) {
    g_target.emplace();
    if (const std::error_code error = g_target->lock(destination)) {
        if (error.value() == ERROR_PATH_NOT_FOUND) {
            SetLastError(missing_directory_error(destination));
            return FALSE;
        }
        return fail(error);
    }
    // What killed merges left; never the source, whatever its name.
    g_target->remove_leftovers(source);
    return TRUE;
}

BOOL write_merge_entry(LPCSTR section, LPCSTR key, LPCSTR value) {
    // The same rules as the POSIX profile layer's writes, from the same place (the INI engine).
    const bool valid =
        value == nullptr || (ini::is_valid_section_name(section) && ini::is_valid_key_name(key) &&
                             ini::is_valid_value(value));
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (g_target->write_name().empty()) {
        if (const std::error_code error = g_target->create_temporary(true)) {
            return fail(error);
        }
    }
    const char* work = g_target->write_name().c_str();
    if (value == nullptr) {
        return WritePrivateProfileStringA(section, key, nullptr, work);
    }
    // The system trims what it writes: quote a value whose outer blanks or quotes would be lost.
    const std::string encoded = ini::encode_value(value);
    return WritePrivateProfileStringA(section, key, encoded.c_str(), work);
}

BOOL commit_merge() {
    if (!g_target->write_name().empty()) {
        // Flushes what the system may still cache of the copy; its result is always FALSE.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, g_target->write_name().c_str());
    }
    if (const std::error_code error = g_target->commit()) {
        return fail(error);
    }
    return TRUE;
}

void end_merge() {
    const DWORD error = GetLastError(); // kept for the caller's message
    g_target.reset();
    SetLastError(error);
}
