// Test tool: makes one shutdown request with the flags given in hex and prints
// "result=<BOOL> error=<last error>". It refuses to run unless DBUS_SYSTEM_BUS_ADDRESS names a bus,
// so that a test run by mistake outside its fixture cannot reach the real system's logind.
#include <cstdio>
#include <cstdlib>

#include "winapi.h"

int main(int argc, char** argv) {
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (argc != 2 || bus == nullptr || *bus == '\0') {
        std::fprintf(stderr, "usage: DBUS_SYSTEM_BUS_ADDRESS=<private bus> %s <flags in hex>\n",
                     argv[0]);
        return 2;
    }
    auto flags = static_cast<UINT>(std::strtoul(argv[1], nullptr, 16));
    SetLastError(ERROR_SUCCESS);
    BOOL result = ExitWindowsEx(flags, 0);
    std::printf("result=%d error=%u\n", result, GetLastError());
    return 0;
}
