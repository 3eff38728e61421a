// The message box's decisions that need no display or terminal: decoding the call, choosing
// and falling back between frontends, and the terminal prompt's text and replies.
#include <array>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_words.h"
#include "messagebox_frontend.h"
#include "messagebox_signals.h"
#include "messagebox_tty.h"
#include "sk/base/displaytext.h"
#include "unattended.h"
#include "winapi.h"

namespace sk::mbox {
namespace {

TEST(MessageBoxDecode, StylesAndNullArguments) {
    struct Case {
        UINT style;
        bool ok;
        Buttons buttons;
        Icon icon;
    };
    // The lowest four bits choose the buttons: 0 is OK, 4 is Yes/No, and any other value fails.
    // The next four bits choose the icon: 0x10 is error, 0x20 question, 0x30 warning, 0x40
    // information, and an unknown value means none. Higher bits are ignored, so 0x41044 has button
    // value 4 and icon value 0x40.
    const Case cases[] = {
        {0x00, true, Buttons::ok, Icon::none},
        {0x40, true, Buttons::ok, Icon::information},
        {0x44, true, Buttons::yes_no, Icon::information},
        {0x24, true, Buttons::yes_no, Icon::question},
        {0x10, true, Buttons::ok, Icon::error},
        {0x34, true, Buttons::yes_no, Icon::warning},
        {0x344, true, Buttons::yes_no, Icon::information},   // default-button bits ignored
        {0x41044, true, Buttons::yes_no, Icon::information}, // modality/other flags ignored
        {0x74, true, Buttons::yes_no, Icon::none},           // unknown icon value: none
        {0x01, false, {}, {}},                               // OK/Cancel: not offered
        {0x43, false, {}, {}},                               // Yes/No/Cancel
        {0x0F, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Request r;
        // A fatal assert, because when decoding fails the fields of r mean nothing and must not be
        // compared.
        ASSERT_EQ(decode_request("body", "title", c.style, r), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.buttons, c.buttons);
            EXPECT_EQ(r.icon, c.icon);
            EXPECT_EQ(r.text, "body");
            EXPECT_EQ(r.caption, "title");
        }
    }
    Request r;
    // Null text and caption are accepted and become empty strings.
    ASSERT_TRUE(decode_request(nullptr, nullptr, 0x44, r));
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.caption, "");
}

TEST(MessageBoxDecode, UnsupportedButtonsFailWithoutShowing) {
    // Reaches no frontend: even a forced terminal is never opened.
    setenv("SETUPKIT_FRONTEND", "tty", 1);
    testing::internal::CaptureStderr();
    // The unsupported style makes MessageBoxA return 0, and stderr names the style in hex.
    EXPECT_EQ(MessageBoxA(nullptr, "body", "title", 0x43), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("style 0x43"), std::string::npos);
    // Cleared so that later tests in this process choose a frontend automatically again.
    unsetenv("SETUPKIT_FRONTEND");
}

// Fake frontends: each one's presence and answer are set per case; calls are logged.
struct FakeState {
    // What the fake's presence check reports. When it is false, the check also sets why to
    // "absent".
    bool present = false;
    // Returned as it is by the fake show. An empty answer also sets a reason, as a frontend that
    // broke would.
    Answer answer;
};
// The index matches the template argument and the row in kFakes: 0 is gtk, 1 is tty and 2 is none.
std::array<FakeState, 3> g_fake;
std::vector<std::string> g_calls;

template <int I> bool fake_present(std::string& why) {
    if (!g_fake[I].present) {
        why = "absent";
    }
    return g_fake[I].present;
}
template <int I> Answer fake_show(const Request&, std::string& why) {
    g_calls.push_back(std::to_string(I));
    if (!g_fake[I].answer) {
        why = "broke " + std::to_string(I);
    }
    return g_fake[I].answer;
}

// Each row holds a name, a presence check and a show function. The automatic choice walks the rows
// in this order.
constexpr Frontend kFakes[] = {
    {"gtk", fake_present<0>, fake_show<0>},
    {"tty", fake_present<1>, fake_show<1>},
    {"none", fake_present<2>, fake_show<2>},
};

TEST(MessageBoxChoice, FallsBackInOrderAndHonoursForcing) {
    constexpr std::nullopt_t U = std::nullopt;
    struct Case {
        const char* name;
        const char* forced;
        FakeState gtk, tty;
        int answer;
        std::vector<std::string> calls; // frontends whose show ran, in order
        const char* note;               // expected on stderr ("" = nothing)
    };
    // With automatic choice, the first present frontend is shown. An empty answer is reported and
    // the next frontend is tried. An answer of 0 is final and nothing is retried. A forced
    // frontend is the only one tried, with no fallback; its reason is reported and the result is
    // 0. An unknown name is reported and automatic choice follows.
    const Case cases[] = {
        {"display shows", nullptr, {true, IDYES}, {true, IDNO}, IDYES, {"0"}, ""},
        {"no display: terminal", nullptr, {false, U}, {true, IDNO}, IDNO, {"1"}, ""},
        {"empty forced is automatic", "", {false, U}, {true, IDOK}, IDOK, {"1"}, ""},
        {"display broken: terminal",
         nullptr,
         {true, U},
         {true, IDYES},
         IDYES,
         {"0", "1"},
         "gtk message box: broke 0; trying the next frontend"},
        {"box died with its display: no retry", nullptr, {true, 0}, {true, IDYES}, 0, {"0"}, ""},
        {"nothing: none", nullptr, {false, U}, {false, U}, 0, {"2"}, ""},
        {"forced terminal on a desktop", "tty", {true, IDYES}, {true, IDNO}, IDNO, {"1"}, ""},
        {"forced display missing: no fallback",
         "gtk",
         {false, U},
         {true, IDYES},
         0,
         {},
         "SETUPKIT_FRONTEND=gtk: cannot show the message box: absent"},
        {"forced display broken: no fallback",
         "gtk",
         {true, U},
         {true, IDYES},
         0,
         {"0"},
         "SETUPKIT_FRONTEND=gtk: cannot show the message box: broke 0"},
        {"forced none", "none", {true, IDYES}, {true, IDYES}, 0, {"2"}, ""},
        {"unknown name: reported, then automatic",
         "kde",
         {false, U},
         {true, IDNO},
         IDNO,
         {"1"},
         "SETUPKIT_FRONTEND=kde is not one of gtk, tty, none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The none fake is always present and answers 0, so the automatic walk always ends there.
        g_fake = {c.gtk, c.tty, FakeState{true, 0}};
        g_calls.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(show(Request{}, c.forced, kFakes), c.answer);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_calls, c.calls);
        // When a note is expected, only containment is checked, because stderr may carry more text
        // around it.
        if (*c.note == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.note), std::string::npos) << err;
        }
    }
}

