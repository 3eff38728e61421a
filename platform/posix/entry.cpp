// Process entry on POSIX: forms the argument text from the argument list (joined with
// single spaces, as a command line would carry it) and hands WinMain's result to the exit.
#include <string>

#include "sk/base/standard_fds.h"
#include "winapi.h"

int main(int argc, char** argv) {
    // Started with a standard descriptor closed, the program goes on: messages then go nowhere.
    sk::hold_standard_fds();
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return WinMain(nullptr, nullptr, text.data(), 1);
}
