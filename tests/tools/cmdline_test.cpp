// The argument text formed from a whole command line, and its split into the two file names.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cmdline.h"
#include "filenames.h"

namespace {

// Treats only 0x81 as the lead of a two-byte pair, so a case can put a quote in the trail
// position.
bool leads_at_0x81(unsigned char byte) {
    return byte == 0x81;
}

// One argument_text case: the whole command line, the lead-byte predicate (null for none) and the
// text expected after the program name.
struct ArgumentCase {
    const char* name;
    std::string command_line;
    LeadBytePredicate is_lead_byte;
    std::string expected;
};

// Test names show the case, not the bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class ArgumentTextTest : public testing::TestWithParam<ArgumentCase> {};

// A copy gives argument_text a writable buffer of its own.
TEST_P(ArgumentTextTest, StartsAfterProgramNameAndBlanks) {
    const ArgumentCase& c = GetParam();
    std::string line = c.command_line;
    char* text = argument_text(line.data(), c.is_lead_byte);
    // The result lies inside the command line, so WinMain can split it in place.
    ASSERT_GE(text, line.data());
    // Equal to the end is allowed: an empty result points at the terminating NUL.
    ASSERT_LE(text, line.data() + line.size());
    EXPECT_EQ(std::string(text), c.expected);
}

// An unquoted name ends at a blank or control byte, and high bytes belong to it; a quoted name
// ends at the next quote, which may be followed directly by arguments, and an unclosed quote takes
// the whole line. Blanks, tabs and control bytes after the name are skipped, while trailing blanks
// and blanks inside arguments stay. Without a predicate, the quote after 0x81 closes the name, so
// "tup\" a.ini" remains.
const ArgumentCase kArgumentCases[] = {
    {"PlainName", "setup.exe a.ini b.ini", nullptr, "a.ini b.ini"},
    {"TrailingBlanksKept", "setup.exe a.ini  ", nullptr, "a.ini  "},
    {"TabsAndControlsSkipped",
     "setup.exe\t \x01\x1f"
     "a.ini",
     nullptr, "a.ini"},
    {"ControlByteEndsPlainName",
     "setup.exe\x05"
     "a.ini",
     nullptr, "a.ini"},
    {"HighBytesBelongToPlainName", "se\x80tup\xff.exe a.ini", nullptr, "a.ini"},
    {"NameOnly", "setup.exe", nullptr, ""},
    {"NameAndBlanksOnly", "setup.exe \t ", nullptr, ""},
    {"EmptyLine", "", nullptr, ""},
    {"LeadingBlankMeansEmptyName", "  a.ini b.ini", nullptr, "a.ini b.ini"},
    {"QuotedNameWithSpace", "\"C:\\Program Files\\setup.exe\" a.ini b.ini", nullptr, "a.ini b.ini"},
    {"QuotedNameDirectlyFollowed", "\"setup.exe\"a.ini b.ini", nullptr, "a.ini b.ini"},
    {"QuotedNameUnclosed", "\"setup.exe a.ini b.ini", nullptr, ""},
    {"QuotedEmptyName", "\"\" a.ini", nullptr, "a.ini"},
    {"QuoteInsidePlainNameIsPlain", "set\"up a.ini", nullptr, "a.ini"},
    {"BlanksInsideArgumentsKept", "x \"a b\"\tc", nullptr, "\"a b\"\tc"},
    // 0x81 leads a pair: the quote after it is its trail byte and does not close the name.
    {"TrailByteIsNoClosingQuote", "\"se\x81\"tup\" a.ini", leads_at_0x81, "a.ini"},
    {"SameBytesWithoutCodePage", "\"se\x81\"tup\" a.ini", nullptr, "tup\" a.ini"},
    {"LeadByteAtEndEndsName", "\"setup\x81", leads_at_0x81, ""},
    {"LeadByteOutsideQuotesIsPlain", "se\x81 a.ini", leads_at_0x81, "a.ini"},
};

// Each instance is named after its case, e.g.
// Table/ArgumentTextTest.StartsAfterProgramNameAndBlanks/PlainName.
INSTANTIATE_TEST_SUITE_P(Table, ArgumentTextTest, testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One split_file_names case: the argument text and the two names expected, null where no name is
// found.
struct SplitCase {
    const char* name;
    std::string text;
    const char* source; // null: no name
    const char* destination;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitFileNamesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFileNamesTest, SplitsOnSpacesOnly) {
    const SplitCase& c = GetParam();
    // The copy gives split_file_names the writable char pointer it takes.
    std::string text = c.text;
    const FileNames names = split_file_names(text.data());
    if (c.source == nullptr) {
        EXPECT_EQ(names.source, nullptr);
    } else {
        // The ASSERT ends the test when the name is missing, before the string comparison runs.
        ASSERT_NE(names.source, nullptr);
        EXPECT_STREQ(names.source, c.source);
    }
    if (c.destination == nullptr) {
        EXPECT_EQ(names.destination, nullptr);
    } else {
        ASSERT_NE(names.destination, nullptr);
        EXPECT_STREQ(names.destination, c.destination);
    }
}

// Only spaces separate names: leading, repeated and trailing spaces are skipped, a tab stays
// inside a name, quotes are ordinary bytes, and names after the second are ignored.
const SplitCase kSplitCases[] = {
    {"TwoNames", "a.ini b.ini", "a.ini", "b.ini"},
    {"LeadingRepeatedTrailingSpaces", "   a.ini    b.ini   ", "a.ini", "b.ini"},
    {"ThirdNameIgnored", "a.ini b.ini c.ini d", "a.ini", "b.ini"},
    {"TabDoesNotSeparate", "a.ini\tb.ini", "a.ini\tb.ini", nullptr},
    {"QuotedNameSplitAtSpace", "\"my file.ini\" b.ini", "\"my", "file.ini\""},
    {"OneName", "a.ini", "a.ini", nullptr},
    {"OneNameThenSpaces", "a.ini   ", "a.ini", nullptr},
    {"SpacesOnly", "    ", nullptr, nullptr},
    {"Empty", "", nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, SplitFileNamesTest, testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null argument text is accepted and yields two null names.
TEST(split_file_names, NullTextNamesNothing) {
    const FileNames names = split_file_names(nullptr);
    EXPECT_EQ(names.source, nullptr);
    EXPECT_EQ(names.destination, nullptr);
}

// Traces the whole path: argument_text ends the quoted program name at its closing quote although
// no blank follows, then split_file_names takes src.ini and dst.ini across the two spaces.
TEST(ArgumentAndSplit, QuotedProgramDirectlyFollowedYieldsBothNames) {
    std::string line = "\"C:\\Setup Dir\\merge.exe\"src.ini  dst.ini";
    const FileNames names = split_file_names(argument_text(line.data()));
    ASSERT_NE(names.destination, nullptr);
    EXPECT_STREQ(names.source, "src.ini");
    EXPECT_STREQ(names.destination, "dst.ini");
}

} // namespace
