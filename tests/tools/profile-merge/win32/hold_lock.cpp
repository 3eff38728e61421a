// hold-lock PATH SECONDS: holds the lock a writer of PATH takes (sk/base/replace_file.h) for
// SECONDS, saying "locked" on stdout once it has it; the lock-wait tests' other writer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "sk/base/replace_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    sk::FileReplacement replacement;
    if (const std::error_code error = replacement.lock(argv[1])) {
        std::fprintf(stderr, "hold-lock: %s: error %d\n", argv[1], error.value());
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    return 0;
}
