// profile-merge SOURCE DESTINATION: sets every key that SOURCE holds with a value in DESTINATION
// and removes from DESTINATION every key that SOURCE holds with an empty value, section by section
// and key by key in SOURCE's order. What only DESTINATION holds stays. Exit code 0 when merged (or
// when SOURCE does not exist), 1 when a file could not be read or written (a DESTINATION that
// cannot be written stays as it was), 2 for a bad command line.
#include "filenames.h"
#include "merge_target.h"
#include "report.h"
#include "wholeread.h"
#include "winapi.h"

namespace {

// The walk: each section of source in turn, each of its keys in turn (repeats skipped), each value
// written to destination (or, when empty, its key removed there), then all of it committed at
// once. Returns 0 when every entry was merged, else the exit code after reporting why it stopped.
int Merge(LPCSTR source, LPCSTR destination) {
    const auto sections = ReadWholeList(nullptr, source);
    if (!sections) {
        return IsMissingFile(GetLastError()) ? 0 : ReportFileFailure("read", source);
    }
    for (const char* section : FirstCopies(*sections)) {
        const auto keys = ReadWholeList(section, source);
        if (!keys) {
            return ReportFileFailure("read", source);
        }
        for (const char* key : FirstCopies(*keys)) {
            const auto value = ReadWholeValue(section, key, source);
            if (!value) {
                return ReportFileFailure("read", source);
            }
            // An empty value removes the key.
            const char* written = value->empty() ? nullptr : value->c_str();
            if (!WriteMergeEntry(section, key, written)) {
                return ReportEntryFailure(section, key, destination);
            }
        }
    }
    if (!CommitMerge()) {
        return ReportFileFailure("write", destination);
    }
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    const FileNames names = SplitFileNames(lpCmdLine);
    if (names.destination == nullptr) {
        return ReportUsage("SOURCE DESTINATION");
    }
    if (!BeginMerge(names.destination)) {
        return ReportFileFailure("write", names.destination);
    }
    const int status = Merge(names.source, names.destination);
    // All or nothing: a merge that stopped part-way leaves the destination as it was.
    EndMerge();
    return status;
}
