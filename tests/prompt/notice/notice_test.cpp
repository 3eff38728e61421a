// notice-prompt: two paragraphs of INSNOTE under an OK button; always exit code 0.
#include "recorder.h"

const ProgramUnderTest kProgram = {
    "INSNOTE",
    {1602, 1603},
    2000,
    0x40,
    0,
    0,
    false,
    [](const std::vector<std::string>& p) { return p[0] + "\n\n" + p[1]; },
    {
        {{"A", "B"}, "A\n\nB"}, // four characters
        {{"", ""}, "\n\n"},
        {{"A", ""}, "A\n\n"},
        {{"", "B"}, "\n\nB"},
    }};
