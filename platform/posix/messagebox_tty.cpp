// The terminal message box: caption, body and prompt on /dev/tty, the answer read from there.
// stdin and stdout are never used: the caller may have redirected or captured them.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "kit_words.h"
#include "messagebox_signals.h"
#include "messagebox_tty.h"
#include "prompt_timeout.h"
#include "sk/base/ascii.h"
#include "sk/base/displaytext.h"
#include "sk/base/write_all.h"

namespace sk::mbox {

namespace {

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

// How reading a typed line ended.
enum class Typed { line, none, late };

// Reads one line from the terminal into line (line feed dropped). none when no line will come:
// end of input, one of the caught signals, the terminal hung up or failed; late when `deadline`
// (null: none) passed first.
Typed read_line(int fd, const InterruptCatcher& catcher,
                const std::chrono::steady_clock::time_point* deadline, std::string& line) {
    line.clear();
    for (;;) {
        char buf[256];
        std::size_t n = 0;
        switch (catcher.read_some(fd, buf, sizeof buf, deadline, n)) {
        case InterruptCatcher::Got::data:
            break;
        case InterruptCatcher::Got::end:
            // a last line without its line feed still counts
            return line.empty() ? Typed::none : Typed::line;
        case InterruptCatcher::Got::late:
            return Typed::late;
        default:
            return Typed::none;
        }
        std::string_view got(buf, n);
        if (std::size_t nl = got.find('\n'); nl != std::string_view::npos) {
            line.append(got.substr(0, nl));
            return Typed::line;
        }
        line.append(got);
    }
}

// The terminal's width in columns, kDefaultColumns when it does not say.
std::size_t terminal_columns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return kDefaultColumns;
    }
    return size.ws_col;
}

// Opens the controlling terminal; -1 with why set when there is none.
int open_tty(std::string& why) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("no terminal: /dev/tty: ") + std::strerror(errno);
    }
    return fd;
}

// The first question: the box's text and, when it closes itself, when.
std::string first_question(int fd, const Request& request, text::Charset charset) {
    std::string question = tty_layout(request, charset, terminal_columns(fd));
    if (const std::string note = tty_timeout_note(request.buttons, prompt_timeout_seconds());
        !note.empty()) {
        question += text::display_text(note, charset) + "\n";
    }
    return question;
}

int ask(int fd, const Request& request, const InterruptCatcher& catcher) {
    const text::Charset charset = text::output_charset();
    using clock = std::chrono::steady_clock;
    const unsigned seconds = prompt_timeout_seconds();
    const clock::time_point deadline = clock::now() + std::chrono::seconds(seconds);
    std::string line;
    for (bool again = false;; again = true) {
        std::string question = again ? "" : first_question(fd, request, charset);
        question += text::display_text(tty_prompt(request.buttons, again), charset) + " ";
        // Only a line typed after the question counts: whatever was typed before it (an Enter
        // meant for an earlier prompt, the rest of an unclear reply) is dropped unread.
        if (tcflush(fd, TCIFLUSH) != 0 || write_all(fd, question)) {
            return 0;
        }
        const Typed typed = read_line(fd, catcher, seconds != 0 ? &deadline : nullptr, line);
        if (typed != Typed::line) {
            write_all(fd, "\n"); // keep whatever comes next off the prompt line
            return typed == Typed::late ? kTimedOut : dismissed_answer(request);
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
    if (const std::optional<bool> yes = words::locale_reply(line)) {
        return *yes ? Reply::yes : Reply::no;
    }
    return Reply::unclear;
}

namespace {

// wrap_text for one line with no line break in it.
void wrap_line(std::string_view line, std::size_t columns, std::string& out) {
    std::size_t used = 0;
    bool line_start = true; // nothing of this output line written yet
    while (!line.empty()) {
        const std::size_t word_at = std::min(line.find_first_not_of(' '), line.size());
        const std::string_view gap = line.substr(0, word_at);
        line.remove_prefix(word_at);
        const std::string_view word = line.substr(0, std::min(line.find(' '), line.size()));
        line.remove_prefix(word.size());
        const std::size_t width = text::display_columns(word);
        if (line_start || word.empty() || used + gap.size() + width <= columns) {
            // the first word with the indentation before it, a word that fits, or the spaces
            // that end the line
            out.append(gap).append(word);
            used += gap.size() + width;
        } else {
            out.append("\n").append(word);
            used = width;
        }
        line_start = false;
    }
}

} // namespace

std::string wrap_text(std::string_view text, std::size_t columns) {
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        wrap_line(text.substr(start, end == std::string_view::npos ? end : end - start), columns,
                  out);
        if (end == std::string_view::npos) {
            return out;
        }
        out += '\n';
        start = end + 1;
    }
}

std::string tty_layout(const Request& request, text::Charset charset, std::size_t columns) {
    std::string out = "\n";
    if (!request.caption.empty()) {
        std::string caption = text::display_text(request.caption, charset);
        std::replace(caption.begin(), caption.end(), '\n', ' ');
        caption = wrap_text(caption, columns);
        // As wide as the caption shows (display columns, not bytes or characters), at most the
        // terminal's width.
        std::size_t widest = 0;
        for (std::string_view rest = caption; !rest.empty();) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            widest = std::max(widest, text::display_columns(rest.substr(0, end)));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        out += caption + "\n";
        out += std::string(std::min(widest, columns), '=') + "\n\n";
    }
    out += wrap_text(text::display_text(request.text, charset), columns);
    out += "\n\n";
    return out;
}

std::string tty_prompt(Buttons buttons, bool again) {
    if (buttons == Buttons::ok) {
        return words::tr("Press Enter to continue.");
    }
    return again ? words::tr("Please answer yes or no [Y/n]") : words::tr("Yes or no? [Y/n]");
}

std::string tty_timeout_note(Buttons buttons, unsigned seconds) {
    if (seconds == 0) {
        return {};
    }
    return buttons == Buttons::ok
               ? words::tr_number("This closes by itself after %u s.",
                                  "This closes by itself after %u s.", seconds)
               : words::tr_number("Without an answer within %u s, this counts as No.",
                                  "Without an answer within %u s, this counts as No.", seconds);
}

bool tty_present(std::string& why) {
    int fd = open_tty(why);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

Answer tty_show(const Request& request, std::string& why) {
    int fd = open_tty(why);
    if (fd < 0) {
        return std::nullopt;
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
