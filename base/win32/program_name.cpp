// The program's name on Windows: the file name of the running executable, without its
// directory and without ".exe".
#include <windows.h>

#include <string>
#include <string_view>

#include "sk/base/ascii.h"
#include "sk/base/diag.h"

namespace sk {

namespace {

// Windows paths end at 32,767 characters; the area grows until one fits.
std::string executable_path() {
    std::string path(MAX_PATH, '\0');
    while (path.size() <= 0x10000) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return "";
        }
        if (n < path.size()) { // a path that filled the area may have been cut: read again
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
    return "";
}

std::string name_of(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    constexpr std::string_view kSuffix = ".exe";
    if (name.size() > kSuffix.size() &&
        ascii::equal_ignoring_case(std::string_view(name).substr(name.size() - kSuffix.size()),
                                   kSuffix)) {
        name.resize(name.size() - kSuffix.size());
    }
    return name.empty() ? "setupkit" : name;
}

} // namespace

const char* program_name() {
    static const std::string name = name_of(executable_path());
    return name.c_str();
}

} // namespace sk
