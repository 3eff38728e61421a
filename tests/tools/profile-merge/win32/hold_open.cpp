// hold-open PATH SECONDS SHARING: holds PATH open for SECONDS as another program would (an editor,
// a virus scanner), sharing it for nothing ("none") or for reading only ("read"); says "open" on
// stdout once it holds it. The other process of the in-use tests.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const DWORD share = std::strcmp(argv[3], "read") == 0 ? FILE_SHARE_READ : 0;
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold-open: %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    CloseHandle(file);
    return 0;
}
