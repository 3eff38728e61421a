#include "report.h"

#include <string>

#include "diag.h"
#include "lasterror_text.h"
#include "wholeread.h"
#include "winapi.h"

int ReportUsage(const char* arguments) {
    sk::report(std::string("usage: ") + sk::program_name() + " " + arguments);
    return 2;
}

int ReportFileFailure(const char* what, const char* file) {
    const std::string reason = LastErrorText(GetLastError());
    sk::report(std::string("cannot ") + what + " " + file + ": " + reason);
    return 1;
}

int ReportEntryFailure(const char* section, const char* key, const char* file) {
    const std::string reason = LastErrorText(GetLastError());
    sk::report(std::string("cannot write key \"") + key + "\" of section \"" + section + "\" to " +
               file + ": " + reason);
    return 1;
}

bool ReportUnreadable(const char* file) {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS || IsMissingFile(error)) {
        return false;
    }
    ReportFileFailure("read", file);
    return true;
}
