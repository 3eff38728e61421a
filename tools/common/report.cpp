#include "report.h"

#include <cstdio>
#include <string>

#include "lasterror_text.h"
#include "wholeread.h"
#include "winapi.h"

int ReportUsage(const char* program, const char* arguments) {
    std::fprintf(stderr, "%s: usage: %s %s\n", program, program, arguments);
    return 2;
}

int ReportFileFailure(const char* program, const char* what, const char* file) {
    const std::string reason = LastErrorText(GetLastError());
    std::fprintf(stderr, "%s: cannot %s %s: %s\n", program, what, file, reason.c_str());
    return 1;
}

int ReportEntryFailure(const char* program, const char* section, const char* key,
                       const char* file) {
    const std::string reason = LastErrorText(GetLastError());
    std::fprintf(stderr, "%s: cannot write key \"%s\" of section \"%s\" to %s: %s\n", program, key,
                 section, file, reason.c_str());
    return 1;
}

bool ReportUnreadable(const char* program, const char* file) {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS || IsMissingFile(error)) {
        return false;
    }
    ReportFileFailure(program, "read", file);
    return true;
}
