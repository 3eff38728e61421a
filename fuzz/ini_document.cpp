// Fuzz target for the INI engine: a random file, then a random series of reads, writes and
// deletes. Invariants, checked after every step and on the serialized result parsed afresh:
//  - every value written reads back exactly; a removed key or section is gone;
//  - an edit that is refused or reports "unchanged" leaves the bytes and modified() as they were;
//  - every line of the file that no edit touched comes out byte for byte and in order, and every
//    key that no edit touched reads back as before;
//  - a document serializes to its input when nothing was edited, and the serialized result
//    serializes to itself;
//  - a sink that stops early makes serialize() report it.
// Input: file length (two bytes, little-endian), the file, then steps until the input ends.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz.h"
#include "sk/ini/document.h"

namespace {

using fuzz::check;
using Names = std::pair<std::string, std::string>; // section and key, trimmed and case-folded

std::string folded(std::string_view name) {
    std::string out(ini::trim(name));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string shown(std::string_view section, std::string_view key = {}) {
    return "[" + std::string(section) + "] " + std::string(key);
}

// What the edits so far promise about the document.
struct Model {
    std::map<Names, std::optional<std::string>> values; // written, or removed (nullopt)
    std::set<Names> touched_keys;                       // keys an edit changed
    std::set<std::string> touched_sections;             // sections removed at some point
    std::set<std::string> cleared; // removed sections: keys not in values are gone
    std::set<std::string> absent;  // removed and not written to since

    // What get() must answer, when the model knows.
    std::optional<std::optional<std::string>> expected(const Names& names) const {
        if (const auto it = values.find(names); it != values.end()) {
            return it->second;
        }
        if (cleared.count(names.first) != 0) {
            return std::optional<std::string>();
        }
        return std::nullopt;
    }
};

void check_reads(const ini::Document& doc, const Model& model) {
    for (const auto& entry : model.values) {
        const Names& names = entry.first;
        const std::optional<std::string>& value = entry.second;
        const auto got = doc.get(names.first, names.second);
        check(got.has_value() == value.has_value() && (!got || *got == *value),
              "a written or removed value does not read back", shown(names.first, names.second));
        if (model.absent.count(names.first) == 0) {
            const auto keys = doc.keys(names.first);
            const bool listed = std::any_of(keys.begin(), keys.end(), [&](std::string_view k) {
                return folded(k) == names.second;
            });
            check(listed == value.has_value(), "key list disagrees with get",
                  shown(names.first, names.second));
        }
    }
    for (const std::string& section : model.absent) {
        check(!doc.has_section(section), "a removed section is still there", shown(section));
    }
}

// A name for a step: mostly one the document holds (case changed or blanks around it now and
// then, which must not matter), otherwise bytes from the input.
std::string pick_name(fuzz::Input& in, const std::vector<std::string_view>& names) {
    const std::uint8_t how = in.byte();
    if (how % 4 == 0 || names.empty()) {
        return in.string();
    }
    std::string name(names[in.byte() % names.size()]);
    if ((how & 4) != 0) {
        for (char& c : name) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                c ^= 0x20;
            }
        }
    }
    if ((how & 8) != 0) {
        name = " " + name + "\t";
    }
    return name;
}

void step(fuzz::Input& in, ini::Document& doc, Model& model) {
    const std::uint8_t op = in.byte() % 5;
    const std::string section = pick_name(in, doc.sections());
    const Names names{folded(section), ""};
    if (op == 3) {
        const std::string before = doc.serialize();
        const bool was_modified = doc.modified();
        const ini::Edit edit = doc.remove_section(section);
        if (edit == ini::Edit::changed) {
            std::erase_if(model.values,
                          [&](const auto& v) { return v.first.first == names.first; });
            model.touched_sections.insert(names.first);
            model.cleared.insert(names.first);
            model.absent.insert(names.first);
        } else {
            check(doc.serialize() == before && doc.modified() == was_modified,
                  "a refused or idle section removal changed the document", shown(section));
        }
        check(edit == ini::Edit::refused || !doc.has_section(section),
              "a removed section is still there", shown(section));
        return;
    }
    const std::string key = pick_name(in, doc.keys(section));
    const Names entry{names.first, folded(key)};
    if (op == 0 || op == 4) {
        const auto got = doc.get(section, key);
        if (const auto want = model.expected(entry)) {
            check(got.has_value() == want->has_value() && (!got || *got == **want),
                  "get disagrees with the edits", shown(section, key));
        }
        if (op == 4) {
            std::size_t seen = 0;
            doc.each_key(section, [&](std::string_view) { return ++seen < 2; });
        }
        return;
    }
    const std::string value = op == 1 ? in.string() : std::string();
    const std::string before = doc.serialize();
    const bool was_modified = doc.modified();
    const ini::Edit edit = op == 1 ? doc.set(section, key, value) : doc.remove(section, key);
    if (edit != ini::Edit::changed) {
        check(doc.serialize() == before && doc.modified() == was_modified,
              "a refused or idle edit changed the document", shown(section, key));
    }
    if (edit == ini::Edit::refused) {
        check(op == 1, "remove() refused an edit");
        return;
    }
    if (edit == ini::Edit::changed) {
        model.touched_keys.insert(entry);
    }
    if (op == 1) {
        model.values[entry] = value;
        model.absent.erase(names.first);
    } else {
        model.values[entry] = std::nullopt;
    }
    check_reads(doc, model);
}

