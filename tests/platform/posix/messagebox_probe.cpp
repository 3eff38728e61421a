// Calls MessageBoxA once and reports the answer on stdout and as the exit code, so that the
// end-to-end tests can drive each frontend without a catalog.
//   messagebox-probe [--null-text] [--null-caption] STYLE CAPTION TEXT
// STYLE is a number (0x44 for Yes/No with the information icon).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winapi.h"

int main(int argc, char** argv) {
    bool null_text = false;
    bool null_caption = false;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        null_text = null_text || std::strcmp(argv[i], "--null-text") == 0;
        null_caption = null_caption || std::strcmp(argv[i], "--null-caption") == 0;
    }
    if (argc - i != 3) {
        std::fprintf(stderr, "usage: messagebox-probe [--null-text] [--null-caption] STYLE "
                             "CAPTION TEXT\n");
        return 100;
    }
    auto style = static_cast<UINT>(std::strtoul(argv[i], nullptr, 0));
    int answer = MessageBoxA(nullptr, null_text ? nullptr : argv[i + 2],
                             null_caption ? nullptr : argv[i + 1], style);
    std::printf("answer=%d\n", answer);
    return answer;
}
