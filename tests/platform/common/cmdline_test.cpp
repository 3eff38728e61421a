// The argument text formed from a whole command line (the part after the program's name).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cmdline.h"

namespace {

bool leads_at_0x81(unsigned char byte) {
    return byte == 0x81;
}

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

TEST_P(ArgumentTextTest, StartsAfterProgramNameAndBlanks) {
    const ArgumentCase& c = GetParam();
    std::string line = c.command_line;
    char* text = argument_text(line.data(), c.is_lead_byte);
    // The result lies inside the command line, so WinMain can split it in place.
    ASSERT_GE(text, line.data());
    ASSERT_LE(text, line.data() + line.size());
    EXPECT_EQ(std::string(text), c.expected);
}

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

INSTANTIATE_TEST_SUITE_P(Table, ArgumentTextTest, testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
