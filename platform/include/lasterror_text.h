// Short human reasons for the last-error values our platform operations report, for the
// messages the programs print on stderr.
#pragma once

#include <string>

#include "winapi.h"

// Returns a short lower-case reason such as "access denied", "file not found" or "disk full or
// file too large"; "error <code>" for a value without a text of its own.
std::string last_error_text(DWORD code);
