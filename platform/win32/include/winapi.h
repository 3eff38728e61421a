// On Windows the programs use the system's own operations, declared by the system's header.
#pragma once

#include <windows.h>

// A system error value newer than mingw-w64's headers, named by the shared last-error texts.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
