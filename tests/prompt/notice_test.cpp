// notice-prompt: two paragraphs of INSNOTE under an OK button; always exit code 0.
#include <gtest/gtest.h>

#include "recorder.h"

// Two body texts, 1602 and 1603, in a 2000-byte buffer with style 0x40; the exit code is 0 after
// any answer, and there is no shutdown request.
const ProgramUnderTest kProgram = {
    "INSNOTE", {1602, 1603},
    2000,      0x40,
    0,         0,
    false,     [](const std::vector<std::string>& p) { return p[0] + "\n\n" + p[1]; }};

namespace {

TEST(NoticePrompt, JoinsItsParagraphsWithTwoLineFeeds) {
    struct Case {
        std::vector<std::string> parts;
        std::string body;
    } cases[] = {
        {{"A", "B"}, "A\n\nB"},
        {{"", ""}, "\n\n"},
        {{"A", ""}, "A\n\n"},
        {{"", "B"}, "\n\nB"},
    };
    for (const Case& c : cases) {
        rec::Reset();
        rec::texts = {{1602, c.parts[0]}, {1603, c.parts[1]}, {1601, "T"}};
        // The notice has a single OK button, so its exit code must be 0 whatever the box answers.
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_EQ(rec::body, c.body);
    }
}

} // namespace
