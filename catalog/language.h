// Which translations of the catalog a user gets, most preferred first.
//
// Translations lie beside the base modules: <catalog>/<MODULE>.cat is the base module,
// <catalog>/<lang>/<MODULE>.cat its translation into <lang>, a POSIX language name such as
// "de", "pt_BR", "sr@latin" or "zh_TW" (the folder's name is matched exactly; the module's name
// ignoring ASCII case, as for the base).
//
// A language list names folders to try, in order; the base comes after the last of them. It
// never holds a codeset and never holds the same name twice. An empty list means the base only.
//
// Part of the catalog library's internal API (target sk_catalog_core): kept stable for the
// tools that link it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// The environment variables that choose the language, each null when unset.
struct LanguageEnvironment {
    const char* language = nullptr;    // LANGUAGE
    const char* lc_all = nullptr;      // LC_ALL
    const char* lc_messages = nullptr; // LC_MESSAGES
    const char* lang = nullptr;        // LANG
};

// The names to try for one locale or language name, most specific first: "ll_CC@mod",
// "ll_CC", "ll@mod", "ll", of those the name has; a codeset (".UTF-8") is dropped. "C",
// "POSIX" (with or without a codeset or modifier) and "" give none; so does a name with other
// characters than letters, digits, '_', '-' and one '@' (nothing can name a folder outside the
// catalog).
std::vector<std::string> language_variants(std::string_view name);

// Appends the variants of name (language_variants) that list does not hold yet.
void add_language(std::string_view name, std::vector<std::string>& list);

// The languages of a LANGUAGE value: its colon-separated names in order, each widened by
// add_language; empty entries are skipped and a "C" or "POSIX" entry ends the list (the base
// from there on, as gettext reads it).
std::vector<std::string> languages_from_priority_list(std::string_view priority);

// The language list by gettext's rules. The locale in force for messages is the first non-empty
// of LC_ALL, LC_MESSAGES and LANG. When it is "C" or "POSIX" (or none is set) the list is empty
// (the base), whatever LANGUAGE says. Otherwise LANGUAGE, when not empty, is a colon-separated
// priority list (languages_from_priority_list) and alone gives the list; else the locale does,
// widened by language_variants.
std::vector<std::string> languages_from_environment(const LanguageEnvironment& env);

// The language list of this process (posix/language.cpp, win32/language.cpp).
//   POSIX: languages_from_environment() of the process environment.
//   Windows: LANGUAGE, when set and not empty, as on POSIX (Windows has no "C" locale to
//   override it); otherwise the user's UI language (GetUserDefaultUILanguage) as "ll_CC", then
//   the user's locale (GetUserDefaultLCID) as "ll_CC", each widened by language_variants.
std::vector<std::string> preferred_languages();

} // namespace catalog
