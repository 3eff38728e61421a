// Which way the dialog reads: right to left for the languages written that way.
#pragma once

#include <string>
#include <string_view>

namespace sk::gtk {

// The locale variables gettext reads for messages, as the environment has them (null: unset).
struct MessageLocale {
    const char* language = nullptr; // LANGUAGE
    const char* lc_all = nullptr;
    const char* lc_messages = nullptr;
    const char* lang = nullptr;
};

// The language messages are shown in, read as gettext reads it: the first entry of LANGUAGE
// unless the locale for messages is C or POSIX; else the locale for messages, the first
// non-empty of LC_ALL, LC_MESSAGES, LANG. Empty for C, POSIX or nothing set (C.UTF-8 is
// not C here: LANGUAGE counts under it, as in gettext).
std::string message_language(const MessageLocale& env);

// The same, from this process's environment.
std::string message_language();

// True for a language written right to left (Arabic, Hebrew, Persian, Urdu, ...), given as a
// locale name ("he", "he_IL.UTF-8"; not "sd_IN@devanagari": a script modifier overrides).
bool right_to_left(std::string_view language);

} // namespace sk::gtk
