// The frame's joining of a body that does not fit its buffer: cut only between characters, and
// one line on stderr naming the texts cut or left out. The recording catalog answers the texts.
#include <gtest/gtest.h>

#include "prompt.h"
#include "recorder.h"

namespace {

TEST(PromptBody, ALongBodyIsCutBetweenCharactersAndSaysWhatItLost) {
    struct Case {
        std::vector<std::string> texts; // 1602, 1603, 1604
        std::string body;
        std::string message; // "" for none
    } cases[] = {
        {{"abc", "de", "f"}, "abc\n\nde\n\nf", ""},
        {{"abcdefgh", "ijklmnopqr", "x"},
         "abcdefgh\n\nijklmnopq",
         "the message is longer than its 19 bytes: text 1603 cut after 9 of 10 bytes, text 1604 "
         "left out"},
        {{"0123456789abcdefg", "xy", ""},
         "0123456789abcdefg\n\n",
         "the message is longer than its 19 bytes: text 1603 left out"},
        {{"0123456789abcdefghij", "", ""},
         "0123456789abcdefghi",
         "the message is longer than its 19 bytes: text 1602 cut after 19 of 20 bytes"},
    };
    for (const Case& c : cases) {
        rec::reset();
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            rec::texts[static_cast<DWORD>(1602 + i)] = c.texts[i];
        }
        char body[20];
        const PromptPart parts[] = {{1602, "\n\n"}, {1603, "\n\n"}, {1604, ""}};
        ::testing::internal::CaptureStderr();
        LoadPromptBody(body, parts);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(body), c.body);
        if (c.message.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(": " + c.message + "\n"), std::string::npos) << err;
        }
    }
}

TEST(PromptBody, NeverSplitsACharacter) {
    // Three two-byte UTF-8 characters where 5 bytes are left: two of them fit.
    const std::string kTwoByteCharacters = "\xC3\xA9\xC3\xA9\xC3\xA9";
    rec::reset();
    rec::texts[1602] = "0123456789abcd";
    rec::texts[1603] = kTwoByteCharacters;
    char body[20];
    const PromptPart parts[] = {{1602, ""}, {1603, ""}};
    ::testing::internal::CaptureStderr();
    LoadPromptBody(body, parts);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(body), "0123456789abcd" + kTwoByteCharacters.substr(0, 4));
    EXPECT_NE(err.find("text 1603 cut after 4 of 6 bytes"), std::string::npos) << err;
}

} // namespace
