// install-probe: tells how an installation ended from the status keys of two INI files at fixed
// paths. Exit code 1 when either file records an abort, 2 when both record success, 0 otherwise.
// It ignores its command line (but for --help and --version) and writes nothing to the files. A
// file that exists but cannot be read counts as holding neither key, with one warning on stderr.
#include "report.h"
#include "sk/base/standard_option.h"
#include "winapi.h"

namespace {
constexpr const char* kSection = "INSTALL";
constexpr const char* kAbortKey = "InstallAborted";
constexpr const char* kSuccessKey = "Success";
constexpr INT kDefault = 99; // an absent file, section or key: neither abort nor success
constexpr const char* kFirstFile = "c:\\windows\\tulex.ini";
constexpr const char* kSecondFile = "c:\\tuw\\tulex.ini";

struct StatusFile {
    LPCSTR name;
    bool warned; // its failure to read was reported: once is enough
};

UINT read_key(LPCSTR key, StatusFile& file) {
    SetLastError(ERROR_SUCCESS);
    const UINT value = GetPrivateProfileIntA(kSection, key, kDefault, file.name);
    if (!file.warned) {
        file.warned = report_unreadable(file.name);
    }
    return value;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    if (const auto answered = sk::answer_standard_option(
            lpCmdLine, "",
            "Exit code 1 when c:\\windows\\tulex.ini or c:\\tuw\\tulex.ini records an abort, "
            "2 when both record success, 0 otherwise.")) {
        return *answered;
    }
    StatusFile first{kFirstFile, false};
    StatusFile second{kSecondFile, false};
    // All four reads are made, in this order, whatever the earlier ones gave.
    bool aborted = read_key(kAbortKey, first) == 1;
    aborted = read_key(kAbortKey, second) == 1 || aborted;
    bool succeeded = read_key(kSuccessKey, first) == 1;
    succeeded = read_key(kSuccessKey, second) == 1 && succeeded;
    if (aborted) {
        return 1;
    }
    return succeeded ? 2 : 0;
}
