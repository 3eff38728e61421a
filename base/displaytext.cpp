// See displaytext.h.
#include "sk/base/displaytext.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "sk/base/ascii.h"

namespace sk::text {

namespace {

// Windows-1252 from 0x80 to 0x9F; the undefined bytes map to the C1 code point of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t from_cp1252(unsigned char b) {
    return b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b;
}

// The length of the well-formed UTF-8 sequence text starts with, its character in *c; 0 when
// it starts with none.
std::size_t utf8_sequence(std::string_view text, char32_t* c) {
    auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *c = lead;
        return 1;
    }
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2, least = 0x80, *c = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3, least = 0x800, *c = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4, least = 0x10000, *c = lead & 0x07U;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0U) != 0x80U) {
            return 0;
        }
        *c = (*c << 6U) | (b & 0x3FU);
    }
    bool surrogate = *c >= 0xD800 && *c <= 0xDFFF;
    return *c < least || *c > 0x10FFFF || surrogate ? 0 : length;
}

bool is_control(char32_t c) {
    return (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F);
}

struct Range {
    char32_t first;
    char32_t last;
};

bool in(std::span<const Range> ranges, char32_t c) {
    return std::ranges::any_of(ranges, [c](Range r) { return c >= r.first && c <= r.last; });
}

// Characters a reader cannot see that change how the text around them reads.
constexpr Range kInvisible[] = {
    {0x061C, 0x061C}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF},
};

// Characters that take no column of their own: combining marks of the common blocks, the
// Hangul medial and final jamo, variation selectors, and the invisible ones.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1160, 0x11FF}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// East Asian wide and fullwidth characters: two columns each.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0U | (c >> 6U));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0U | (c >> 12U));
        out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    } else {
        out += static_cast<char>(0xF0U | (c >> 18U));
        out += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
        out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    }
}

// True when a locale name's character set (after the '.', before any '@'; the whole name when
// it has no '.') is UTF-8.
bool names_utf8(std::string_view locale) {
    if (std::size_t dot = locale.find('.'); dot != std::string_view::npos) {
        locale.remove_prefix(dot + 1);
    }
    locale = locale.substr(0, locale.find('@'));
    std::string folded;
    for (char c : locale) {
        if (c != '-') {
            folded += ascii::to_lower(c);
        }
    }
    return folded == "utf8";
}

// Calls f with each character of text as the reading rule gives it (see display_text).
template <typename F> void each_character(std::string_view text, F&& f) {
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t length = utf8_sequence(text, &c);
        if (length == 0) {
            c = from_cp1252(static_cast<unsigned char>(text[0]));
            length = 1;
        }
        text.remove_prefix(length);
        f(c);
    }
}

} // namespace

std::string display_text(std::string_view text, Charset charset, Origin origin) {
    std::string out;
    out.reserve(text.size());
    each_character(text, [&](char32_t c) {
        if (is_control(c) || (charset == Charset::ascii && c > 0x7F) ||
            (origin == Origin::outside && in(kInvisible, c))) {
            out += kPlaceholder;
        } else {
            append_utf8(out, c);
        }
    });
    return out;
}

std::size_t display_columns(std::string_view text) {
    std::size_t columns = 0;
    each_character(text, [&](char32_t c) {
        columns += in(kZeroWidth, c) || in(kInvisible, c) ? 0 : in(kWide, c) ? 2 : 1;
    });
    return columns;
}

std::string to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    each_character(text, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

std::string_view first_character(std::string_view text) {
    if (text.empty()) {
        return text;
    }
    char32_t c = 0;
    std::size_t length = utf8_sequence(text, &c);
    return text.substr(0, length == 0 ? 1 : length);
}

Charset locale_charset(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* value : {lc_all, lc_ctype, lang}) {
        if (value != nullptr && *value != '\0') {
            return names_utf8(value) ? Charset::utf8 : Charset::ascii;
        }
    }
    return Charset::ascii;
}

Charset output_charset() {
    return locale_charset(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

} // namespace sk::text
