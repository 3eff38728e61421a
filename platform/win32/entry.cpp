// Process entry on Windows. The runtime calls main(), which WinMain-based programs normally get
// from mingw-w64's own start-up; that one forms lpCmdLine by rules of its own (for
// `"merge.exe"SRC DST` it swallows SRC), so ours forms the argument text from GetCommandLineA()
// by the start-up's rules instead (cmdline.h) and hands WinMain's result to the exit.
#include <string>

#include "cmdline.h"
#include "winapi.h"

namespace {

bool is_lead_byte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

int show_command() {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    return (info.dwFlags & STARTF_USESHOWWINDOW) != 0 ? info.wShowWindow : SW_SHOWDEFAULT;
}

} // namespace

int main() {
    // A copy: the tools split the argument text in place.
    std::string command_line = GetCommandLineA();
    char* arguments = argument_text(command_line.data(), is_lead_byte);
    return WinMain(GetModuleHandleA(nullptr), nullptr, arguments, show_command());
}
