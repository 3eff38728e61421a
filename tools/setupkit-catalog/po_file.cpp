#include "po_file.h"

#include <cstdlib>
#include <string>

#include "sk/base/diag.h"

namespace catalog_tool {
namespace {

// Never reset: it counts every error reported during the run.
unsigned g_errors = 0;

void report_one(int severity, const char* filename, std::size_t lineno, const char* text) {
    std::string line;
    if (filename != nullptr) {
        line = filename;
        if (lineno != static_cast<std::size_t>(-1)) {
            line += ":" + std::to_string(lineno);
        }
        line += ": ";
    }
    line += severity == PO_SEVERITY_WARNING ? "warning: " : "";
    std::string message = text != nullptr ? text : "";
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    // A text of several lines stays one line on stderr.
    for (char& c : message) {
        c = c == '\n' ? ' ' : c;
    }
    sk::report(line + message);
    if (severity != PO_SEVERITY_WARNING) {
        ++g_errors;
    }
    if (severity == PO_SEVERITY_FATAL_ERROR) {
        std::exit(1);
    }
}

void xerror(int severity, po_message_t, const char* filename, std::size_t lineno, std::size_t, int,
            const char* text) {
    report_one(severity, filename, lineno, text);
}

void xerror2(int severity, po_message_t, const char* filename1, std::size_t lineno1, std::size_t,
             int, const char* text1, po_message_t, const char* filename2, std::size_t lineno2,
             std::size_t, int, const char* text2) {
    // The first place is the problem, the second what it clashes with; only the last may end.
    report_one(severity == PO_SEVERITY_FATAL_ERROR ? PO_SEVERITY_ERROR : severity, filename1,
               lineno1, text1);
    // This report carries the real severity and may end the program. The first report was demoted
    // from fatal so that it could not exit before this second place is told.
    report_one(severity, filename2, lineno2, text2);
}

const po_xerror_handler kReporter{xerror, xerror2};

} // namespace

po_xerror_handler_t po_reporter() {
    return &kReporter;
}

unsigned po_errors_reported() {
    return g_errors;
}

} // namespace catalog_tool
