// The kit's own words on the terminal (the prompt lines, the shutdown notice) in the user's
// language: gettext's text domain "setupkit", whose catalogs lie in share/locale beside the
// directory of the running program (installed or in the build tree alike).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sk::words {

// msgid in the language of the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as gettext
// reads them), as UTF-8; msgid itself where there is no translation.
std::string tr(const char* msgid);

// The same for a text about n things: the translation's form for n (msgid for 1 in English),
// with n put in place of its "%u". A translation is never used as a printf format.
std::string tr_number(const char* msgid, const char* msgid_plural, unsigned long n);

// How the user's locale reads a typed reply: true yes, false no, std::nullopt neither.
std::optional<bool> locale_reply(std::string_view reply);

// The rule behind locale_reply, given the locale's expressions (nl_langinfo's YESEXPR and
// NOEXPR, extended regular expressions) and its whole words (YESSTR, NOSTR): a reply counts when
// its expression matches it and it is either one character or the whole word (in any ASCII
// case), so that a stray word that merely begins like an answer is asked again.
std::optional<bool> match_reply(std::string_view reply, const char* yesexpr, const char* noexpr,
                                const char* yesstr, const char* nostr);

} // namespace sk::words
