// Where this library's file lies, found through the loader's record of one of its own functions.
#include <dlfcn.h>

#include "module.h"

namespace catalog {

// The library is the kit's own, kept in its private directory beside the GTK plugin; the build
// tells how far that lies from share/ (cmake/install-layout.cmake).
const char* const kCatalogFromLibrary = SK_CATALOG_FROM_LIBRARY;

std::string library_directory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&library_directory), &info) == 0 ||
        info.dli_fname == nullptr) {
        return "";
    }
    std::string file = info.dli_fname;
    std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

} // namespace catalog
