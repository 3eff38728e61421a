// The catalog library's C interface: one selected module at a time, read whole when selected.
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog.h"
#include "module.h"
#include "sk/base/diag.h"

#define CATALOG_EXPORT extern "C" CATALOG_API

namespace {

struct State {
    std::string directory;
    std::string module; // as the caller named it, for messages and placeholders
    std::string file;   // "" when the module could not be read
    catalog::Texts texts;
};

State& the_state() {
    static State state;
    return state;
}

void find_directory() {
    the_state().directory = catalog::catalog_directory(
        catalog::environment_path("DRENLIB_CATALOG").c_str(), catalog::library_directory());
}

// The directory found by the last CatalogStartup; a caller that skipped it gets one found now.
const std::string& directory() {
    if (the_state().directory.empty()) {
        find_directory();
    }
    return the_state().directory;
}

void report_all(const std::vector<std::string>& messages) {
    for (const std::string& m : messages) {
        sk::report(m);
    }
}

} // namespace

CATALOG_EXPORT int CatalogStartup(catalog_dword* pVersion) {
    find_directory();
    if (pVersion != nullptr) {
        *pVersion = 1;
    }
    return 1;
}

CATALOG_EXPORT int CatalogSelectModule(const char* pszModule) {
    State& s = the_state();
    s.module = pszModule != nullptr ? pszModule : "";
    s.file.clear();
    s.texts.clear();

    std::vector<std::string> diagnostics;
    std::string file = catalog::find_module_file(directory(), s.module, diagnostics);
    std::string content;
    if (!file.empty() && catalog::read_module_file(file, content, diagnostics)) {
        s.file = file;
        s.texts = catalog::parse_module(content, file, diagnostics);
        for (auto& [number, text] : s.texts) {
            text = catalog::to_program_text(text);
        }
    }
    report_all(diagnostics);
    return s.file.empty() ? 0 : 1;
}

CATALOG_EXPORT int CatalogGetText(catalog_dword nNumber, char* pszBuffer) {
    const State& s = the_state();
    auto it = s.texts.find(nNumber);
    if (it == s.texts.end()) {
        std::string module = s.module.empty() ? "(none)" : s.module;
        if (!s.file.empty()) {
            sk::report("no text " + std::to_string(nNumber) + " in " + s.file);
        }
        catalog::copy_text("[missing text " + module + " " + std::to_string(nNumber) + "]",
                           pszBuffer);
        return 0;
    }
    if (catalog::copy_text(it->second, pszBuffer)) {
        sk::report("text " + std::to_string(nNumber) + " in " + s.file + " has " +
                   std::to_string(it->second.size()) + " bytes; cut to " +
                   std::to_string(CATALOG_TEXT_MAX - 1));
    }
    return 1;
}
