// profile-dump FILE: prints what the profile operations read from FILE, one "[section]" line per
// section and one key="value" line per key, in file order. The end-to-end tests compare files by
// this reading, so that they check what a merge means rather than how the file is laid out.
// Exit code 1 when FILE cannot be read (or does not exist), 2 for a bad command line.
#include <cstdio>

#include "filenames.h"
#include "report.h"
#include "wholeread.h"
#include "winapi.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    const char* file = split_file_names(lpCmdLine).source;
    if (file == nullptr) {
        return report_usage("FILE");
    }
    const auto sections = read_whole_list(nullptr, file);
    if (!sections) {
        return report_file_failure("read", file);
    }
    for (const char* section : *sections) {
        std::printf("[%s]\n", section);
        const auto keys = read_whole_list(section, file);
        if (!keys) {
            return report_file_failure("read", file);
        }
        for (const char* key : *keys) {
            const auto value = read_whole_value(section, key, file);
            if (!value) {
                return report_file_failure("read", file);
            }
            std::printf("%s=\"%s\"\n", key, value->c_str());
        }
    }
    return 0;
}
