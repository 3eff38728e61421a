// Dropping the profile edits a process has not flushed yet.
//
// On POSIX the profile operations keep their writes in memory until the file is flushed (or the
// process exits). A tool that stops part-way through a series of writes calls this so that the
// file stays as it was instead of receiving half of the series.
#pragma once

#include "winapi.h"

// Drops every edit made to file_name through WritePrivateProfileStringA and not yet flushed:
// neither a later flush nor the process exit writes them, and later reads see the file as it is
// on disk. Returns TRUE when no edit of this process is pending on the file any more (also when
// none was); FALSE when the name is null or empty (ERROR_INVALID_PARAMETER) or when the platform
// writes each edit at once and so cannot take one back (ERROR_NOT_SUPPORTED).
BOOL discard_profile_changes(LPCSTR file_name) noexcept;
