// Behaviour every prompt program shares, checked against the description of the program under
// test (kProgram, from the program's own test file) with recording stand-ins for the platform.
#include <algorithm>

#include <gtest/gtest.h>

#include "prompt.h"
#include "recorder.h"

namespace {

class Program : public ::testing::Test {
  protected:
    void SetUp() override { rec::reset(); }

    // Gives each body text, in order, and the title the given texts.
    static void give_texts(const std::vector<std::string>& parts, const std::string& title) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            rec::texts[kProgram.body[i]] = parts[i];
        }
        rec::texts[PROMPT_TITLE] = title;
    }

    static std::vector<std::string> distinct_parts(std::size_t length) {
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < kProgram.body.size(); ++i) {
            parts.emplace_back(length, static_cast<char>('a' + i));
        }
        return parts;
    }

    static std::vector<std::string> calls_after_box() {
        auto box = std::find(rec::calls.begin(), rec::calls.end(), "MessageBoxA");
        return box == rec::calls.end() ? std::vector<std::string>{}
                                       : std::vector<std::string>(box + 1, rec::calls.end());
    }
};

TEST_F(Program, RegistersItsApplicationObjectBeforeTheEntryRuns) {
    EXPECT_NE(AfxGetApp(), nullptr);
}

TEST_F(Program, OpensTheCatalogThenFetchesTheBodyInOrderAndTheTitleLast) {
    give_texts(distinct_parts(3), "Title");
    run_program();

    std::vector<std::string> expected = {"CatalogStartup",
                                         std::string("CatalogSelectModule ") + kProgram.module};
    for (DWORD number : kProgram.body) {
        expected.push_back("CatalogGetText " + std::to_string(number));
    }
    expected.push_back("CatalogGetText 1601");
    expected.push_back("MessageBoxA");
    EXPECT_EQ(rec::calls, expected);

    EXPECT_EQ(rec::owner, nullptr);
    EXPECT_EQ(rec::style, kProgram.style);
    EXPECT_EQ(rec::body, kProgram.layout(distinct_parts(3)));
    EXPECT_EQ(rec::caption, "Title");
    EXPECT_EQ(rec::caption_address, g_szPromptText) << "the title is shown from the shared buffer";
}

TEST_F(Program, JoinsTheBodyTextsWithTheirLineFeeds) {
    for (const auto& [parts, body] : kProgram.bodies) {
        rec::reset();
        give_texts(parts, "T");
        run_program();
        EXPECT_EQ(rec::body, body);
    }
}

TEST_F(Program, ReusesTheStaleBufferWhenTheCatalogWritesNothing) {
    std::vector<std::string> parts = distinct_parts(2);
    give_texts(parts, "unused");
    // The first body text is left unwritten, so the buffer's initial "" is used; a third one,
    // where there is one, is left unwritten and repeats the second. The title is left unwritten
    // and shows the last body text.
    rec::texts.erase(kProgram.body[0]);
    rec::texts.erase(kProgram.body[2 % kProgram.body.size()]);
    rec::texts.erase(PROMPT_TITLE);
    run_program();

    std::vector<std::string> seen = parts;
    seen[0] = "";
    if (kProgram.body.size() > 2) {
        seen[2] = seen[1];
    }
    EXPECT_EQ(rec::body, kProgram.layout(seen));
    EXPECT_EQ(rec::caption, seen.back());
}

TEST_F(Program, CutsABodyTooLongForItsBufferAndTextsTooLongForTheSharedOne) {
    // Texts of 1,027 bytes each overfill every body buffer; the title overfills the shared
    // buffer with no NUL at all and must still read as 1,027 characters.
    std::vector<std::string> parts = distinct_parts(CATALOG_TEXT_MAX - 1);
    give_texts(parts, std::string(CATALOG_TEXT_MAX + 10, 'T'));
    ::testing::internal::CaptureStderr();
    run_program();
    const std::string err = ::testing::internal::GetCapturedStderr();

    std::string full = kProgram.layout(parts);
    ASSERT_GT(full.size(), kProgram.body_size - 1);
    EXPECT_EQ(rec::body, full.substr(0, kProgram.body_size - 1));
    // The one line that says so names the last text, which is always cut or left out.
    const std::string last = "text " + std::to_string(kProgram.body.back());
    EXPECT_NE(err.find(": the message is longer than its " +
                       std::to_string(kProgram.body_size - 1) + " bytes: "),
              std::string::npos)
        << err;
    EXPECT_TRUE(err.find(last + " left out") != std::string::npos ||
                err.find(last + " cut after ") != std::string::npos)
        << err;
    EXPECT_EQ(rec::caption, std::string(CATALOG_TEXT_MAX - 1, 'T'));
}

TEST_F(Program, AnswerDecidesExitCodeAndTheShutdownRequest) {
    const std::vector<std::string> yes_path = {"announce_shutdown 3", "CreateEventA",
                                               "WaitForSingleObject 3000", "ExitWindowsEx 1 0"};
    for (int answer : {IDYES, IDNO, 0, IDOK, IDCANCEL, -1, 42}) {
        SCOPED_TRACE("answer " + std::to_string(answer));
        rec::reset();
        rec::answer = answer;
        int code = run_program();

        bool yes = answer == IDYES;
        EXPECT_EQ(code, yes ? kProgram.exit_after_yes : kProgram.exit_otherwise);
        if (kProgram.shuts_down_after_yes && yes) {
            EXPECT_EQ(calls_after_box(), yes_path);
            EXPECT_TRUE(rec::event_args_as_expected);
            EXPECT_TRUE(rec::waited_on_created_event);
        } else {
            EXPECT_EQ(calls_after_box(), std::vector<std::string>{});
        }
    }
}

} // namespace
