// The GTK frontend's decisions that need no display: the helper's reply, the icon names, the
// dialog's direction, how its body breaks lines and what becomes of GLib's messages.
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "direction.h"
#include "glib_log.h"
#include "messagebox_gtk.h"
#include "messagebox_gtk_helper.h"
#include "winapi.h"
#include "wrap.h"

namespace sk {
namespace {

TEST(GtkReply, Decoded) {
    mbox::Request yes_no;
    yes_no.buttons = mbox::Buttons::yes_no;
    // Left at its defaults, which the expectations treat as a box with an OK button only.
    mbox::Request ok;
    // The wait-status form of "exited with code 1": the exit code sits in bits 8 to 15. A bare
    // SIGSEGV status instead means "killed by that signal".
    const int exited_1 = 1 << 8;
    struct Case {
        const char* reply;
        int status;
        const mbox::Request* request;
        mbox::Answer answer;
        const char* why;
    };
    // A reply of "S" followed by a digit is an answer: for Yes/No, 1 is IDYES and 0 is IDNO; for
    // OK, either digit is IDOK. "S" on its own gives 0 with no reason. "U" carries its reason
    // text. An empty reply builds the reason from the status, naming the exit code or the signal
    // and its description.
    const Case cases[] = {
        {"S1", 0, &yes_no, IDYES, ""},
        {"S0", 0, &yes_no, IDNO, ""},
        {"S1", 0, &ok, IDOK, ""},
        {"S0", 0, &ok, IDOK, ""},
        {"S", exited_1, &yes_no, 0, ""}, // died with its display: no answer
        {"Ucannot open the display (DISPLAY=:5)", 0, &yes_no, std::nullopt,
         "cannot open the display (DISPLAY=:5)"},
        {"", exited_1, &yes_no, std::nullopt,
         "the dialog program ended before its window was shown (exit code 1)"},
        {"", SIGSEGV, &yes_no, std::nullopt,
         "the dialog program ended before its window was shown (signal 11 (Segmentation "
         "fault))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string why;
        EXPECT_EQ(mbox::decode_gtk_reply(c.reply, c.status, *c.request, why), c.answer);
        EXPECT_EQ(why, c.why);
    }
}

TEST(GtkReply, IconNames) {
    // Icon::none maps to an empty name, meaning no icon is shown.
    EXPECT_EQ(mbox::gtk_icon_name(mbox::Icon::none), "");
    EXPECT_EQ(mbox::gtk_icon_name(mbox::Icon::question), "dialog-question");
    EXPECT_EQ(mbox::gtk_icon_name(mbox::Icon::information), "dialog-information");
    EXPECT_EQ(mbox::gtk_icon_name(mbox::Icon::warning), "dialog-warning");
    EXPECT_EQ(mbox::gtk_icon_name(mbox::Icon::error), "dialog-error");
}

TEST(GtkDirection, FollowsTheLanguageOfMessages) {
    struct Case {
        gtk::MessageLocale env;
        const char* language;
        bool rtl;
    };
    // The fields are read by position. The last field is used when the second and third are unset.
    // A non-empty second field overrides the third and fourth, and an empty one counts as unset.
    // The colon-separated first field wins, skipping empty entries and taking the first remaining
    // one, unless the effective locale is C, POSIX or missing; C.UTF-8 does not count as C.
    // Right-to-left goes by language code, so "hr" is not "he". A @latin or @devanagari modifier
    // gives left-to-right, while @euro changes nothing.
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, "he_IL.UTF-8"}, "he_IL.UTF-8", true},
        {{nullptr, nullptr, nullptr, "ar_EG.UTF-8"}, "ar_EG.UTF-8", true},
        {{nullptr, nullptr, nullptr, "fa_IR"}, "fa_IR", true},
        {{nullptr, nullptr, nullptr, "de_DE.UTF-8"}, "de_DE.UTF-8", false},
        {{nullptr, nullptr, nullptr, "hr_HR.UTF-8"}, "hr_HR.UTF-8", false}, // not "he"
        {{nullptr, "he_IL.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"}, "he_IL.UTF-8", true},
        {{nullptr, "", "ar_SA.UTF-8", "de_DE.UTF-8"}, "ar_SA.UTF-8", true}, // empty is unset
        {{"he:de", nullptr, nullptr, "de_DE.UTF-8"}, "he", true},
        {{":ar:de", nullptr, nullptr, "en_US.UTF-8"}, "ar", true},
        {{"de:he", nullptr, nullptr, "he_IL.UTF-8"}, "de", false},
        {{"he", nullptr, nullptr, "C"}, "", false}, // LANGUAGE is ignored in the C locale
        {{"he", "POSIX", nullptr, "de_DE.UTF-8"}, "", false},
        {{"he", nullptr, nullptr, "C.UTF-8"}, "he", true}, // not C: gettext reads LANGUAGE
        {{"he", nullptr, nullptr, nullptr}, "", false},
        {{nullptr, nullptr, nullptr, "uz_UZ@latin"}, "uz_UZ@latin", false},
        {{nullptr, nullptr, nullptr, "sd_IN@devanagari"}, "sd_IN@devanagari", false},
        {{nullptr, nullptr, nullptr, "ur_PK@euro"}, "ur_PK@euro", true},
        {{nullptr, nullptr, nullptr, "ks_IN@latin"}, "ks_IN@latin", false},
    };
    for (const Case& c : cases) {
        const std::string language = gtk::message_language(c.env);
        SCOPED_TRACE(c.language);
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(gtk::right_to_left(language), c.rtl);
    }
}

