// The INI engine's own parts, shared by its sources (index.cpp, edit.cpp, write.cpp): the
// document's records of sections and keys, the table from names to them, and the byte-level
// helpers that find lines.
#pragma once

#include "sk/base/ascii.h"
#include "sk/ini/document.h"
#include "sk/ini/rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ini {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFU;

inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

inline const char* find_byte(const char* p, const char* end, char c) {
    if (p == end) {
        return end; // p may be null then: an empty document holds no bytes
    }
    const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// Finds where lines end (the first CR or LF), front to back, with memchr. The next LF and the
// next CR are each kept until passed: a file whose lines all end in CR is not searched to its
// end for an LF at every line.
class LineEnds {
  public:
    explicit LineEnds(const char* end) : end_(end) {}

    // The end of the line's text that starts at p; p never goes back from call to call.
    const char* after(const char* p) { return std::min(next(lf_, p, '\n'), next(cr_, p, '\r')); }

  private:
    const char* next(const char*& kept, const char* p, char c) const {
        if (kept == nullptr || kept < p) {
            kept = find_byte(p, end_, c);
        }
        return kept;
    }

    const char* end_;
    const char* lf_ = nullptr;
    const char* cr_ = nullptr;
};

inline std::uint32_t line_ending_length(const char* at, const char* end) {
    if (at == end) {
        return 0;
    }
    return (*at == '\r' && at + 1 < end && at[1] == '\n') ? 2 : 1;
}

// The line ending at `at` as text; LF when there is none.
inline std::string_view line_ending_text(const char* at, const char* end) {
    if (at == end) {
        return "\n";
    }
    if (line_ending_length(at, end) == 2) {
        return "\r\n";
    }
    return *at == '\r' ? "\r" : "\n";
}

// The part of a line that is parsed: up to its first NUL.
inline const char* text_end(const char* p, const char* line_end) {
    return find_byte(p, line_end, '\0');
}

// Matches names as the reading rules do: ignoring ASCII case. The hash starts from a seed that
// differs from process to process: with a fixed one, a file could be made of names that all hash
// alike, and each lookup would walk past all of them. Not noexcept: the standard library then
// keeps each name's hash beside it rather than hashing every name again when the table grows.
struct NameHash {
    std::size_t operator()(std::string_view name) const;
};

struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return sk::ascii::equal_ignoring_case(a, b);
    }
};

// From a name to its copies (entries of one name, in file order). The names are views of text
// that stays where it is as long as the document: the buffer, or owned text never rewritten.
class Document::NameTable {
  public:
    // The first copy of name, or kNone.
    std::uint32_t find(std::string_view name) const {
        const auto found = names_.find(name);
        return found == names_.end() ? kNone : found->second.first;
    }

    // Records entry as the newest copy of name. Returns the copy before it, which is to be
    // linked to it, or kNone when entry is the first.
    std::uint32_t add(std::string_view name, std::uint32_t entry) {
        const auto [found, added] = names_.try_emplace(name, Copies{entry, entry});
        return added ? kNone : std::exchange(found->second.last, entry);
    }

    // Makes name refer to entry alone, in place of any copies it referred to.
    void put(std::string_view name, std::uint32_t entry) {
        names_.insert_or_assign(name, Copies{entry, entry});
    }

  private:
    struct Copies {
        std::uint32_t first;
        std::uint32_t last;
    };

    std::unordered_map<std::string_view, Copies, NameHash, NameEqual> names_;
};

struct Document::Section {
    std::uint32_t header = kNone; // offset of the header line; kNone before the first header
    std::uint32_t body = 0;       // offset of the line after the header
    std::uint32_t end = 0;        // offset of the next header line, or the size
    std::uint32_t name_off = 0;   // the name: bytes_ offset, or owned_ index for added sections
    std::uint32_t name_len = 0;
    std::uint32_t next_copy = kNone; // the next section of the same name (parsed sections)
    bool added = false;
    bool deleted = false;
    bool dirty = false;
};

struct Document::Key {
    std::uint32_t line = 0;     // offset of the line (parsed keys)
    std::uint32_t len = 0;      // length of the line's text, line ending excluded (parsed keys)
    std::uint32_t name_off = 0; // name and value (trimmed, quotes kept) within the line's text
    std::uint32_t name_len = 0;
    std::uint32_t value_off = 0;
    std::uint32_t value_len = 0;
    std::uint32_t text = kNone;      // owned_ index of the line's text once rewritten or added
    std::uint32_t next_copy = kNone; // the next key of the same name in the section (parsed)
    std::uint8_t eol = 0;            // length of the line ending (parsed keys)
    bool deleted = false;
};

struct Document::Keys {
    std::vector<Key> list;    // parsed keys in file order, then added keys
    NameTable table;          // name -> its copies in list
    std::uint32_t parsed = 0; // list[0, parsed) were parsed
    std::uint32_t anchor = 0; // where added keys go: after the last parsed key line or the header
};

} // namespace ini