TEST(MessageBoxChoice, TimedOutBoxIsSaidAndDismissed) {
    // Whichever frontend ran out of time, forced or chosen, the caller gets the dismissed answer
    // and stderr says why.
    Request request;
    request.caption = "Setup";
    for (Buttons buttons : {Buttons::yes_no, Buttons::ok}) {
        request.buttons = buttons;
        for (const char* forced : {static_cast<const char*>(nullptr), "tty"}) {
            // gtk is absent, so automatic choice reaches the tty fake just as the forced "tty" run
            // does. Both routes must then turn kTimedOut into IDNO for Yes/No or IDOK for OK.
            g_fake = {FakeState{false, std::nullopt}, FakeState{true, kTimedOut}, FakeState{}};
            testing::internal::CaptureStderr();
            EXPECT_EQ(show(request, forced, kFakes), buttons == Buttons::ok ? IDOK : IDNO);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("\"Setup\": closed unanswered after 0 seconds (SETUPKIT_TIMEOUT), "
                               "taken as " +
                               std::string(buttons == Buttons::ok ? "OK" : "No")),
                      std::string::npos)
                << err;
        }
    }
}

TEST(MessageBoxUnattended, AnswersWithoutShowingAndSaysSo) {
    // A forced GTK frontend with no display would complain on stderr if it were tried.
    setenv("SETUPKIT_FRONTEND", "gtk", 1);
    // No display is left, so the forced GTK frontend would fail with a message on stderr, and the
    // exact comparisons below would catch that.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Fixes the locale, so the exact expected words and the '?' replacements do not depend on the
    // machine running the test.
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string me = std::string(program_invocation_short_name) + ": \"Setup\": ";
    struct Case {
        const char* value;
        UINT style;
        int answer;
        std::string said;
    };
    // yes and no match without regard to case. An OK box answers OK to either. Any other value is
    // taken as the dismissed answer, No or OK, and is echoed with unsafe characters shown as '?'.
    const Case cases[] = {
        {"yes", 0x44, IDYES, "answered Yes without showing the box (SETUPKIT_ANSWER=yes)"},
        {"no", 0x44, IDNO, "answered No without showing the box (SETUPKIT_ANSWER=no)"},
        {"YES", 0x24, IDYES, "answered Yes without showing the box (SETUPKIT_ANSWER=YES)"},
        {"yes", 0x40, IDOK, "answered OK without showing the box (SETUPKIT_ANSWER=yes)"},
        {"no", 0x40, IDOK, "answered OK without showing the box (SETUPKIT_ANSWER=no)"},
        {"y", 0x44, IDNO, "not shown and taken as No: SETUPKIT_ANSWER=y is neither yes nor no"},
        {"maybe", 0x40, IDOK,
         "not shown and taken as OK: SETUPKIT_ANSWER=maybe is neither yes nor no"},
        {"yes\u202e", 0x44, IDNO,
         "not shown and taken as No: SETUPKIT_ANSWER=yes? is neither yes nor no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.style));
        setenv("SETUPKIT_ANSWER", c.value, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "body", "Setup", c.style), c.answer);
        // Compared whole: exactly one line on stderr and nothing else.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), me + c.said + "\n");
    }
    // Empty is as unset: the box is shown (here: the forced frontend's failure).
    setenv("SETUPKIT_ANSWER", "", 1);
    testing::internal::CaptureStderr();
    // The forced GTK frontend fails without a display, so MessageBoxA returns 0.
    EXPECT_EQ(MessageBoxA(nullptr, "body", "Setup", 0x44), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SETUPKIT_FRONTEND=gtk"),
              std::string::npos);
    unsetenv("SETUPKIT_ANSWER");
    unsetenv("SETUPKIT_FRONTEND");
    unsetenv("LC_ALL");
}

