/*
 * Finds, reads and parses catalog module files and merges a module's translations with its base.
 * load_module runs find_file, read_module_file and parse_module for each language folder in list
 * order, then for the catalog directory itself, keeping each file read as a ModuleFile. look_up
 * answers a number from the first file holding it, so translations shadow the base. A Message from
 * look_up points into its ModuleTexts, which must stay unchanged while it is used.
 */
#include "module.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "catalog.h"
#include "sk/base/ascii.h"
#include "sk/base/dir_lookup.h"
#include "sk/base/displaytext.h"
#include "textcut.h"

namespace catalog {
namespace {

// The value of the hex digit at in[at], none when there is none.
std::optional<int> hex_value(std::string_view in, std::size_t at) {
    // A position past the end reads as '\0', which no digit matches, so callers may ask for i + 1
    // and i + 2 without a bounds check.
    const char c = at < in.size() ? in[at] : '\0';
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Decodes the escapes of one TEXT. Returns "" on success, otherwise why the line is malformed.
std::string unescape(std::string_view in, std::string& out) {
    // Decoded bytes are appended to out, which is not cleared first; on a failure out keeps what
    // was decoded before it.
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '\0') {
            return "NUL byte in the text";
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == in.size()) {
            return "backslash at the end of the line (write \\\\ for a backslash)";
        }
        switch (in[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            const std::optional<int> hi = hex_value(in, i + 1);
            const std::optional<int> lo = hex_value(in, i + 2);
            if (!hi || !lo) {
                return "\\x needs two hex digits";
            }
            if (*hi == 0 && *lo == 0) {
                return "\\x00 cannot stand in a text";
            }
            // Example "\x4A": hi 4, lo 10, byte 74; i then skips both digits, and the loop's own
            // increment moves past the second.
            out += static_cast<char>(*hi * 16 + *lo);
            i += 2;
            break;
        }
        default:
            return "unknown escape \\" + std::string(sk::text::first_character(in.substr(i)));
        }
    }
    return "";
}

// Parses one non-comment line into number and text. Returns "" on success, otherwise why not.
std::string parse_line(std::string_view line, std::uint32_t& number, std::string& text) {
    std::size_t digits = 0;
    std::uint64_t value = 0;
    // Checking after each digit keeps value at most UINT32_MAX before the next multiply, so the
    // 64-bit value cannot wrap; "4294967296 x" is refused at its tenth digit, and "007" reads as
    // 7.
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        value = value * 10 + static_cast<unsigned>(line[digits] - '0');
        if (value > UINT32_MAX) {
            return "message number out of range";
        }
        ++digits;
    }
    if (digits == 0) {
        return "no message number at the start";
    }
    // A line of just the number passes with text left as the caller gave it; a tab after the
    // number is refused.
    if (digits < line.size() && line[digits] != ' ') {
        return "a single space must follow the message number";
    }
    number = static_cast<std::uint32_t>(value);
    // Only the one space is skipped: "5  hi" gives the text " hi".
    return digits < line.size() ? unescape(line.substr(digits + 1), text) : "";
}

// "little-endian" or "big-endian" when the content is UTF-16, by its byte order mark or by a
// NUL in one of its first two bytes (a module starts with a digit or '#'); else null.
const char* utf16_kind(std::string_view content) {
    if (content.size() < 2) {
        return nullptr;
    }
    // The byte order marks decide first; otherwise a NUL in the second byte only reads as
    // little-endian, one in the first byte only as big-endian, and two NULs or none give no
    // verdict.
    if (content.substr(0, 2) == "\xFF\xFE" || (content[0] != '\0' && content[1] == '\0')) {
        return "little-endian";
    }
    if (content.substr(0, 2) == "\xFE\xFF" || (content[0] == '\0' && content[1] != '\0')) {
        return "big-endian";
    }
    return nullptr;
}

