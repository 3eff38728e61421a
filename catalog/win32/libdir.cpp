// Where DRENLIB.dll lies: the module that holds one of its own functions.
#include "module.h"
#include "winapi.h"

namespace catalog {

// DRENLIB.dll lies in bin\ beside the programs, where Windows looks for a program's DLLs.
const char* const kCatalogFromLibrary = "../share/setupkit/catalog";

std::string library_directory() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&library_directory), &self)) {
        return "";
    }
    char file[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(self, file, sizeof file);
    if (n == 0 || n >= sizeof file) {
        return "";
    }
    const std::string path(file, n);
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace catalog
