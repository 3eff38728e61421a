// The catalog library's C interface: one selected module at a time, read whole when selected,
// with its translations into the user's languages (language.h). Nothing throws across it: each
// operation runs behind one boundary that turns a failure into a line on stderr and a result.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "catalog.h"
#include "language.h"
#include "module.h"
#include "sk/base/diag.h"

#define CATALOG_EXPORT extern "C" CATALOG_API

namespace {

struct State {
    std::string directory;
    std::string module; // as the caller named it, for messages and placeholders
    catalog::ModuleTexts texts;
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

// Writes text for a message without asking for memory: printable ASCII as it is, every other
// byte as '?' (the display rules' own placeholder, without their allocations).
void put_plain(const char* text) noexcept {
    for (; *text != '\0'; ++text) {
        const bool plain = *text >= ' ' && *text <= '~';
        std::fputc(plain ? *text : '?', stderr);
    }
}

// "<operation> <name>: <reason>", through the display rules when memory allows, else plainly.
void report_failure(const char* operation, const char* name, const char* reason) noexcept {
    try {
        std::string line = operation;
        if (name != nullptr) {
            line = line + " " + name;
        }
        sk::report(line + ": " + reason);
    } catch (...) {
        put_plain(sk::program_name());
        std::fputs(": ", stderr);
        put_plain(operation);
        if (name != nullptr) {
            std::fputc(' ', stderr);
            put_plain(name);
        }
        std::fputs(": ", stderr);
        put_plain(reason);
        std::fputc('\n', stderr);
    }
}

// The one boundary between the C interface and the C++ inside: runs body and turns whatever it
// throws into a line on stderr and the result `failed`. name (may be null) is what the operation
// was about, for the message.
template <class Body>
int guarded(const char* operation, const char* name, int failed, Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        report_failure(operation, name, "not enough memory");
    } catch (const std::exception& e) {
        report_failure(operation, name, e.what());
    }
    return failed;
}

// Drops the translations the program cannot be given without loss (on Windows: characters the
// ANSI code page lacks), each with a message, and converts the rest to program text.
void to_program_texts(catalog::ModuleTexts& loaded) {
    auto& files = loaded.files;
    for (auto it = files.begin(); it != files.end();) {
        std::string why = catalog::to_program_texts(it->texts, it->language.empty());
        if (!why.empty()) {
            sk::report(it->path + ": " + why + "; skipped for the next language");
            it = files.erase(it);
        } else {
            ++it;
        }
    }
}

int select_module(const char* name) {
    State& s = the_state();
    s.texts.files.clear();
    s.module = name != nullptr ? name : "";
    std::vector<std::string> diagnostics;
    catalog::ModuleTexts loaded =
        catalog::load_module(directory(), s.module, catalog::preferred_languages(), diagnostics);
    report_all(diagnostics);
    to_program_texts(loaded);
    s.texts = std::move(loaded); // only whole: a failure on the way leaves no module selected
    return s.texts.files.empty() ? 0 : 1;
}

int get_text(catalog_dword number, char* buffer) {
    const State& s = the_state();
    const auto found = catalog::look_up(s.texts, number);
    if (!found) {
        const std::string module = s.module.empty() ? "(none)" : s.module;
        if (!s.texts.files.empty()) {
            sk::report("no text " + std::to_string(number) + " in " + s.texts.files.back().path);
        }
        catalog::copy_text("[missing text " + module + " " + std::to_string(number) + "]", buffer);
        return 0;
    }
    const std::size_t kept = catalog::copy_text(found->text, buffer);
    if (kept < found->text.size()) {
        sk::report("text " + std::to_string(number) + " in " + found->source->path + " has " +
                   std::to_string(found->text.size()) + " bytes; cut to " + std::to_string(kept));
    }
    return 1;
}

} // namespace

CATALOG_EXPORT int CatalogStartup(catalog_dword* pVersion) CATALOG_NOEXCEPT {
    return guarded("catalog", nullptr, 1, [&] {
        find_directory();
        if (pVersion != nullptr) {
            *pVersion = 1;
        }
        return 1;
    });
}

CATALOG_EXPORT int CatalogSelectModule(const char* pszModule) CATALOG_NOEXCEPT {
    return guarded("catalog module", pszModule, 0, [&] { return select_module(pszModule); });
}

CATALOG_EXPORT int CatalogGetText(catalog_dword nNumber, char* pszBuffer) CATALOG_NOEXCEPT {
    if (pszBuffer == nullptr) {
        return 0;
    }
    return guarded("catalog text", nullptr, 0, [&] {
        pszBuffer[0] = '\0'; // what a caller finds when the text cannot be had
        return get_text(nNumber, pszBuffer);
    });
}
