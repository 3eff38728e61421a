// How outside text becomes display text: the same rules for the dialog, the terminal and every
// stderr line that quotes it.
#include <string>

#include <gtest/gtest.h>

#include "sk/base/displaytext.h"

namespace sk::text {
namespace {

TEST(DisplayText, ReadsUtf8ThenWindows1252AndHidesControls) {
    struct Case {
        const char* name;
        std::string in;
        std::string utf8;  // what a UTF-8 output gets
        std::string ascii; // what an ASCII output gets
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"plain, line feeds and tabs kept", "a\tb\n\nc", "a\tb\n\nc", "a\tb\n\nc"},
        {"valid UTF-8 stays", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf? ? ?"},
        {"Windows-1252 text", "caf\xe9 \x80 \x93x\x94",
         "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d", "caf? ? ?x?"},
        {"UTF-8 and 1252 in one text", "\xc3\xa9\xe9", "\xc3\xa9\xc3\xa9", "??"},
        {"C0 controls, CR and DEL", "\x01\x07\x08\r\x0b\x0c\x7f", "???????", "???????"},
        {"a NUL byte", "a\0b"s, "a?b", "a?b"},
        {"ESC sequences", "\x1b[2J\x1b]0;title\x07\x1bP", "?[2J?]0;title??P", "?[2J?]0;title??P"},
        {"0x9B alone is 1252's single angle quote",
         "\x9b"
         "1m",
         "\xe2\x80\xba"
         "1m",
         "?1m"},
        {"C2 9B is the C1 CSI",
         "\xc2\x9b"
         "1m",
         "?1m", "?1m"},
        {"every C1 control as UTF-8", "\xc2\x80\xc2\x85\xc2\x9f\xc2\xa0", "???\xc2\xa0", "????"},
        {"bytes 1252 leaves undefined", "\x81\x8d\x8f\x90\x9d", "?????", "?????"},
        {"lone continuation bytes", "\x80\xbf", "\xe2\x82\xac\xc2\xbf", "??"},
        {"overlong NUL and ESC never become them", "\xc0\x80\xc0\x9b",
         "\xc3\x80\xe2\x82\xac\xc3\x80\xe2\x80\xba", "????"},
        {"overlong three-byte slash", "\xe0\x80\xaf", "\xc3\xa0\xe2\x82\xac\xc2\xaf", "???"},
        {"encoded surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac", "???"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4?\xe2\x82\xac\xe2\x82\xac", "????"},
        {"sequence cut at the end", "ab\xe2\x82", "ab\xc3\xa2\xe2\x80\x9a", "ab??"},
        {"lead byte before a plain byte", "\xc3(", "\xc3\x83(", "?("},
        {"bytes F8 to FF", "\xf8\xff", "\xc3\xb8\xc3\xbf", "??"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(display_text(c.in, Charset::utf8), c.utf8);
        EXPECT_EQ(display_text(c.in, Charset::ascii), c.ascii);
    }
}

TEST(DisplayText, OutsideTextShowsInvisibleCharactersAsPlaceholders) {
    // Bidirectional overrides and isolates, the zero-width characters and the marks: kept in
    // catalog texts (right-to-left translations need them), '?' in outside text.
    struct Case {
        std::string in;
        std::string outside;
    };
    const Case cases[] = {
        {"file\u202e"
         "gpj.exe",
         "file?gpj.exe"},                                    // RIGHT-TO-LEFT OVERRIDE
        {"\u202a\u202b\u202c\u202d", "????"},                // embeddings, pop, LRO
        {"\u2066x\u2067y\u2068z\u2069", "?x?y?z?"},          // isolates
        {"ye\u200bs \u200c\u200d\u200e\u200f", "ye?s ????"}, // zero-width space .. RLM
        {"\u2060\ufeff\u061c", "???"},                       // word joiner, BOM, Arabic mark
        {"\u2028\u2029", "??"},                              // line and paragraph separators
        {"\u05e9\u05dc\u05d5\u05dd caf\u00e9 \u5b89", "\u05e9\u05dc\u05d5\u05dd caf\u00e9 \u5b89"},
        {"\u2069"
         "\xe2\x80",
         "?\u00e2\u20ac"}, // a cut sequence is read as Windows-1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(display_text(c.in, Charset::utf8, Origin::outside), c.outside);
        EXPECT_EQ(display_text(c.in, Charset::utf8, Origin::catalog), to_utf8(c.in));
        EXPECT_EQ(display_text(c.in, Charset::utf8), to_utf8(c.in)); // catalog is the default
    }
}

TEST(DisplayText, ColumnsCountWideCharactersTwiceAndMarksNever) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"caf\u00e9", 4},
        {"cafe\u0301", 4},                        // e and a combining acute accent
        {"\u5b89\u88c5\u7a0b\u5e8f e\u0301", 10}, // four wide, a space, e with its accent
        {"\uac00\u1100\u1161", 4}, // Hangul syllable, then a leading and a medial jamo
        {"\uff21\uff22", 4},       // fullwidth letters
        {"\U0001f600", 2},         // emoji
        {"a\u200bb\u202ec", 3},    // invisible characters take no column
        {"\u05e9\u05b8\u05dc", 2}, // Hebrew point
        {"\xe9", 1},               // Windows-1252 e-acute
    };
    for (const auto& [in, columns] : cases) {
        EXPECT_EQ(display_columns(in), columns) << in;
    }
}

TEST(DisplayText, FirstCharacterIsAWholeSequenceOrOneByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"abc", "a"},
        {"\xc3\xa9x", "\xc3\xa9"},
        {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80"},
        {"\xc3x", "\xc3"},
        {"\xc0\x80", "\xc0"},
        {"\x1b[", "\x1b"},
    };
    for (const auto& [in, first] : cases) {
        EXPECT_EQ(first_character(in), first) << in;
    }
}

TEST(DisplayText, LocaleDecidesWhatTheTerminalGets) {
    struct Case {
        const char *lc_all, *lc_ctype, *lang;
        Charset charset;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Charset::ascii},
        {nullptr, nullptr, "C.UTF-8", Charset::utf8},
        {"", "", "en_US.UTF-8", Charset::utf8},           // empty values do not count
        {"C", nullptr, "en_US.UTF-8", Charset::ascii},    // LC_ALL wins
        {nullptr, "de_DE.utf8@euro", "C", Charset::utf8}, // then LC_CTYPE
        {nullptr, nullptr, "en_US.ISO-8859-1", Charset::ascii},
        {nullptr, nullptr, "POSIX", Charset::ascii},
        {nullptr, "UTF-8", nullptr, Charset::utf8},
        {nullptr, nullptr, "en_US", Charset::ascii},
        {nullptr, nullptr, "xx.UTF-16", Charset::ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                     (c.lc_ctype ? c.lc_ctype : "-") + " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(locale_charset(c.lc_all, c.lc_ctype, c.lang), c.charset);
    }
}

} // namespace
} // namespace sk::text
