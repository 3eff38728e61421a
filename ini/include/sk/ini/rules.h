// The INI reading and writing rules by themselves: how a line names a key, which names and values
// a line can carry, how a value is written so that it reads back as given, how a value reads as a
// number. The engine (document.h) reads and writes by them; a program that has the system's own
// profile operations links them alone (the sk_ini_rules target) to write by the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ini {

// Removes outer spaces and tabs.
std::string_view trim(std::string_view text);
// Removes one pair of matching outer quotes (`"` or `'`) when text is at least two long.
std::string_view unquote(std::string_view text);

// A section name can be written when, trimmed, it is not empty and holds no `]`, line break or
// NUL.
bool is_valid_section_name(std::string_view name);
// A key name can be written when, trimmed, it is not empty, holds no `=`, line break or NUL, and
// does not start with `;` or `[`.
bool is_valid_key_name(std::string_view name);
// A value can be written when it holds no line break or NUL.
bool is_valid_value(std::string_view value);
// The text to write after `=` so that the line reads back as value: value itself, or value in
// double quotes when its outer blanks or outer quotes would otherwise be lost.
std::string encode_value(std::string_view value);
// The same in parts, for a line built without a string for the value: whether the value goes
// in quotes, and the value appended to line, in quotes when quote is set.
bool needs_quotes(std::string_view value);
inline void append_encoded(std::string& line, std::string_view value, bool quote) {
    if (quote) {
        line.append(1, '"').append(value).append(1, '"');
    } else {
        line.append(value);
    }
}

// Reads a value as an unsigned 32-bit number: leading blanks, an optional sign, a `0x` prefix
// for hexadecimal, then digits up to the first other character; no digits give 0, a minus sign
// negates and the result wraps modulo 2^32. Returns nothing for an empty or blank value, which
// callers answer with their default.
std::optional<std::uint32_t> parse_number(std::string_view value);

// A key line's name and value (quotes kept), both trimmed of outer blanks: views into the line.
struct KeyLine {
    std::string_view name;
    std::string_view value;
};

// Reads a line's text (without its line ending) as a key line: the name runs to the first `=`.
// Nothing for a comment (`;` first after blanks), a line without `=` and a line with an empty key
// name. A NUL ends the part of the line that is read.
std::optional<KeyLine> read_key_line(std::string_view line);
// The same for the part of a line that is read, up to its first NUL.
std::optional<KeyLine> read_key_text(std::string_view text);

} // namespace ini