bool is_blank(std::string_view line) {
    // An empty line is blank too, which is what lets the caller read line.front() after this test.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The message for a module no file stands for; `note` goes inside the parentheses.
std::string not_found(const std::string& dir, std::string_view module, const char* note = "") {
    return "no catalog module \"" + std::string(module) + "\" in " + dir + " (looked for " +
           std::string(module) + ".cat" + note + ")";
}

// Why dir could not be listed (an errno value on both systems), for a message.
std::string unreadable_directory(const std::string& dir, std::string_view module,
                                 std::error_code error) {
    return error == std::errc::no_such_file_or_directory
               ? not_found(dir, module, "; the directory does not exist")
           : error == std::errc::not_a_directory
               ? "the catalog directory " + dir + " is not a directory"
               : "cannot read the catalog directory " + dir + ": " + std::strerror(error.value());
}

// Appends the names in dir other than "<module>.cat" itself that match it ignoring case, in
// byte order. Fails when dir cannot be read.
std::error_code other_spellings(const std::string& dir, std::string_view module,
                                std::vector<std::string>& names) {
    const std::string wanted = std::string(module) + ".cat";
    std::vector<std::string> found;
    if (const std::error_code error = sk::names_ignoring_case(dir, wanted, found)) {
        return error;
    }
    for (std::string& name : found) {
        if (name != wanted) {
            names.push_back(std::move(name));
        }
    }
    return {};
}

// Names Windows gives to devices in every directory, whatever follows a dot: "NUL.cat" opens
// the null device there, so no module may be called so (on either system, to behave alike).
bool is_device_name(std::string_view module) {
    // The stem is the name before its first dot, trailing spaces dropped, so "nul .txt" and
    // "Com3.x" count as devices while "COM0" and "COM10" do not.
    std::string_view stem = module.substr(0, module.find('.'));
    stem = stem.substr(0, stem.find_last_not_of(' ') + 1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
        if (sk::ascii::equal_ignoring_case(stem, device)) {
            return true;
        }
    }
    return stem.size() == 4 &&
           (sk::ascii::equal_ignoring_case(stem.substr(0, 3), "COM") ||
            sk::ascii::equal_ignoring_case(stem.substr(0, 3), "LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// find_module_file; with quiet_when_missing, a module that nothing stands for (or a dir that does
// not exist) adds no message: a translation need not have every module.
std::string find_file(const std::string& dir, std::string_view module,
                      std::vector<std::string>& diagnostics, bool quiet_when_missing) {
    const std::string wanted = std::string(module) + ".cat";
    // Both separators are refused on every system, so the name can only stand for an entry of dir
    // itself.
    if (module.empty() || module.find_first_of("/\\") != std::string_view::npos) {
        diagnostics.push_back(not_found(dir, module));
        return "";
    }
    if (is_device_name(module)) {
        diagnostics.push_back("catalog module \"" + std::string(module) +
                              "\": the name of a device, not of a module");
        return "";
    }
    // entry_problem gives "" for a usable file, kMissingEntry for none, and otherwise text that
    // the message below puts right after the path.
    const std::string exact_problem = entry_problem(join_path(dir, wanted));
    if (exact_problem.empty()) {
        return join_path(dir, wanted);
    }
    // Then other spellings; only regular files count. When none is usable, the first name
    // that exists says what stands there instead.
    std::vector<std::string> names{wanted};
    // A failure to list dir is kept but does not end the search; the exact name stays first in
    // names, so its own problem is reported first.
    const std::error_code unreadable = other_spellings(dir, module, names);
    std::vector<std::string> matches;
    std::string unusable;
    for (const std::string& name : names) {
        std::string problem = name == wanted ? exact_problem : entry_problem(join_path(dir, name));
        if (problem.empty()) {
            matches.push_back(name);
        } else if (unusable.empty() && problem != kMissingEntry) {
            unusable =
                "catalog module \"" + std::string(module) + "\": " + join_path(dir, name) + problem;
        }
    }
    if (matches.empty()) {
        if (unusable.empty()) {
            // quiet holds only when dir was listed or does not exist; any other listing failure is
            // reported even for a translation.
            if (quiet_when_missing &&
                (!unreadable || unreadable == std::errc::no_such_file_or_directory)) {
                return "";
            }
            unusable = !unreadable ? not_found(dir, module)
                                   : unreadable_directory(dir, module, unreadable);
        }
        diagnostics.push_back(unusable);
        return "";
    }
    // With several matches, say "Setup.cat" and "SETUP.cat" for "setup", the first in the order
    // other_spellings gives is used and a message names it.
    if (matches.size() > 1) {
        diagnostics.push_back("several files in " + dir + " match module " + std::string(module) +
                              "; using " + matches.front());
    }
    return join_path(dir, matches.front());
}

} // namespace

Texts parse_module(std::string_view content, std::string_view file_name,
                   std::vector<std::string>& diagnostics) {
    Lines lines;
    return parse_module(content, file_name, diagnostics, lines);
}

Texts parse_module(std::string_view content, std::string_view file_name,
                   std::vector<std::string>& diagnostics, Lines& first_line) {
    Texts texts;
    // The UTF-16 test looks at the raw bytes, before a UTF-8 byte order mark is dropped, and such
    // a file gives no texts.
    if (const char* utf16 = utf16_kind(content)) {
        diagnostics.push_back(std::string(file_name) + ": the file is in UTF-16 (" + utf16 +
                              "); a catalog module must be UTF-8");
        return texts;
    }
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3); // a UTF-8 byte order mark, as some editors write
    }
    first_line.clear();
    // line_no counts every line, comments and blank ones included, so a message names the line an
    // editor shows.
    std::size_t line_no = 0;
    while (!content.empty()) {
        ++line_no;
        std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (is_blank(line) || line.front() == '#') {
            continue;
        }
        std::uint32_t number = 0;
        std::string text;
        std::string why = parse_line(line, number, text);
        // Only a line that parsed is checked for a repeat; the first copy stays, and the message
        // names the line that gave it.
        if (why.empty() && first_line.count(number) != 0) {
            why = "message " + std::to_string(number) + " already given on line " +
                  std::to_string(first_line[number]);
        }
        if (!why.empty()) {
            std::ostringstream msg;
            msg << file_name << ':' << line_no << ": " << why << "; line ignored";
            diagnostics.push_back(msg.str());
            continue;
        }
        first_line[number] = line_no;
        texts.emplace(number, std::move(text));
    }
    return texts;
}

std::string find_module_file(const std::string& dir, std::string_view module,
                             std::vector<std::string>& diagnostics) {
    return find_file(dir, module, diagnostics, false);
}

bool read_module_file(const std::string& path, std::string& content,
                      std::vector<std::string>& diagnostics) {
    // Opening at the end lets tellg give the size; when the open fails, size is 0 and the failure
    // is reported below with errno.
    std::ifstream in(file_path(path), std::ios::binary | std::ios::ate);
    // The size first: a file far larger than any module is refused before it is read.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size > static_cast<std::streamoff>(kModuleFileLimit)) {
        diagnostics.push_back(path + ": too large for a catalog module (over " +
                              std::to_string(kModuleFileLimit / 1024) + " KiB)");
        return false;
    }
    if (in && size > 0) {
        content.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(content.data(), size);
        // The content is cut to what was read, so a file that shrank since its size was taken
        // yields its shorter contents; the eof this sets still counts as success.
        content.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (!in.good() && !in.eof()) {
        diagnostics.push_back("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

std::string catalog_directory(const char* env_value, const std::string& library_dir) {
    if (env_value != nullptr && *env_value != '\0') {
        return env_value;
    }
    return join_path(library_dir, kCatalogFromLibrary);
}

ModuleTexts load_module(const std::string& dir, std::string_view module,
                        const std::vector<std::string>& languages,
                        std::vector<std::string>& diagnostics) {
    ModuleTexts loaded;
    // A file found and read is kept even when parsing gave no texts, a UTF-16 file for one; a file
    // not found or not read is left out.
    auto load = [&](const std::string& language, const std::string& folder, bool quiet) {
        std::string path = find_file(folder, module, diagnostics, quiet);
        std::string content;
        if (!path.empty() && read_module_file(path, content, diagnostics)) {
            Texts texts = parse_module(content, path, diagnostics);
            loaded.files.push_back({language, std::move(path), std::move(texts)});
        }
    };
    // Translations come first, in list order, quiet when missing; the base comes last with
    // language "".
    for (const std::string& language : languages) {
        load(language, join_path(dir, language), true);
    }
    load("", dir, false);
    return loaded;
}

std::optional<Message> look_up(const ModuleTexts& module, std::uint32_t number) {
    for (const ModuleFile& file : module.files) {
        auto it = file.texts.find(number);
        if (it != file.texts.end()) {
            return Message{it->second, &file};
        }
    }
    return std::nullopt;
}

std::size_t copy_text(std::string_view text, char* buffer) {
    // buffer must hold CATALOG_TEXT_MAX bytes: at most CATALOG_TEXT_MAX - 1 are copied, then the
    // NUL; a returned length below the text's size tells that it was cut.
    const std::size_t n = sk::text::cut_length(text, CATALOG_TEXT_MAX - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

std::string to_program_texts(Texts& texts, bool is_base) {
    // The converted texts go into a separate map that replaces texts only at the end, so a refused
    // translation is left as it was.
    Texts converted;
    for (const auto& [number, text] : texts) {
        bool lossless = true;
        std::string program_text = to_program_text(text, &lossless);
        // The base keeps texts converted with loss; a translation is refused at its first such
        // text, reported by number.
        if (!lossless && !is_base) {
            return "the system's code page cannot show text " + std::to_string(number);
        }
        converted.emplace(number, std::move(program_text));
    }
    texts = std::move(converted);
    return "";
}

} // namespace catalog
