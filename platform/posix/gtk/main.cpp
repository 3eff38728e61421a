// The GTK dialog helper: shows one message box for the program that started it and writes the
// answer to kReplyFd. Arguments and reply: messagebox_gtk_helper.h. Not meant to be run by
// hand; it is installed in the kit's private directory.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

#include "dialog.h"
#include "glib_log.h"
#include "messagebox_gtk_helper.h"
#include "sk/base/diag.h"
#include "sk/base/standard_fds.h"
#include "sk/base/write_all.h"

namespace {

namespace helper = sk::mbox::helper;

bool parse_number(const char* text, unsigned long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

std::string display_names() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return std::string("DISPLAY=") + (display ? display : "") +
           ", WAYLAND_DISPLAY=" + (wayland ? wayland : "");
}

void reply(std::string_view bytes) {
    sk::write_all(helper::kReplyFd, bytes); // a program that went away wants no answer
}

} // namespace

int main(int argc, char** argv) {
    // If the program goes away, so does its dialog; one that went before this line is caught
    // by its process id.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    unsigned long parent = 0;
    unsigned long timeout = 0;
    if (argc != helper::kArgc || !parse_number(argv[1], parent) ||
        !parse_number(argv[4], timeout) ||
        (std::strcmp(argv[2], helper::kYesNo) != 0 && std::strcmp(argv[2], helper::kOk) != 0)) {
        sk::report("the GTK dialog helper is started by the prompt programs, not by hand");
        return 2;
    }
    if (static_cast<unsigned long>(getppid()) != parent || !sk::hold_standard_fds()) {
        return 1;
    }
    sk::gtk::route_glib_messages();
    sk::gtk::Box box;
    box.yes_no = std::strcmp(argv[2], helper::kYesNo) == 0;
    box.icon = argv[3];
    box.timeout = static_cast<unsigned>(timeout);
    box.caption = argv[5];
    box.text = argv[6];
    switch (sk::gtk::run_dialog(box, [] { reply(std::string(1, helper::kShown)); })) {
    case sk::gtk::Outcome::no_display:
        reply(helper::kNoDisplay + ("cannot open the display (" + display_names() + ")"));
        break;
    case sk::gtk::Outcome::chosen:
        reply(std::string(1, helper::kChosen));
        break;
    case sk::gtk::Outcome::dismissed:
        reply(std::string(1, helper::kDismissed));
        break;
    case sk::gtk::Outcome::timed_out:
        reply(std::string(1, helper::kTimedOut));
        break;
    }
    return 0;
}
