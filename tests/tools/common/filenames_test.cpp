// The argument text's split into the two file names, also straight from a whole command line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cmdline.h"
#include "filenames.h"

namespace {

// Expected result of splitting one argument text; a null source or destination means that name
// must come back null.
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
    // Works on a copy, since split_file_names takes a writable char pointer.
    std::string text = c.text;
    const FileNames names = split_file_names(text.data());
    // Each name is checked on its own, so a case can expect a source without a destination.
    if (c.source == nullptr) {
        EXPECT_EQ(names.source, nullptr);
    } else {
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

// With "a.ini\tb.ini" the tab stays in the first name and no destination is found; with "\"my
// file.ini\" b.ini" the quotes stay and the space inside them splits the names.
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

// Each instance is named after its case, e.g.
// Table/SplitFileNamesTest.SplitsOnSpacesOnly/TabDoesNotSeparate.
INSTANTIATE_TEST_SUITE_P(Table, SplitFileNamesTest, testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null text is accepted and both names come back null.
TEST(split_file_names, NullTextNamesNothing) {
    const FileNames names = split_file_names(nullptr);
    EXPECT_EQ(names.source, nullptr);
    EXPECT_EQ(names.destination, nullptr);
}

// No blank separates the closing quote from src.ini, yet argument_text still ends the program name
// there; the two spaces before dst.ini count as one separator.
TEST(ArgumentAndSplit, QuotedProgramDirectlyFollowedYieldsBothNames) {
    std::string line = "\"C:\\Setup Dir\\merge.exe\"src.ini  dst.ini";
    const FileNames names = split_file_names(argument_text(line.data()));
    ASSERT_NE(names.destination, nullptr);
    EXPECT_STREQ(names.source, "src.ini");
    EXPECT_STREQ(names.destination, "dst.ini");
}

} // namespace
