// The merge's destination on POSIX: the profile layer holds the writes until the flush, which
// saves them in one locked, atomic replace (and quotes or refuses values as needed).
#include "merge_target.h"
#include "profile_discard.h"

namespace {
LPCSTR g_destination = nullptr;
bool g_committed = false;
} // namespace

BOOL begin_merge(LPCSTR, LPCSTR destination) {
    g_destination = destination;
    g_committed = false;
    return TRUE;
}

BOOL write_merge_entry(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileStringA(section, key, value, g_destination);
}

BOOL commit_merge() {
    g_committed = WritePrivateProfileStringA(nullptr, nullptr, nullptr, g_destination) != FALSE;
    return g_committed ? TRUE : FALSE;
}

void end_merge() {
    if (!g_committed && g_destination != nullptr) {
        discard_profile_changes(g_destination);
    }
    g_destination = nullptr;
}
