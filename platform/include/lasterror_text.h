// Short human reasons for the last-error values our platform operations report, for the
// messages the programs print on stderr.
#pragma once

#include <string>

#include "winapi.h"

// The kit's own last-error value (the customer bit set, as Windows reserves for applications):
// a flush put the file in place, but its directory could not be synced afterwards.
inline constexpr DWORD kErrorNotDurable = 0x20000001U;

// Returns a short lower-case reason such as "access denied", "file not found" or "disk full or
// file too large"; "error <code>" for a value without a text of its own.
std::string last_error_text(DWORD code);
