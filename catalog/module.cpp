#include "module.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "catalog.h"
#include "sk/base/dir_lookup.h"
#include "sk/base/displaytext.h"

namespace catalog {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes the escapes of one TEXT. Returns "" on success, otherwise why the line is malformed.
std::string unescape(std::string_view in, std::string& out) {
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
            int hi = i + 1 < in.size() ? hex_value(in[i + 1]) : -1;
            int lo = i + 2 < in.size() ? hex_value(in[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                return "\\x needs two hex digits";
            }
            if (hi == 0 && lo == 0) {
                return "\\x00 cannot stand in a text";
            }
            out += static_cast<char>(hi * 16 + lo);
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
    if (digits < line.size() && line[digits] != ' ') {
        return "a single space must follow the message number";
    }
    number = static_cast<std::uint32_t>(value);
    return digits < line.size() ? unescape(line.substr(digits + 1), text) : "";
}

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The message for a module no file stands for; `note` goes inside the parentheses.
std::string not_found(const std::string& dir, std::string_view module, const char* note = "") {
    return "no catalog module \"" + std::string(module) + "\" in " + dir + " (looked for " +
           std::string(module) + ".cat" + note + ")";
}

// Appends the names in dir other than "<module>.cat" itself that match it ignoring case, in
// byte order. Returns false, with *why set, when dir cannot be read.
bool other_spellings(const std::string& dir, std::string_view module,
                     std::vector<std::string>* names, std::string* why) {
    const std::string wanted = std::string(module) + ".cat";
    std::vector<std::string> found;
    if (const int error = sk::names_ignoring_case(dir, wanted, found)) {
        *why = error == ENOENT ? not_found(dir, module, "; the directory does not exist")
               : error == ENOTDIR
                   ? "the catalog directory " + dir + " is not a directory"
                   : "cannot read the catalog directory " + dir + ": " + std::strerror(error);
        return false;
    }
    for (std::string& name : found) {
        if (name != wanted) {
            names->push_back(std::move(name));
        }
    }
    return true;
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
    first_line.clear();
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
    const std::string wanted = std::string(module) + ".cat";
    if (module.empty() || module.find_first_of("/\\") != std::string_view::npos) {
        diagnostics.push_back(not_found(dir, module));
        return "";
    }
    if (entry_problem(join_path(dir, wanted)).empty()) {
        return join_path(dir, wanted);
    }
    // Then other spellings; only regular files count. When none is usable, the first name
    // that exists says what stands there instead.
    std::vector<std::string> names{wanted};
    std::string unreadable;
    bool listed = other_spellings(dir, module, &names, &unreadable);
    std::vector<std::string> matches;
    std::string unusable;
    for (const std::string& name : names) {
        std::string problem = entry_problem(join_path(dir, name));
        if (problem.empty()) {
            matches.push_back(name);
        } else if (unusable.empty() && problem != kMissingEntry) {
            unusable =
                "catalog module \"" + std::string(module) + "\": " + join_path(dir, name) + problem;
        }
    }
    if (matches.empty()) {
        if (unusable.empty()) {
            unusable = listed ? not_found(dir, module) : unreadable;
        }
        diagnostics.push_back(unusable);
        return "";
    }
    if (matches.size() > 1) {
        diagnostics.push_back("several files in " + dir + " match module " + std::string(module) +
                              "; using " + matches.front());
    }
    return join_path(dir, matches.front());
}

bool read_module_file(const std::string& path, std::string& content,
                      std::vector<std::string>& diagnostics) {
    std::ifstream in(file_path(path), std::ios::binary);
    if (in) {
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

bool copy_text(std::string_view text, char* buffer) {
    std::size_t n = std::min<std::size_t>(text.size(), CATALOG_TEXT_MAX - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n < text.size();
}

} // namespace catalog
