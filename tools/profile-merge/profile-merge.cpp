// profile-merge SOURCE DESTINATION: sets every key that SOURCE holds with a value in DESTINATION
// and removes from DESTINATION every key that SOURCE holds with an empty value, section by section
// and key by key in SOURCE's order. What only DESTINATION holds stays. Exit code 0 when merged (or
// when SOURCE does not exist), 1 when a file could not be read or written (a DESTINATION that
// cannot be written stays as it was), 2 for a bad command line, 3 when merged but the change
// could not be made sure to survive a power cut.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "filenames.h"
#include "lasterror_text.h"
#include "merge_target.h"
#include "report.h"
#include "sk/base/standard_option.h"
#include "wholeread.h"
#include "winapi.h"

namespace {

// The walk: each section of source in turn, each of its keys in turn (repeats skipped), each value
// written to destination (or, when empty, its key removed there), then all of it committed at
// once. Returns 0 when every entry was merged, else the exit code after reporting why it stopped.
int merge(LPCSTR source, LPCSTR destination) {
    const auto sections = read_whole_list(nullptr, source);
    if (!sections) {
        return is_missing_file(GetLastError()) ? report_source_missing(source)
                                               : report_file_failure("read", source);
    }
    std::string value;
    for (const char* section : first_copies(*sections)) {
        const auto keys = read_key_names(section, source);
        if (!keys) {
            return report_file_failure("read", source);
        }
        for (const char* key : first_copies(*keys)) {
            if (!read_whole_value(section, key, source, value)) {
                return report_file_failure("read", source);
            }
            // An empty value removes the key.
            const char* written = value.empty() ? nullptr : value.c_str();
            if (!write_merge_entry(section, key, written)) {
                return report_entry_failure(section, key, destination);
            }
        }
    }
    if (!commit_merge()) {
        return GetLastError() == kErrorNotDurable ? report_not_durable(destination)
                                                  : report_file_failure("write", destination);
    }
    return 0;
}

// --help or --version alone, unless a file of that name is there: then it is a (lone) file name.
bool is_standard_option(const FileNames& names) {
    struct stat st {};
    return names.destination == nullptr && names.source != nullptr &&
           ::stat(names.source, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    const FileNames names = split_file_names(lpCmdLine);
    if (is_standard_option(names)) {
        if (const auto answered = sk::answer_standard_option(
                names.source, "SOURCE DESTINATION",
                "Merges the keys of the INI file SOURCE into DESTINATION: a value sets its key, an "
                "empty value removes it.")) {
            return *answered;
        }
    }
    if (names.destination == nullptr) {
        return report_usage("SOURCE DESTINATION");
    }
    if (!begin_merge(names.source, names.destination)) {
        return report_file_failure("write", names.destination);
    }
    const int status = merge(names.source, names.destination);
    // All or nothing: a merge that stopped part-way leaves the destination as it was.
    end_merge();
    return status;
}
