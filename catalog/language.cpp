// The language list by gettext's rules, from given values of the environment.
#include "language.h"

#include <algorithm>

namespace catalog {
namespace {

// The part before the first '.' or '@' decides, so "C.UTF-8", "POSIX@euro", an empty name and one
// such as ".UTF-8" all count as the C locale.
bool is_c_locale(std::string_view name) {
    const std::string_view bare = name.substr(0, name.find_first_of(".@"));
    return bare.empty() || bare == "C" || bare == "POSIX";
}

// Returns the first value that is set and not empty; an empty variable counts as unset.
const char* first_set(std::initializer_list<const char*> values) {
    for (const char* value : values) {
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return nullptr;
}

// A folder name a language may give: letters, digits, '_', '-' and one '@' part; nothing that
// could step out of the catalog directory.
bool is_plain_name(std::string_view name) {
    // A second '@' passes here; language_variants refuses it itself.
    return !name.empty() && name.front() != '@' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '@';
           });
}

} // namespace

std::vector<std::string> language_variants(std::string_view name) {
    // ll[_CC][.codeset][@modifier]
    const std::size_t at = name.find('@');
    const std::string_view modifier = at == std::string_view::npos ? "" : name.substr(at);
    // The head stops at the first '.' or '@'. Example "pt_BR.UTF-8@latin": head "pt_BR", modifier
    // "@latin", variants "pt_BR@latin", "pt_BR", "pt@latin", "pt".
    const std::string_view head = name.substr(0, std::min(at, name.find('.')));
    if (is_c_locale(name) || !is_plain_name(std::string(head) + std::string(modifier)) ||
        modifier.find('@', 1) != std::string_view::npos) {
        return {};
    }
    const std::string_view language = head.substr(0, head.find('_'));
    std::vector<std::string> variants;
    // add drops repeats, so "de" yields "de" once although head and language are both "de".
    auto add = [&](std::string_view base, std::string_view mod) {
        std::string v = std::string(base) + std::string(mod);
        if (std::find(variants.begin(), variants.end(), v) == variants.end()) {
            variants.push_back(std::move(v));
        }
    };
    if (!modifier.empty()) {
        add(head, modifier);
    }
    add(head, "");
    if (!modifier.empty()) {
        add(language, modifier);
    }
    add(language, "");
    return variants;
}

void add_language(std::string_view name, std::vector<std::string>& list) {
    for (std::string& variant : language_variants(name)) {
        if (std::find(list.begin(), list.end(), variant) == list.end()) {
            list.push_back(std::move(variant));
        }
    }
}

std::vector<std::string> languages_from_priority_list(std::string_view priority) {
    std::vector<std::string> list;
    while (!priority.empty()) {
        const std::size_t colon = priority.find(':');
        const std::string_view name = priority.substr(0, colon);
        // The empty-name guard lets "de::fr" go on past the empty entry, which gives no variants,
        // instead of ending there as C would; "de:C:fr" gives only "de".
        if (!name.empty() && is_c_locale(name)) {
            break;
        }
        add_language(name, list);
        priority = colon == std::string_view::npos ? "" : priority.substr(colon + 1);
    }
    return list;
}

std::vector<std::string> languages_from_environment(const LanguageEnvironment& env) {
    const char* locale = first_set({env.lc_all, env.lc_messages, env.lang});
    std::vector<std::string> list;
    if (locale == nullptr || is_c_locale(locale)) {
        return list;
    }
    const std::string_view priority = env.language != nullptr ? env.language : "";
    // A LANGUAGE of nothing but colons counts as unset. Otherwise the priority list replaces the
    // locale entirely, even when it yields nothing: "C:de" gives an empty list.
    if (priority.find_first_not_of(':') != std::string_view::npos) {
        return languages_from_priority_list(priority);
    }
    add_language(locale, list);
    return list;
}

} // namespace catalog
