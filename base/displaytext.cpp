// See displaytext.h.
#include "sk/base/displaytext.h"

#include <cstdlib>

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

std::string display_text(std::string_view text, Charset charset) {
    std::string out;
    out.reserve(text.size());
    each_character(text, [&](char32_t c) {
        if (is_control(c) || (charset == Charset::ascii && c > 0x7F)) {
            out += kPlaceholder;
        } else {
            append_utf8(out, c);
        }
    });
    return out;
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