TEST(MessageBoxTerminal, Replies) {
    struct Case {
        const char* line;
        Reply reply;
    };
    // An empty or blank line means yes. y, yes, n and no match without regard to case, with
    // surrounding blanks and the carriage return trimmed. Anything else is unclear.
    const Case cases[] = {
        {"", Reply::yes},       {"  ", Reply::yes},     {"y", Reply::yes},
        {"YES", Reply::yes},    {" Yes\r", Reply::yes}, {"n", Reply::no},
        {"No", Reply::no},      {"\tno ", Reply::no},   {"nope", Reply::unclear},
        {"yn", Reply::unclear}, {"0", Reply::unclear},  {"ja", Reply::unclear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_reply(c.line), c.reply);
    }
}

TEST(MessageBoxTerminal, LayoutKeepsTextLiteralAndHarmless) {
    using text::Charset;
    struct Case {
        const char* caption;
        const char* text;
        Charset charset;
        const char* expected;
    };
    // The layout is a newline, then the caption, a rule of '=' as wide as the caption, a blank
    // line, the body and two newlines. An empty caption drops the caption and its rule. Control
    // bytes become '?', except tabs in the body. A line break in the caption becomes a space. With
    // Charset::ascii every non-ASCII character becomes '?'.
    const Case cases[] = {
        {"Setup", "one\n\n\ntwo\n", Charset::utf8, "\nSetup\n=====\n\none\n\n\ntwo\n\n\n"},
        {"", "no caption", Charset::utf8, "\nno caption\n\n"},
        {"", "", Charset::utf8, "\n\n\n"},
        {"<b>&amp;</b> 100%", "%s %n <i>x</i> & \\n", // markup and format characters as they are
         Charset::utf8, "\n<b>&amp;</b> 100%\n=================\n\n%s %n <i>x</i> & \\n\n\n"},
        {"a\x1b]2;x\x07z", "tab\there \x1b[2J\rX\x7f \xc2\x9b\x9b", Charset::utf8,
         "\na?]2;x?z\n========\n\ntab\there ?[2J?X? ?\xe2\x80\xba\n\n"},
        {"two\nlines", "b", Charset::utf8, "\ntwo lines\n=========\n\nb\n\n"},
        // The rule is as long as the caption shows, not as many bytes as it takes.
        {"caf\xe9", "caf\xc3\xa9", Charset::utf8, "\ncaf\xc3\xa9\n====\n\ncaf\xc3\xa9\n\n"},
        {"caf\xe9", "caf\xc3\xa9 \x9b", Charset::ascii, "\ncaf?\n====\n\ncaf? ?\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Request r;
        r.caption = c.caption;
        r.text = c.text;
        EXPECT_EQ(tty_layout(r, c.charset, kDefaultColumns), c.expected);
    }
}

TEST(MessageBoxTerminal, LayoutFitsTheTerminal) {
    using text::Charset;
    struct Case {
        const char* name;
        const char* caption;
        const char* text;
        std::size_t columns;
        const char* expected;
    };
    // In the first case, four wide characters take 8 columns, the space 1 and the accented e 1, so
    // the rule is 10. In the second, the widest wrapped line, "Install the", sets a rule of 11. In
    // the third, the rule stops at 10 even though the word is 20 wide.
    const Case cases[] = {
        {"rule in display columns: wide characters two, combining marks none",
         "\u5b89\u88c5\u7a0b\u5e8f e\u0301", "b", 80,
         "\n\u5b89\u88c5\u7a0b\u5e8f e\u0301\n==========\n\nb\n\n"},
        {"a caption wider than the terminal wraps; its rule is as wide as its widest line",
         "Install the Tulex product", "b", 12,
         "\nInstall the\nTulex\nproduct\n===========\n\nb\n\n"},
        {"one word wider than the terminal stays whole; the rule stops at the edge",
         "cccccccccccccccccccc", "", 10, "\ncccccccccccccccccccc\n==========\n\n\n\n"},
        {"body wraps at spaces, line breaks kept", "", "Continue the installation?\n\nYes", 16,
         "\nContinue the\ninstallation?\n\nYes\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request r;
        r.caption = c.caption;
        r.text = c.text;
        EXPECT_EQ(tty_layout(r, Charset::utf8, c.columns), c.expected);
    }
}

TEST(MessageBoxTerminal, WrapsAtWordsToTheWidth) {
    struct Case {
        const char* text;
        std::size_t columns;
        const char* expected;
    };
    // Lines break at the last space that fits, and the spaces at a break are dropped. "exactly
    // ten!" is 12 columns, past 11. A word longer than the width stands alone, whole. Each
    // two-character wide word is 4 columns, so two words plus a space make 9, but a third would
    // make 14.
    const Case cases[] = {
        {"Continue the installation ?", 40, "Continue the installation ?"}, // fits: as it is
        {"Do you want to continue the installation?", 40,
         "Do you want to continue the\ninstallation?"},
        {"exactly ten", 11, "exactly ten"}, // a line as wide as the terminal
        {"exactly ten!", 11, "exactly\nten!"},
        {"a   b", 3, "a\nb"},                                  // the spaces at a break go
        {"  indented text here", 10, "  indented\ntext here"}, // indentation stays
        {"x https://example.invalid/a/very/long/path y", 10,
         "x\nhttps://example.invalid/a/very/long/path\ny"},
        {"\u5b89\u88c5 \u5b89\u88c5 \u5b89\u88c5", 9,
         "\u5b89\u88c5 \u5b89\u88c5\n\u5b89\u88c5"},                           // 4 columns a word
        {"e\u0301e\u0301 e\u0301e\u0301", 5, "e\u0301e\u0301 e\u0301e\u0301"}, // marks take none
        {"one\n\ntwo three\n", 5, "one\n\ntwo\nthree\n"},
        {"trailing  ", 20, "trailing  "},
        {"", 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrap_text(c.text, c.columns), c.expected);
    }
}

TEST(MessageBoxTerminal, TimeoutNoteSaysWhenAndWhatCounts) {
    // A time-out of 0 means none, so no note is shown. A Yes/No box names No as what counts; an OK
    // box says it closes by itself.
    EXPECT_EQ(tty_timeout_note(Buttons::yes_no, 0), "");
    EXPECT_EQ(tty_timeout_note(Buttons::yes_no, 30),
              "Without an answer within 30 s, this counts as No.");
    EXPECT_EQ(tty_timeout_note(Buttons::ok, 5), "This closes by itself after 5 s.");
}

TEST(MessageBoxTerminal, LocaleAnswersCountOnlyAsAWholeAnswer) {
    // The German locale's expressions and words; a reply that merely begins like one is unclear.
    const char* yes = "^[+1jJyY]";
    const char* no = "^[-0nN]";
    struct Case {
        const char* reply;
        std::optional<bool> expected;
    };
    // From the cases, a reply counts when it is one character matching the expression, or the
    // locale's whole word ignoring case. "jawohl" and "jn" only begin like a yes, so they stay
    // unclear, as does an empty reply.
    const Case cases[] = {
        {"j", true},           {"J", true},         {"ja", true},       {"JA", true},
        {"+", true},           {"1", true},         {"n", false},       {"nein", false},
        {"Nein", false},       {"-", false},        {"0", false},       {"jawohl", std::nullopt},
        {"nee", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt}, {"jn", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(words::match_reply(c.reply, yes, no, "ja", "nein"), c.expected);
    }
    // Japanese: multibyte words, no stray prefix.
    const char* ja_yes = "^([+1yY\xef\xbd\x99\xef\xbc\xb9]|\xe3\x81\xaf\xe3\x81\x84)";
    EXPECT_EQ(words::match_reply("\xe3\x81\xaf\xe3\x81\x84", ja_yes, "^[-0nN]",
                                 "\xe3\x81\xaf\xe3\x81\x84", ""),
              true);
    EXPECT_EQ(words::match_reply("\xef\xbd\x99", ja_yes, "^[-0nN]", "", ""), true);
    // No expression (a locale that has none): nothing counts.
    EXPECT_EQ(words::match_reply("y", "", "", "", ""), std::nullopt);
}

TEST(MessageBoxNone, SaysOnceThatTheBoxIsNotShownWhetherForcedOrChosen) {
    // The real none frontend behind two absent ones: its message on stderr, once, with the
    // caption made harmless.
    g_fake = {FakeState{false, std::nullopt}, FakeState{false, std::nullopt}, FakeState{}};
    // The real none frontend replaces the fake in the third row. Both fakes are absent, so
    // automatic choice reaches it too.
    const Frontend table[] = {kFakes[0], kFakes[1], {"none", none_present, none_show}};
    Request request;
    request.caption = "Setup\x1b[2J";
    request.buttons = Buttons::yes_no;
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const char* forced : {static_cast<const char*>(nullptr), "none"}) {
        SCOPED_TRACE(forced != nullptr ? forced : "automatic");
        testing::internal::CaptureStderr();
        EXPECT_EQ(show(request, forced, table), 0);
        // Compared whole, so the message must appear exactly once. The escape byte in the caption
        // is printed as '?'.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(program_invocation_short_name) +
                      ": cannot show the message box \"Setup?[2J\" (no display and no "
                      "terminal, or SETUPKIT_FRONTEND=none)\n");
    }
    unsetenv("LC_ALL");
}

// volatile sig_atomic_t is the kind of object a signal handler may write.
volatile sig_atomic_t g_previous_ran = 0;
extern "C" void previous_handler(int) {
    g_previous_ran = 1;
}

// Sets the handler of `signo` for one test and puts the original back at its end.
class Handling {
  public:
    // Saves the current disposition in original_, then installs handler with no flags and an empty
    // mask.
    Handling(int signo, void (*handler)(int)) : signo_(signo) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signo_, &action, &original_);
    }
    // Puts the saved disposition back, so each test leaves signal handling as it found it.
    ~Handling() { sigaction(signo_, &original_, nullptr); }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

    // Passing a null new action only reads the current handler and changes nothing.
    static void (*current(int signo))(int) {
        struct sigaction now {};
        sigaction(signo, nullptr, &now);
        return now.sa_handler;
    }

  private:
    int signo_;
    struct sigaction original_ {};
};

