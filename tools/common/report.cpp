#include "report.h"

#include <string>

#include "lasterror_text.h"
#include "name_problem.h"
#include "sk/base/diag.h"
#include "sk/ini/rules.h"
#include "wholeread.h"
#include "winapi.h"

int report_usage(const char* arguments) {
    sk::report(std::string("usage: ") + sk::program_name() + " " + arguments);
    return 2;
}

namespace {
// The directory part of a file name as the user wrote it ("." for a bare name).
std::string directory_part(const std::string& file) {
    const auto slash = file.find_last_of("/\\");
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
}

// The reason in words; a directory that is to blame is named.
std::string reason_for(DWORD error, const char* file) {
    if (error == kErrorDirectoryNotWritable) {
        return "the directory " + directory_part(file) +
               " is not writable (a new file is written beside the old one)";
    }
    return last_error_text(error);
}
} // namespace

int report_file_failure(const char* what, const char* file) {
    const DWORD error = GetLastError(); // before the look at the name sets its own
    std::string reason = name_problem(file);
    if (reason.empty()) {
        reason = reason_for(error, file);
    }
    sk::report(std::string("cannot ") + what + " " + shown_name(file) + ": " + reason);
    return 1;
}

namespace {
// Why the INI rules refuse an entry: what its line would hold that cannot be read back the same.
std::string refusal(std::string_view section, std::string_view key) {
    if (!ini::is_valid_section_name(section)) {
        if (ini::trim(section).empty()) {
            return "a section name cannot be empty";
        }
        return section.find(']') != std::string_view::npos
                   ? "a section name cannot hold \"]\""
                   : "a section name cannot hold a line break";
    }
    const std::string_view name = ini::trim(key);
    if (!name.empty() && (name.front() == '[' || name.front() == ';')) {
        return "a key name cannot begin with \"[\" or \";\"";
    }
    if (!ini::is_valid_key_name(key)) {
        return name.empty() ? "a key name cannot be empty"
                            : "a key name cannot hold \"=\" or a line break";
    }
    return "a value cannot hold a line break";
}
} // namespace

int report_entry_failure(const char* section, const char* key, const char* file) {
    // Only a refused entry is the key's fault; whatever else stops the write is the file's.
    if (GetLastError() != ERROR_INVALID_PARAMETER) {
        return report_file_failure("write", file);
    }
    sk::report(std::string("cannot write ") + shown_name(file) + ": key \"" + key +
               "\" of section \"" + section + "\" refused: " + refusal(section, key));
    return 1;
}

int report_not_durable(const char* file) {
    sk::report(std::string(file) + ": merged, but the change may not survive a power cut (its " +
               "directory could not be synced)");
    return 3;
}

int report_source_missing(const char* file) {
    sk::report(std::string(file) + ": source not found, nothing merged");
    return 0;
}

bool report_unreadable(const char* file) {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) {
        return false;
    }
    if (is_missing_file(error)) {
        // A drive root that is no directory hides every file: said once, not as many times.
        static bool root_said = false;
        if (const std::string problem = drive_root_problem(file); !problem.empty() && !root_said) {
            sk::report(problem);
            root_said = true;
        }
        return false;
    }
    report_file_failure("read", file);
    return true;
}
