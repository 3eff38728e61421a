#include "report.h"

#include <string>

#include "lasterror_text.h"
#include "name_problem.h"
#include "sk/base/diag.h"
#include "wholeread.h"
#include "winapi.h"

int report_usage(const char* arguments) {
    sk::report(std::string("usage: ") + sk::program_name() + " " + arguments);
    return 2;
}

int report_file_failure(const char* what, const char* file) {
    std::string reason = name_problem(file);
    if (reason.empty()) {
        reason = last_error_text(GetLastError());
    }
    sk::report(std::string("cannot ") + what + " " + file + ": " + reason);
    return 1;
}

int report_entry_failure(const char* section, const char* key, const char* file) {
    const std::string reason = last_error_text(GetLastError());
    sk::report(std::string("cannot write key \"") + key + "\" of section \"" + section + "\" to " +
               file + ": " + reason);
    return 1;
}

bool report_unreadable(const char* file) {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS || is_missing_file(error)) {
        return false;
    }
    report_file_failure("read", file);
    return true;
}
