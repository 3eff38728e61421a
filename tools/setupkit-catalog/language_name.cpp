/*
 * Tells whether a folder name is a POSIX language name by peeling it from the right. First comes
 * an optional "@modifier" of ASCII letters and digits, then a two- or three-letter lowercase code,
 * then an optional country of two capitals or three digits.
 */
#include "language_name.h"

#include <algorithm>

namespace catalog_tool {
namespace {

bool all_of(std::string_view text, bool (*pred)(char)) {
    return std::all_of(text.begin(), text.end(), pred);
}

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
    return is_lower(c) || is_upper(c) || is_digit(c);
}

} // namespace

bool is_language_name(std::string_view name) {
    const std::size_t at = name.find('@');
    if (at != std::string_view::npos) {
        const std::string_view modifier = name.substr(at + 1);
        if (modifier.empty() || !all_of(modifier, is_alnum)) {
            return false;
        }
        name = name.substr(0, at);
    }
    const std::size_t underscore = name.find('_');
    const std::string_view code = name.substr(0, underscore);
    if (code.size() < 2 || code.size() > 3 || !all_of(code, is_lower)) {
        return false;
    }
    if (underscore == std::string_view::npos) {
        return true;
    }
    const std::string_view country = name.substr(underscore + 1);
    // "es_419" passes by its digits and "pt_BR" by its capitals; "pt_br", "de_" and "e" fail.
    return (country.size() == 2 && all_of(country, is_upper)) ||
           (country.size() == 3 && all_of(country, is_digit));
}

} // namespace catalog_tool
