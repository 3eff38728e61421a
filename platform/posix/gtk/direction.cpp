// See direction.h.
#include "direction.h"

#include <algorithm>
#include <cstdlib>

namespace sk::gtk {

namespace {

// ISO 639 codes of the languages whose usual script runs right to left ("iw" is Hebrew's old
// code, still met in locale names).
constexpr std::string_view kRightToLeft[] = {"ar", "arc", "ckb", "dv",  "fa", "he", "iw",
                                             "ks", "ps",  "sd",  "syr", "ug", "ur", "yi"};

// Script modifiers that write a right-to-left language left to right ("sd_IN@devanagari").
constexpr std::string_view kLeftToRightScripts[] = {"latin", "devanagari", "cyrillic"};

// As gettext: "C.UTF-8" is a locale of its own, whose messages LANGUAGE chooses.
bool is_c(std::string_view locale) {
    return locale == "C" || locale == "POSIX";
}

const char* first_set(std::initializer_list<const char*> values) {
    for (const char* v : values) {
        if (v != nullptr && *v != '\0') {
            return v;
        }
    }
    return nullptr;
}

} // namespace

std::string message_language(const MessageLocale& env) {
    const char* locale = first_set({env.lc_all, env.lc_messages, env.lang});
    if (locale == nullptr || is_c(locale)) {
        return "";
    }
    if (env.language != nullptr) {
        std::string_view list = env.language;
        while (!list.empty()) {
            const std::size_t colon = std::min(list.find(':'), list.size());
            if (colon > 0) {
                return std::string(list.substr(0, colon));
            }
            list.remove_prefix(1);
        }
    }
    return locale;
}

std::string message_language() {
    return message_language({std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                             std::getenv("LC_MESSAGES"), std::getenv("LANG")});
}

bool right_to_left(std::string_view language) {
    const std::size_t at = language.find('@');
    if (at != std::string_view::npos &&
        std::find(std::begin(kLeftToRightScripts), std::end(kLeftToRightScripts),
                  language.substr(at + 1)) != std::end(kLeftToRightScripts)) {
        return false;
    }
    const std::string_view code = language.substr(0, language.find_first_of("_.@"));
    return std::find(std::begin(kRightToLeft), std::end(kRightToLeft), code) !=
           std::end(kRightToLeft);
}

} // namespace sk::gtk
