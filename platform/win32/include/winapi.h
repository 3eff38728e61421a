// On Windows the programs use the system's own operations.
#pragma once

#include <windows.h>
