// What is wrong with a file name itself, before any reason the system gives for it: on Windows a
// device name (NUL, CON, COM1, aux.ini, ...), a character no file name may hold, or a directory,
// which the system reports only as a bare code or a reason that blames something else.
#pragma once

#include <string>

// The reason in words, "" when the name is not the problem (always on POSIX, where every name
// but the empty one may name a file).
std::string name_problem(const char* file);

// The name as a message shows it: on POSIX a drive-letter name is followed by the path it stands
// for, "c:\tuw\tulex.ini (/var/lib/setupkit/drives/c/tuw/tulex.ini)"; otherwise the name itself.
std::string shown_name(const char* file);

// For a drive-letter name that was not found: when SETUPKIT_DRIVES names no directory, the
// message that says so ("<root> (SETUPKIT_DRIVES): <reason>"); "" otherwise (always on Windows,
// where the drives are the system's).
std::string drive_root_problem(const char* file);
