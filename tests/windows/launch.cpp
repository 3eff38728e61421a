// launch: starts a program with an exact raw command line, which `wine prog args` cannot give
// (it rebuilds the line from an argument list). The program's full path is taken from
// SK_LAUNCH_PROGRAM and the raw line from SK_LAUNCH_LINE; the child's GetCommandLineA() is then
// exactly that line. Waits for the child and ends with its exit code (125 when it cannot start).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string environment(const char* name) {
    char value[32768];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

} // namespace

int main() {
    const std::string program = environment("SK_LAUNCH_PROGRAM");
    std::string line = environment("SK_LAUNCH_LINE");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (program.empty() || !CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                           nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "launch: cannot start %s (error %lu)\n", program.c_str(),
                     GetLastError());
        return 125;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(child.hProcess, &code);
    return static_cast<int>(code);
}
