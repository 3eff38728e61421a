/*
 * Checks one module file at a time, adding one "<path>:<line>: ..." line per problem. It reports
 * bad encoding line by line, texts over the prompts' limit, characters the translation's Windows
 * code page lacks, and message numbers its base module lacks. Message line numbers come from
 * file.lines, which must hold an entry for every number in file.texts, or at_message throws
 * std::out_of_range.
 */
#include "file_checks.h"

#include <cstdio>

#include "catalog.h"
#include "codepage.h"
#include "sk/base/displaytext.h"

namespace catalog_tool {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kTextLimit = CATALOG_TEXT_MAX - 1;

std::string at_line(const ModuleFile& file, std::size_t line) {
    return file.path + ":" + std::to_string(line) + ": ";
}

std::string at_message(const ModuleFile& file, std::uint32_t number) {
    return at_line(file, file.lines.at(number)) + "message " + std::to_string(number);
}

// The offset of the first byte of text that is no part of a well-formed UTF-8 sequence, or npos.
std::size_t invalid_utf8_at(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view c = sk::text::first_character(text.substr(i));
        // A one-byte result of 0x80 or above is treated as a byte that begins no valid sequence;
        // ASCII and longer results pass.
        if (c.size() == 1 && static_cast<unsigned char>(c[0]) >= 0x80) {
            return i;
        }
        i += c.size();
    }
    return std::string_view::npos;
}

// "U+00E9" for the one character c holds (UTF-8).
std::string code_point(std::string_view c) {
    const auto byte = [&c](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    unsigned value = byte(0);
    if (c.size() > 1) {
        // Keeps only the lead byte's payload bits. For "é" (C3 A9), 0x7F >> 2 is 0x1F and C3 & 1F
        // is 3. Then (3 << 6) | (A9 & 3F) is 0xE9, printed "U+00E9".
        value &= 0x7FU >> c.size();
        for (std::size_t i = 1; i < c.size(); ++i) {
            value = (value << 6U) | (byte(i) & 0x3FU);
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", value);
    return text;
}

} // namespace

void check_encoding(const ModuleFile& file, std::vector<std::string>& problems) {
    std::string_view content = file.content;
    if (content.starts_with(kByteOrderMark)) {
        problems.push_back(at_line(file, 1) +
                           "starts with a byte order mark (EF BB BF): module files are UTF-8 "
                           "without one");
        content.remove_prefix(kByteOrderMark.size());
    }
    for (std::size_t line = 1; !content.empty(); ++line) {
        const std::size_t end = content.find('\n');
        // With no further '\n', end is npos and the rest is the last line. A final '\n' ends the
        // loop without an extra empty line. The reported byte counts from 1.
        const std::size_t bad = invalid_utf8_at(content.substr(0, end));
        if (bad != std::string_view::npos) {
            problems.push_back(at_line(file, line) + "not UTF-8 at byte " +
                               std::to_string(bad + 1) +
                               " of the line (the catalog reads such bytes as Windows-1252)");
        }
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    }
}

void check_text_lengths(const ModuleFile& file, std::vector<std::string>& problems) {
    for (const auto& [number, text] : file.texts) {
        if (text.size() > kTextLimit) {
            problems.push_back(at_message(file, number) + " is " + std::to_string(text.size()) +
                               " bytes long: the prompts cut it to at most " +
                               std::to_string(kTextLimit));
        }
    }
}

void check_code_page(const ModuleFile& file, const std::string& language,
                     std::vector<std::string>& problems) {
    const unsigned code_page = windows_code_page(language);
    if (code_page == 0) {
        return;
    }
    for (const auto& [number, text] : file.texts) {
        // Each text is converted to UTF-8 first, the form first_unrepresentable reads. Languages
        // with no code page (0) were skipped above.
        const std::string lacking = first_unrepresentable(sk::text::to_utf8(text), code_page);
        if (!lacking.empty()) {
            problems.push_back(at_message(file, number) + ": \"" + lacking + "\" (" +
                               code_point(lacking) + ") is not in Windows code page " +
                               std::to_string(code_page) + ", the one of " + language +
                               ": Windows passes this translation over");
        }
    }
}

void check_against_base(const ModuleFile& translation, const ModuleFile& base,
                        std::vector<std::string>& problems) {
    for (const auto& [number, text] : translation.texts) {
        if (base.texts.count(number) == 0) {
            problems.push_back(at_message(translation, number) + " is not in the base module " +
                               base.path);
        }
    }
}

} // namespace catalog_tool
