// short-name PATH: prints the short (8.3) form of an existing path, as the system gives it.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    char out[MAX_PATH];
    const DWORD n = argc == 2 ? GetShortPathNameA(argv[1], out, sizeof out) : 0;
    if (n == 0 || n >= sizeof out) {
        std::fprintf(stderr, "short-name: no short name (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("%s\n", out);
    return 0;
}