// The budget in the worked numbers: 28 characters at 2.5 columns each is 70, which fits, but 29 is
// 72.5, which does not. 23 dashes at 3 columns each is 69, but 24 is 72.
TEST(GtkWrap, WordsFitLinesOnlyWhenNoWordCanOverflow) {
    // A line of 70 average characters: words of up to 28 characters below U+0800 (two and a
    // half each at the widest), 23 of U+2000 to U+20FF (three each); anything else may not fit.
    const std::string a28(28, 'a');
    const std::string dash = "\u2014";
    std::string dashes23;
    for (int i = 0; i < 23; ++i) {
        dashes23 += dash;
    }
    struct Case {
        std::string text;
        bool fit;
    };
    const Case cases[] = {
        {"", true},
        {"Setup has found an earlier version of Tulex on this computer.", true},
        {a28, true},
        {a28 + "a", false},
        {a28 + " " + a28 + "\t" + a28 + "\n" + a28 + "\r" + a28, true}, // blanks end words
        {a28.substr(14) + "\u00a0" + a28.substr(14), false},            // no break at NBSP
        {"\u201cquoted\u201d \u2013 caf\u00e9 \u20ac5 \u0428\u0449 \u05e9\u05dc", true},
        {dashes23, true},
        {dashes23 + dash, false},
        {"\u4e2d\u6587", false},     // wide East Asian characters
        {"ok \U0001f600 ok", false}, // beyond the Basic Multilingual Plane
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gtk::words_fit_lines(c.text, 70), c.fit);
    }
}

TEST(GtkMessages, OneLineOrNone) {
    using gtk::Severity;
    struct Case {
        const char* domain;
        Severity severity;
        const char* message;
        const char* line;
    };
    // The known locale warning is replaced by an explanation that names the environment string
    // passed in. Other warnings become one line starting "dialog: ", with whitespace runs
    // collapsed and trimmed. The accessibility-bus warning, notes and debug messages produce an
    // empty string.
    const Case cases[] = {
        {"Gtk", Severity::warning,
         "Locale not supported by C library.\n\tUsing the fallback 'C' "
         "locale.",
         "the locale the environment asks for (LANG=xx) is not installed here: the "
         "dialog's own words stay in English"},
        {"Gtk", Severity::warning, "first line\n\n\tsecond  line\n",
         "dialog: first line second line"},
        {"GLib-GObject", Severity::warning, "  leading blanks", "dialog: leading blanks"},
        {"dbind", Severity::warning, "Couldn't connect to accessibility bus: Failed to connect",
         ""},
        {"Gtk", Severity::note, "Failed to load module \"canberra-gtk-module\"", ""},
        {"Gdk", Severity::debug, "anything", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(gtk::glib_line(c.domain, c.severity, c.message, "LANG=xx"), c.line);
    }
}

} // namespace
} // namespace sk
