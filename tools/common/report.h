// What a profile tool tells its user when it cannot do its work: one line on stderr, under the
// program's name (diag.h).
#pragma once

// Prints "<program>: usage: <program> <arguments>". Returns 2, the exit code for a bad command
// line.
int report_usage(const char* arguments);

// Prints "<program>: cannot <what> <file>: <reason>", the reason taken from the name itself when
// it is the problem (name_problem.h), else from GetLastError().
// Returns 1, the exit code for a file the tool could not use.
int report_file_failure(const char* what, const char* file);

// Prints "<program>: cannot write key "<key>" of section "<section>" to <file>: <reason>", the
// reason taken from GetLastError(). Returns 1, as report_file_failure does.
int report_entry_failure(const char* section, const char* key, const char* file);

// After a read of file: when it failed for another reason than the file's absence, prints
// "<program>: cannot read <file>: <reason>", the reason taken from GetLastError(), and returns
// true. A missing file (or a successful read) prints nothing and returns false.
bool report_unreadable(const char* file);
