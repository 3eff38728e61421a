// The terminal message box: caption, body and prompt on /dev/tty, the answer read from there.
// stdin and stdout are never used: the caller may have redirected or captured them.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "messagebox_signals.h"
#include "messagebox_tty.h"
#include "sk/base/ascii.h"
#include "sk/base/displaytext.h"
#include "sk/base/write_all.h"

namespace sk::mbox {

namespace {

constexpr std::size_t kRuleMax = 72;

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The terminal as we need it for a line prompt: lines edited by the terminal and echoed,
// Ctrl-C raising SIGINT, output line feeds turned into CR LF. Whatever we change is put back.
class TerminalModes {
  public:
    explicit TerminalModes(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) {
            return;
        }
        termios wanted = saved_;
        wanted.c_lflag |= ICANON | ECHO | ISIG;
        wanted.c_iflag |= ICRNL;
        wanted.c_oflag |= OPOST | ONLCR;
        bool same = wanted.c_lflag == saved_.c_lflag && wanted.c_iflag == saved_.c_iflag &&
                    wanted.c_oflag == saved_.c_oflag;
        if (!same && tcsetattr(fd_, TCSADRAIN, &wanted) == 0) {
            changed_ = true;
        }
    }
    ~TerminalModes() {
        if (changed_) {
            tcsetattr(fd_, TCSADRAIN, &saved_);
        }
    }
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

  private:
    int fd_;
    termios saved_{};
    bool changed_ = false;
};

// Reads one line from the terminal into *line (line feed dropped). Returns false when no line
// will come: end of input, one of the caught signals, the terminal hung up or failed.
bool read_line(int fd, const InterruptCatcher& catcher, std::string* line) {
    line->clear();
    for (;;) {
        char buf[256];
        std::size_t n = 0;
        switch (catcher.read_some(fd, buf, sizeof buf, nullptr, &n)) {
        case InterruptCatcher::Got::data:
            break;
        case InterruptCatcher::Got::end:
            return !line->empty(); // a last line without its line feed still counts
        default:
            return false;
        }
        std::string_view got(buf, n);
        if (std::size_t nl = got.find('\n'); nl != std::string_view::npos) {
            line->append(got.substr(0, nl));
            return true;
        }
        line->append(got);
    }
}

// Opens the controlling terminal; -1 with *why set when there is none.
int open_tty(std::string* why) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("no terminal: /dev/tty: ") + std::strerror(errno);
    }
    return fd;
}

int ask(int fd, const Request& request, const InterruptCatcher& catcher) {
    const text::Charset charset = text::output_charset();
    std::string line;
    for (bool again = false;; again = true) {
        std::string question = again ? "" : tty_layout(request, charset);
        question += tty_prompt(request.buttons, again);
        // Only a line typed after the question counts: whatever was typed before it (an Enter
        // meant for an earlier prompt, the rest of an unclear reply) is dropped unread.
        if (tcflush(fd, TCIFLUSH) != 0 || write_all(fd, question) != 0) {
            return 0;
        }
        if (!read_line(fd, catcher, &line)) {
            write_all(fd, "\n"); // keep whatever comes next off the prompt line
            return dismissed_answer(request);
        }
        if (request.buttons == Buttons::ok) {
            return IDOK;
        }
        switch (parse_reply(line)) {
        case Reply::yes:
            return IDYES;
        case Reply::no:
            return IDNO;
        case Reply::unclear:
            break;
        }
    }
}

} // namespace

Reply parse_reply(std::string_view line) {
    line = trim(line);
    if (line.empty() || ascii::equal_ignoring_case(line, "y") ||
        ascii::equal_ignoring_case(line, "yes")) {
        return Reply::yes;
    }
    if (ascii::equal_ignoring_case(line, "n") || ascii::equal_ignoring_case(line, "no")) {
        return Reply::no;
    }
    return Reply::unclear;
}

std::string tty_layout(const Request& request, text::Charset charset) {
    std::string out = "\n";
    if (!request.caption.empty()) {
        std::string caption = text::display_text(request.caption, charset);
        std::replace(caption.begin(), caption.end(), '\n', ' ');
        // As wide as the caption shows: one '=' per character, not per byte.
        auto shown = std::ranges::count_if(
            caption, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; });
        out += caption + "\n";
        out += std::string(std::min(static_cast<std::size_t>(shown), kRuleMax), '=') + "\n\n";
    }
    out += text::display_text(request.text, charset);
    out += "\n\n";
    return out;
}

const char* tty_prompt(Buttons buttons, bool again) {
    if (buttons == Buttons::ok) {
        return "Press Enter to continue. ";
    }
    return again ? "Please answer yes or no [Y/n] " : "Yes or no? [Y/n] ";
}

bool tty_present(std::string* why) {
    int fd = open_tty(why);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

int tty_show(const Request& request, std::string* why) {
    int fd = open_tty(why);
    if (fd < 0) {
        return kUnavailable;
    }
    int answer;
    {
        // The catcher outlives the modes: no signal can end the process between a change of
        // the modes and their restoring.
        InterruptCatcher catcher;
        TerminalModes modes(fd);
        answer = ask(fd, request, catcher);
    }
    close(fd);
    return answer;
}

} // namespace sk::mbox
