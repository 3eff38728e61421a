// Process entry on Windows. The runtime calls main(), which WinMain-based programs normally get
// from mingw-w64's own start-up; that one forms lpCmdLine by rules of its own (for
// `"merge.exe"SRC DST` it swallows SRC), so ours forms the argument text from GetCommandLineA()
// by the start-up's rules instead (cmdline.h) and hands WinMain's result to the exit.
#include <string>

#include "cmdline.h"
#include "winapi.h"

namespace {

bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

int ShowCommand() {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    return (info.dwFlags & STARTF_USESHOWWINDOW) != 0 ? info.wShowWindow : SW_SHOWDEFAULT;
}

} // namespace

int main() {
    // A copy: the tools split the argument text in place.
    std::string commandLine = GetCommandLineA();
    char* arguments = ArgumentText(commandLine.data(), IsLeadByte);
    return WinMain(GetModuleHandleA(nullptr), nullptr, arguments, ShowCommand());
}
