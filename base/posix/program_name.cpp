// The program's name on POSIX: the last part of argv[0], as the C library kept it.
#include <errno.h>

#include "sk/base/diag.h"

namespace sk {

const char* program_name() {
    return program_invocation_short_name;
}

} // namespace sk
