// See kit_words.h. The user's locale is used for this thread only while a word is looked up
// (uselocale), so the program's own locale stays "C" for everything else it does.
#include "kit_words.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <regex.h>

#include <string>

#include "sk/base/ascii.h"
#include "sk/base/displaytext.h"
#include "sk/base/read_link.h"

namespace sk::words {

namespace {

constexpr const char* kDomain = "setupkit";

// <directory of the running program>/../share/locale (SK_LOCALE_FROM_BIN), where the build and
// every install put the compiled catalogs; empty when the program's path cannot be read.
std::string locale_dir() {
    std::string exe;
    if (read_link("/proc/self/exe", exe) || exe.find('/') == std::string::npos) {
        return {};
    }
    exe.erase(exe.rfind('/'));
    return exe + "/" SK_LOCALE_FROM_BIN;
}

// The user's locale for messages and characters; (locale_t)0 when the environment names one
// that is not installed (gettext then keeps to the original words, as in the C locale).
locale_t user_locale() {
    static const locale_t locale = [] {
        if (const std::string dir = locale_dir(); !dir.empty()) {
            bindtextdomain(kDomain, dir.c_str());
        }
        bind_textdomain_codeset(kDomain, "UTF-8");
        locale_t l = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "", nullptr);
        return l != nullptr ? l : newlocale(LC_MESSAGES_MASK, "", nullptr);
    }();
    return locale;
}

// Runs f with the user's locale in force on this thread.
template <typename F> auto in_user_locale(F&& f) {
    const locale_t user = user_locale();
    const locale_t previous = user != nullptr ? uselocale(user) : nullptr;
    auto result = f();
    if (previous != nullptr) {
        uselocale(previous);
    }
    return result;
}

bool matches(const char* expression, const std::string& reply) {
    regex_t re;
    if (expression == nullptr || *expression == '\0' ||
        regcomp(&re, expression, REG_EXTENDED | REG_NOSUB) != 0) {
        return false;
    }
    const bool found = regexec(&re, reply.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return found;
}

bool one_character(std::string_view reply) {
    return !reply.empty() && text::first_character(reply).size() == reply.size();
}

} // namespace

std::string tr(const char* msgid) {
    return in_user_locale([msgid] { return std::string(dgettext(kDomain, msgid)); });
}

std::string tr_number(const char* msgid, const char* msgid_plural, unsigned long n) {
    std::string text =
        in_user_locale([=] { return std::string(dngettext(kDomain, msgid, msgid_plural, n)); });
    if (const std::size_t at = text.find("%u"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(n));
    }
    return text;
}

std::optional<bool> match_reply(std::string_view reply, const char* yesexpr, const char* noexpr,
                                const char* yesstr, const char* nostr) {
    const std::string line(reply);
    const bool short_enough = one_character(reply);
    if (matches(yesexpr, line) &&
        (short_enough || (yesstr != nullptr && ascii::equal_ignoring_case(reply, yesstr)))) {
        return true;
    }
    if (matches(noexpr, line) &&
        (short_enough || (nostr != nullptr && ascii::equal_ignoring_case(reply, nostr)))) {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> locale_reply(std::string_view reply) {
    return in_user_locale([reply] {
        return match_reply(reply, nl_langinfo(YESEXPR), nl_langinfo(NOEXPR), nl_langinfo(YESSTR),
                           nl_langinfo(NOSTR));
    });
}

} // namespace sk::words