// One line of the original file, as the reading rules see it.
struct Line {
    std::string_view bytes; // with its line ending
    std::string section;    // folded name of the section it belongs to ("" before any header)
    bool first_copy = true; // the section is the first of that name
    std::string key;        // folded key name, "" when the line holds no key
};

// Whether the engine reads a leading UTF-8 byte-order mark as no part of the first line; then
// the mark is a piece of its own that must stay where it is.
bool skips_bom() {
    static const bool skips = ini::Document("\xEF\xBB\xBF[x]\n").has_section("x");
    return skips;
}

std::vector<Line> lines_of(std::string_view file) {
    std::vector<Line> lines;
    std::set<std::string> seen{""};
    Line context;
    if (skips_bom() && file.substr(0, 3) == "\xEF\xBB\xBF") {
        context.bytes = file.substr(0, 3);
        lines.push_back(context);
        file.remove_prefix(3);
    }
    while (!file.empty()) {
        std::size_t end = std::min(file.find('\n'), file.find('\r'));
        std::size_t next = end == std::string_view::npos ? file.size() : end + 1;
        if (end != std::string_view::npos && file[end] == '\r' && next < file.size() &&
            file[next] == '\n') {
            ++next;
        }
        const std::string_view text = file.substr(0, std::min(end, file.size()));
        const std::string_view parsed = text.substr(0, text.find('\0'));
        const std::size_t start = parsed.find_first_not_of(" \t");
        Line line = context;
        line.bytes = file.substr(0, next);
        line.key.clear();
        const std::size_t close = parsed.find_last_of(']');
        if (start != std::string_view::npos && parsed[start] == '[' &&
            close != std::string_view::npos && close > start) {
            context.section = folded(parsed.substr(start + 1, close - start - 1));
            context.first_copy = seen.insert(context.section).second;
            line.section = context.section;
            line.first_copy = context.first_copy;
        } else if (start != std::string_view::npos && parsed[start] != ';') {
            const std::size_t equals = parsed.find('=', start);
            if (equals != std::string_view::npos) {
                line.key = folded(parsed.substr(start, equals - start));
            }
        }
        lines.push_back(line);
        file.remove_prefix(next);
    }
    return lines;
}

// Whether position at of out begins a line; a kept byte-order mark ends no line, but the first
// line stands right after it.
bool starts_line(std::string_view out, std::size_t at) {
    if (at == 0 || out[at - 1] == '\n' || out[at - 1] == '\r') {
        return true;
    }
    return skips_bom() && at == 3 && out.substr(0, 3) == "\xEF\xBB\xBF";
}

bool touched(const Line& line, const Model& model) {
    return model.touched_sections.count(line.section) != 0 ||
           (line.first_copy && !line.key.empty() &&
            model.touched_keys.count({line.section, line.key}) != 0);
}

// Every untouched line stands in out, whole, in the original order, at the start of a line.
void check_untouched_lines(std::string_view original, std::string_view out, const Model& model) {
    std::size_t cursor = 0;
    for (const Line& line : lines_of(original)) {
        if (touched(line, model)) {
            continue;
        }
        std::size_t at = out.find(line.bytes, cursor);
        while (at != std::string_view::npos && !starts_line(out, at)) {
            at = out.find(line.bytes, at + 1);
        }
        check(at != std::string_view::npos, "a line no edit touched changed or moved", line.bytes);
        cursor = at + line.bytes.size();
    }
}

// Every key of the original that no edit touched reads as it did.
void check_untouched_keys(const ini::Document& original, const ini::Document& again,
                          const Model& model) {
    std::vector<std::string_view> sections = original.sections();
    sections.emplace_back("");
    for (const std::string_view section : sections) {
        const std::string s = folded(section);
        if (model.touched_sections.count(s) != 0) {
            continue;
        }
        for (const std::string_view key : original.keys(section)) {
            if (model.values.count({s, folded(key)}) == 0) {
                check(again.get(section, key) == original.get(section, key),
                      "a key no edit touched reads differently", shown(section, key));
            }
        }
    }
}

void check_serialized(const std::string& file, const ini::Document& doc, const Model& model) {
    const std::string out = doc.serialize();
    std::string pieces;
    check(doc.serialize([&](std::string_view p) {
        pieces.append(p);
        return true;
    }),
          "serialize() to a sink that takes everything failed");
    check(pieces == out, "serialize() to a sink differs from serialize()");
    check(out.empty() || !doc.serialize([](std::string_view) { return false; }),
          "serialize() did not report a sink that stopped");
    check(doc.modified() || out == file, "an unedited document does not serialize to its input");

    const ini::Document again(out);
    check(again.serialize() == out, "a serialized document does not serialize to itself");
    check_reads(again, model);
    check_untouched_keys(ini::Document(file), again, model);
    check_untouched_lines(file, out, model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string file = in.bytes(in.u16());
    ini::Document doc(file);
    check(doc.serialize() == file, "a parsed document does not serialize to its input");
    Model model;
    while (!in.empty()) {
        step(in, doc, model);
    }
    check_serialized(file, doc, model);
    return 0;
}
