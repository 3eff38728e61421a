// Where DRENLIB.dll lies: the module that holds one of its own functions. Asked in UTF-16 and
// kept as UTF-8, so a folder name the ANSI code page cannot spell still leads to the catalog.
#include "module.h"
#include "sk/base/wide.h"
#include "winapi.h"

namespace catalog {

// DRENLIB.dll lies in bin\ beside the programs, where Windows looks for a program's DLLs.
const char* const kCatalogFromLibrary = "../share/setupkit/catalog";

std::string library_directory() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&library_directory), &self)) {
        return "";
    }
    // Windows paths end at 32,767 characters; the area grows until one fits.
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, file.data(), static_cast<DWORD>(file.size()));
        if (n == 0) {
            return "";
        }
        if (n < file.size()) {
            file.resize(n);
            break;
        }
        if (file.size() > 0x8000) {
            return "";
        }
        file.resize(file.size() * 2);
    }
    const std::size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "." : sk::narrow(std::wstring_view(file).substr(0, slash));
}

} // namespace catalog
