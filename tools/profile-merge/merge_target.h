// The destination of profile-merge's one merge, changed all or nothing: the entries written
// during the walk reach the destination together when commit_merge succeeds, or not at all.
//
// POSIX (posix/merge_target.cpp): the profile layer keeps writes in memory and saves them in one
// locked, atomic replace when the file is flushed; dropping them is discard_profile_changes.
// Windows (win32/merge_target.cpp): the system writes each profile edit to the file at once, so
// the walk writes to a copy of the destination in the same directory, which replaces the
// destination in one step under a lock on the destination itself that a second merge into it
// waits for.
#pragma once

#include "winapi.h"

// Prepares the merge of source into destination (on Windows: takes the lock, waiting a bounded
// time, and removes what killed merges left beside the destination, never source). Returns
// FALSE, with the last error set, when the destination cannot be merged into.
BOOL begin_merge(LPCSTR source, LPCSTR destination);

// Sets key in section to value, or removes the key when value is null. A value that would not
// read back as written (outer blanks or outer quotes) is written quoted; a name or value that
// would change the file's structure is refused (ERROR_INVALID_PARAMETER). Returns FALSE with the
// last error set when the entry cannot be written.
BOOL write_merge_entry(LPCSTR section, LPCSTR key, LPCSTR value);

// Makes every entry written so far part of the destination at once. With nothing written the
// destination is not touched (nor created). Returns FALSE, with the last error set and the
// destination as it was, when it cannot.
BOOL commit_merge();

// Drops whatever was written and not committed, so the destination stays as it was and no
// copy stays beside it, and releases the destination. Harmless after commit_merge.
void end_merge();
