// SETUPKIT_TIMEOUT as the prompts read it. The value is read once per process, so each case runs
// in a child of its own with the variable set (or unset) and its stderr captured.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "prompt_timeout.h"
#include "sk/test/spawn.h"

namespace {

// The two readings of prompt_timeout_seconds() taken in one child, plus everything that child
// wrote to stderr.
struct Outcome {
    unsigned first = 0;
    unsigned second = 0;
    std::string stderr_text;
};

// Runs prompt_timeout_seconds() twice in a child whose environment holds value (nullptr: unset).
Outcome run_with(const char* value) {
    // The setenv and unsetenv calls run inside the lambda, so they change only the child's
    // environment. They cannot leak into later cases or into the test process itself.
    const spawn::Outcome child = spawn::capture([&] {
        if (value == nullptr) {
            ::unsetenv("SETUPKIT_TIMEOUT");
        } else {
            ::setenv("SETUPKIT_TIMEOUT", value, 1);
        }
        ::setenv("LC_ALL", "C.UTF-8", 1);
        // It is read twice so the test can show two things: the second read returns the same
        // cached value, and a bad value is reported on stderr once, not twice.
        const unsigned seen[2] = {sk::prompt_timeout_seconds(), sk::prompt_timeout_seconds()};
        // Both unsigned values go to stdout as raw bytes. Exit code 1 marks a short write, which
        // the parent then reports through child.code.
        const ssize_t written = ::write(STDOUT_FILENO, seen, sizeof seen);
        return written == sizeof seen ? 0 : 1;
    });
    Outcome outcome;
    unsigned seen[2] = {};
    EXPECT_EQ(child.out.size(), sizeof seen);
    // The copy is bounded by the smaller size, so output of the wrong length cannot read or write
    // out of range. The EXPECT above has already reported that length as a failure.
    std::memcpy(seen, child.out.data(), std::min(child.out.size(), sizeof seen));
    outcome.first = seen[0];
    outcome.second = seen[1];
    outcome.stderr_text = child.err;
    EXPECT_EQ(child.code, 0);
    return outcome;
}

TEST(PromptTimeout, ReadsSecondsOnceAndReportsBadValuesOnce) {
    struct Case {
        const char* value;
        unsigned seconds;
        const char* message; // "" for silence
    };
    const std::string prefix = std::string(program_invocation_short_name) + ": SETUPKIT_TIMEOUT: ";
    const std::string no_timeout = "; prompts wait without a time-out\n";
    // 2147483 is the largest accepted value and 2147484 is rejected, even when the digits would
    // overflow an integer. Leading zeros are accepted, and an empty value means no time-out with
    // no message. A sign, blanks, a unit, a fraction or a hex prefix is rejected. The escape byte
    // is printed as '?'.
    const Case cases[] = {
        {nullptr, 0, ""},
        {"0", 0, ""},
        {"5", 5, ""},
        {"007", 7, ""},
        {"2147483", 2147483, ""},
        {"2147484", 0, "\"2147484\" is more than 2147483 seconds"},
        {"99999999999999999999999", 0, "\"99999999999999999999999\" is more than 2147483 seconds"},
        {"", 0, ""}, // as unset
        {"-1", 0, "\"-1\" is not a whole number of seconds"},
        {"+5", 0, "\"+5\" is not a whole number of seconds"},
        {" 5", 0, "\" 5\" is not a whole number of seconds"},
        {"5s", 0, "\"5s\" is not a whole number of seconds"},
        {"1.5", 0, "\"1.5\" is not a whole number of seconds"},
        {"0x10", 0, "\"0x10\" is not a whole number of seconds"},
        {"\x1b[2J", 0, "\"?[2J\" is not a whole number of seconds"}, // shown, never obeyed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
        const Outcome outcome = run_with(c.value);
        EXPECT_EQ(outcome.first, c.seconds);
        EXPECT_EQ(outcome.second, c.seconds);
        // An empty message means stderr must be completely empty; otherwise it must be exactly one
        // line: prefix, message and the no-time-out note.
        const std::string expected =
            *c.message == '\0' ? std::string() : prefix + c.message + no_timeout;
        EXPECT_EQ(outcome.stderr_text, expected);
    }
}

} // namespace
