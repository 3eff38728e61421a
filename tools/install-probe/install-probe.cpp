// install-probe: tells how an installation ended from the status keys of two INI files at fixed
// paths. Exit code 1 when either file records an abort, 2 when both record success, 0 otherwise.
// It ignores its command line and writes nothing.
#include "winapi.h"

namespace {
constexpr const char* kSection = "INSTALL";
constexpr const char* kAbortKey = "InstallAborted";
constexpr const char* kSuccessKey = "Success";
constexpr INT kDefault = 99; // an absent file, section or key: neither abort nor success
constexpr const char* kFirstFile = "c:\\windows\\tulex.ini";
constexpr const char* kSecondFile = "c:\\tuw\\tulex.ini";
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    bool aborted = false;
    bool succeeded = true;
    // All four reads are made, in this order, whatever the earlier ones gave.
    if (GetPrivateProfileIntA(kSection, kAbortKey, kDefault, kFirstFile) == 1) {
        aborted = true;
    }
    if (GetPrivateProfileIntA(kSection, kAbortKey, kDefault, kSecondFile) == 1) {
        aborted = true;
    }
    if (GetPrivateProfileIntA(kSection, kSuccessKey, kDefault, kFirstFile) != 1) {
        succeeded = false;
    }
    if (GetPrivateProfileIntA(kSection, kSuccessKey, kDefault, kSecondFile) != 1) {
        succeeded = false;
    }
    if (aborted) {
        return 1;
    }
    return succeeded ? 2 : 0;
}
