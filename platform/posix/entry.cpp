// Process entry on POSIX: forms the argument text from the argument list (joined with
// single spaces, as a command line would carry it) and hands WinMain's result to the exit.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "winapi.h"

namespace {

// A caller may start us with standard descriptors closed. Then the next file or pipe we open
// would take that number, and a message meant for stderr would land in it: hold them on
// /dev/null instead.
void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != -1 && opened != fd) {
                ::close(opened); // fd was taken meanwhile; nothing more to do
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    HoldStandardDescriptors();
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return WinMain(nullptr, nullptr, text.data(), 1);
}
