// continue-prompt: the five-part question of DSMSG; exit code 0 after Yes, 1 otherwise.
#include "recorder.h"

const ProgramUnderTest kProgram = {
    "DSMSG",
    {1602, 1603, 1604, 1605, 1606},
    4000,
    0x44,
    0,
    1,
    false,
    [](const std::vector<std::string>& p) {
        return p[0] + "\n\n" + p[1] + "\n\n" + p[2] + "\n\n" + p[3] + "\n\n\n" + p[4] + "\n";
    },
    {
        {{"A", "B", "C", "D", "E"}, "A\n\nB\n\nC\n\nD\n\n\nE\n"}, // fifteen characters
        {{"", "", "", "", ""}, "\n\n\n\n\n\n\n\n\n\n"},           // ten line feeds
        {{"A", "", "C", "", "E"}, "A\n\n\n\nC\n\n\n\n\nE\n"},
    }};
