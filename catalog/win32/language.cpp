// The language list on Windows: LANGUAGE when set, as Windows ports of gettext honour it;
// otherwise the user's UI language, then the user's locale, each as "ll_CC" from the locale API.
#include <cstdlib>

#include "language.h"
#include "winapi.h"

namespace catalog {
namespace {

std::string locale_info(LCID locale, LCTYPE type) {
    char value[16];
    const int n = GetLocaleInfoA(locale, type, value, sizeof value);
    return n > 1 ? std::string(value, static_cast<std::size_t>(n - 1)) : std::string();
}

// "ll_CC" of a locale, "ll" when it names no country, "" when Windows does not know it.
std::string posix_name(LCID locale) {
    const std::string language = locale_info(locale, LOCALE_SISO639LANGNAME);
    const std::string country = locale_info(locale, LOCALE_SISO3166CTRYNAME);
    return language.empty() || country.empty() ? language : language + "_" + country;
}

} // namespace

std::vector<std::string> preferred_languages() {
    const char* priority = std::getenv("LANGUAGE");
    if (priority != nullptr && *priority != '\0') {
        return languages_from_priority_list(priority);
    }
    std::vector<std::string> list;
    add_language(posix_name(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT)), list);
    add_language(posix_name(GetUserDefaultLCID()), list);
    return list;
}

} // namespace catalog
