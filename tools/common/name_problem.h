// What is wrong with a file name itself, before any reason the system gives for it: on Windows a
// device name (NUL, CON, COM1, aux.ini, ...) or a character no file name may hold, which the
// system reports only as a bare code or a reason that blames something else.
#pragma once

#include <string>

// The reason in words, "" when the name is not the problem (always on POSIX, where every name
// but the empty one may name a file).
std::string name_problem(const char* file);
