/*
 * Reads and checks the INI text rules: trimming blanks, stripping one pair of matching quotes,
 * checking that a name or value can be written without breaking its line, reading numbers, and
 * splitting a key line into name and value. Every validity check goes through
 * has_line_break_or_nul, which scans eight bytes at a time. read_key_line cuts a line at its first
 * NUL before read_key_text parses it.
 */
#include "sk/ini/rules.h"

#include <algorithm>

#include "sk/base/ascii.h"
#include "sk/base/words.h"

namespace ini {

namespace {

namespace words = sk::words;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_line_break_or_nul(char c) {
    return c == '\n' || c == '\r' || c == '\0';
}

// Whether a word of text holds one: none does when none of its bytes is below CR, the highest.
bool has_line_break_or_nul(std::uint64_t word) {
    if (!words::has_below(word, '\r' + 1)) {
        return false;
    }
    // Only reached when some byte is at most CR: a tab (9) passes the screen but then fails each
    // byte test here.
    for (int i = 0; i < 8; ++i, word >>= 8) {
        if (is_line_break_or_nul(static_cast<char>(word & 0xFFU))) {
            return true;
        }
    }
    return false;
}

// Eight bytes at a time, as every name and value written is checked.
bool has_line_break_or_nul(std::string_view text) {
    const char* const p = text.data();
    const std::size_t size = text.size();
    if (size < 4) {
        for (const char c : text) {
            if (is_line_break_or_nul(c)) {
                return true;
            }
        }
        return false;
    }
    if (size <= 8) {
        return has_line_break_or_nul(words::load_short(p, size));
    }
    // Whole words stop before the last byte: for 20 bytes, words at 0 and 8 are read here, then
    // the last word at 12 repeats bytes 12 to 15.
    for (std::size_t i = 0; i + 8 < size; i += 8) {
        if (has_line_break_or_nul(words::load8(p + i))) {
            return true;
        }
    }
    return has_line_break_or_nul(words::load8(p + size - 8)); // may overlap the word before
}

} // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == '"' || text.front() == '\'')) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

bool is_valid_section_name(std::string_view name) {
    const std::string_view t = trim(name);
    // The name is checked trimmed, so "  a " passes; it must be non-empty and hold no ']', CR, LF
    // or NUL.
    return !t.empty() && !has_line_break_or_nul(t) && t.find(']') == std::string_view::npos;
}

bool is_valid_key_name(std::string_view name) {
    const std::string_view t = trim(name);
    // A name starting with ';' would read back as a comment in read_key_text, and an '=' would
    // split the line at the wrong place.
    return !t.empty() && !has_line_break_or_nul(t) && t.find('=') == std::string_view::npos &&
           t.front() != ';' && t.front() != '[';
}

bool is_valid_value(std::string_view value) {
    return !has_line_break_or_nul(value);
}

bool needs_quotes(std::string_view value) {
    // Edge blanks would be trimmed away on reading, and a value like 'x' or "x" would lose its
    // quotes to unquote, so all of these are quoted.
    return !value.empty() && (is_blank(value.front()) || is_blank(value.back()) ||
                              unquote(value).size() != value.size());
}

std::string encode_value(std::string_view value) {
    const bool quote = needs_quotes(value);
    std::string out;
    out.reserve(value.size() + (quote ? 2 : 0));
    append_encoded(out, value, quote);
    return out;
}

std::optional<std::uint32_t> parse_number(std::string_view value) {
    const std::string_view text = trim(value);
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t base = 10;
    // Only a lowercase prefix counts: "0X1F" stays base 10, reads '0', stops at 'X' and gives 0.
    if (text.substr(i, 2) == "0x") {
        base = 16;
        i += 2;
    }
    std::uint32_t result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (base == 16 && sk::ascii::to_lower(c) >= 'a' && sk::ascii::to_lower(c) <= 'f') {
            digit = static_cast<std::uint32_t>(sk::ascii::to_lower(c) - 'a' + 10);
        } else {
            // Reading stops at the first non-digit, so "12abc" gives 12, and a lone "-" gives 0
            // rather than nullopt.
            break;
        }
        result = result * base + digit; // wraps, as the number is read modulo 2^32
    }
    // Negation is also modulo 2^32: "-1" gives 0xFFFFFFFF.
    return negative ? 0U - result : result;
}

std::optional<KeyLine> read_key_line(std::string_view line) {
    return read_key_text(line.substr(0, line.find('\0')));
}

std::optional<KeyLine> read_key_text(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && is_blank(text[first])) {
        ++first;
    }
    // Blank lines and lines whose first non-blank byte is ';' hold no key.
    if (first == text.size() || text[first] == ';') {
        return std::nullopt;
    }
    const std::size_t equals = text.find('=', first);
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    // The name starts at a byte that is not blank: only its end is trimmed.
    std::string_view name = text.substr(first, equals - first);
    while (!name.empty() && is_blank(name.back())) {
        name.remove_suffix(1);
    }
    // "  = x" has an empty name and is not a key line.
    if (name.empty()) {
        return std::nullopt;
    }
    // The value is trimmed on both sides, but any quotes around it are kept.
    return KeyLine{name, trim(text.substr(equals + 1))};
}

} // namespace ini
