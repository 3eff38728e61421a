// How text from outside the program (catalog texts, captions, names of files and displays)
// becomes text that is safe to show in a dialog, on a terminal or on stderr: the one place that
// decides how 8-bit message text is read and which characters may reach the output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sk::text {

// What an output can carry.
enum class Charset { utf8, ascii };

// Where a text comes from. Catalog texts are the product's own words and keep every visible
// character, the marks that right-to-left translations need among them. Outside text (a file
// name, a value from the environment, a reply from another process) quoted in a message could
// use the invisible ones to disguise itself (an override that makes "sey" read "yes"), so for
// outside text the bidirectional controls U+202A to U+202E and U+2066 to U+2069 and the
// invisible characters (U+061C, U+200B to U+200F, U+2028, U+2029, U+2060 to U+2064, U+FEFF)
// are shown as kPlaceholder too.
enum class Origin { catalog, outside };

// Shown in place of every control character, and of every character an ASCII output cannot
// carry.
inline constexpr char kPlaceholder = '?';

// Returns the text as it is to be shown. Each well-formed UTF-8 sequence is read as the
// character it encodes; every other byte (a lone continuation byte, an overlong form, an
// encoded surrogate, a cut sequence) is read on its own as its Windows-1252 character, the five
// bytes Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) as U+0081 and so on. Then every
// control character but line feed and tab (C0, DEL, U+0080 to U+009F) becomes kPlaceholder, and
// for ascii so does every character above U+007F; for outside text, so does every invisible one
// (Origin). The result is UTF-8 (plain ASCII for ascii).
std::string display_text(std::string_view text, Charset charset, Origin origin = Origin::catalog);

// The columns a display text (UTF-8) takes on a terminal: two for a wide East Asian character,
// none for a combining mark or an invisible character, one for every other.
std::size_t display_columns(std::string_view text);

// The text read by the same rule as display_text, every character kept: UTF-8 for the outputs
// that make their own choice of what to show (the catalog's conversion to a code page).
std::string to_utf8(std::string_view text);

// The bytes of the first character of text as display_text reads it: a whole well-formed UTF-8
// sequence, otherwise one byte; "" for an empty text.
std::string_view first_character(std::string_view text);

// The charset a locale setting names. The first of the three values that is set and not empty
// decides (as LC_ALL, LC_CTYPE and LANG do); utf8 when its character set is UTF-8 ("UTF-8" or
// "utf8" in any case, as in "C.UTF-8" or "de_DE.utf8@euro"), ascii for anything else, and when
// none is set.
Charset locale_charset(const char* lc_all, const char* lc_ctype, const char* lang);

// locale_charset() of this process's environment: what its terminal and its stderr get.
Charset output_charset();

// text as this process's stderr is to get it: shown by display_text as outside text (stderr
// lines quote file names and other outside text), then on POSIX in the
// output_charset(); on Windows, whose programs do not read the locale variables, in the
// console's output code page when stderr is a console, otherwise in the ANSI code page (a
// character the code page lacks becomes '?'). Per system: posix/ or win32/output_text.cpp.
std::string output_text(std::string_view text);

} // namespace sk::text
