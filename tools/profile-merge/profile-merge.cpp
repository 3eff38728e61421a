// profile-merge SOURCE DESTINATION: sets every key that SOURCE holds with a value in DESTINATION
// and removes from DESTINATION every key that SOURCE holds with an empty value, section by section
// and key by key in SOURCE's order. What only DESTINATION holds stays. Exit code 0 when merged (or
// when SOURCE does not exist), 1 when a file could not be read or written (a DESTINATION that
// cannot be written stays as it was), 2 for a bad command line.
#include "filenames.h"
#include "filesizelimit.h"
#include "report.h"
#include "wholeread.h"
#include "winapi.h"

namespace {
constexpr const char* kProgram = "profile-merge";
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    FailWritesPastFileSizeLimit();
    const FileNames names = SplitFileNames(lpCmdLine);
    if (names.destination == nullptr) {
        return ReportUsage(kProgram, "SOURCE DESTINATION");
    }

    const auto sections = ReadWholeList(nullptr, names.source);
    if (!sections) {
        return IsMissingFile(GetLastError()) ? 0
                                             : ReportFileFailure(kProgram, "read", names.source);
    }
    for (const char* section : *sections) {
        const auto keys = ReadWholeList(section, names.source);
        if (!keys) {
            return ReportFileFailure(kProgram, "read", names.source);
        }
        for (const char* key : *keys) {
            const auto value = ReadWholeValue(section, key, names.source);
            if (!value) {
                return ReportFileFailure(kProgram, "read", names.source);
            }
            // An empty value removes the key.
            const char* written = value->empty() ? nullptr : value->c_str();
            if (!WritePrivateProfileStringA(section, key, written, names.destination)) {
                return ReportEntryFailure(kProgram, section, key, names.destination);
            }
        }
    }
    if (!WritePrivateProfileStringA(nullptr, nullptr, nullptr, names.destination)) {
        return ReportFileFailure(kProgram, "write", names.destination);
    }
    return 0;
}