TEST(MessageBoxInterrupts, HeldDuringTheWaitThenPutBack) {
    Handling previous(SIGTERM, previous_handler);
    sigset_t mask_before;
    sigprocmask(SIG_SETMASK, nullptr, &mask_before);
    {
        InterruptCatcher catcher;
        EXPECT_FALSE(catcher.caught());
        raise(SIGTERM); // held while blocked: seen, yet neither the process nor its handler ends
        // While the catcher exists, SIGTERM is blocked. The raised signal stays pending, and
        // caught() still reports it.
        EXPECT_TRUE(catcher.caught());
    }
    // The signal that came during the wait was the catcher's; the program's handling is back.
    EXPECT_EQ(g_previous_ran, 0);
    EXPECT_EQ(Handling::current(SIGTERM), previous_handler);
    sigset_t mask_after;
    sigprocmask(SIG_SETMASK, nullptr, &mask_after);
    // For each of these four signals, the catcher must leave the mask as it was before.
    for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(sigismember(&mask_after, signo), sigismember(&mask_before, signo)) << signo;
    }
    // With handling restored, a fresh SIGTERM now reaches the program's own handler.
    raise(SIGTERM);
    EXPECT_EQ(g_previous_ran, 1);
}

TEST(MessageBoxInterrupts, IgnoredSignalsStayIgnored) {
    // A job started with SIGINT ignored (in the background of a script, say) must not have
    // its box answered by a Ctrl-C meant for another.
    Handling ignored(SIGINT, SIG_IGN);
    InterruptCatcher catcher;
    // The catcher leaves an ignored signal ignored, so a raised SIGINT is dropped and not reported
    // as caught.
    EXPECT_EQ(Handling::current(SIGINT), SIG_IGN);
    raise(SIGINT);
    EXPECT_FALSE(catcher.caught());
}

} // namespace
} // namespace sk::mbox
