// continue-prompt: the five-part question of DSMSG; exit code 0 after Yes, 1 otherwise.
#include <gtest/gtest.h>

#include "recorder.h"

// Describes DSMSG to the shared program tests: body texts 1602 to 1606 fetched in that order, a
// 4000-byte body buffer, style 0x44, exit code 0 after Yes and 1 otherwise, and no shutdown
// request.
const ProgramUnderTest kProgram = {"DSMSG",
                                   {1602, 1603, 1604, 1605, 1606},
                                   4000,
                                   0x44,
                                   0,
                                   1,
                                   false,
                                   [](const std::vector<std::string>& p) {
                                       // Parts one to three are each followed by two line feeds,
                                       // the fourth by three and the fifth by one, so five empty
                                       // parts give 2+2+2+3+1 = 10 line feeds.
                                       return p[0] + "\n\n" + p[1] + "\n\n" + p[2] + "\n\n" + p[3] +
                                              "\n\n\n" + p[4] + "\n";
                                   }};

namespace {

TEST(ContinuePrompt, FollowsEachPartWithItsRunOfLineFeeds) {
    struct Case {
        std::vector<std::string> parts;
        std::string body;
    } cases[] = {
        {{"A", "B", "C", "D", "E"}, "A\n\nB\n\nC\n\nD\n\n\nE\n"}, // fifteen characters
        {{"", "", "", "", ""}, "\n\n\n\n\n\n\n\n\n\n"},           // ten line feeds
        {{"A", "", "C", "", "E"}, "A\n\n\n\nC\n\n\n\n\nE\n"},
    };
    for (const Case& c : cases) {
        rec::Reset();
        // Assigning the whole map leaves only the title, 1601, so each case must supply every part
        // itself.
        rec::texts = {{1601, "T"}};
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            // Part i goes to text 1602+i, which matches the program's fetch order.
            rec::texts[static_cast<DWORD>(1602 + i)] = c.parts[i];
        }
        RunProgram();
        EXPECT_EQ(rec::body, c.body);
    }
}

} // namespace
