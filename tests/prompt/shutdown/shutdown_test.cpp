// shutdown-prompt: three paragraphs of INSSD; after Yes a 3-second pause and a shutdown
// request; always exit code 0.
#include "recorder.h"

const ProgramUnderTest kProgram = {
    "INSSD",
    {1602, 1603, 1604},
    2000,
    0x44,
    0,
    0,
    true,
    [](const std::vector<std::string>& p) { return p[0] + "\n\n" + p[1] + "\n\n" + p[2]; },
    {
        {{"A", "B", "C"}, "A\n\nB\n\nC"}, // seven characters
        {{"", "", ""}, "\n\n\n\n"},
        {{"", "B", ""}, "\n\nB\n\n"},
    }};
