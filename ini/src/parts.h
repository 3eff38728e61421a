// The INI engine's own parts, shared by its sources (index.cpp, edit.cpp, write.cpp): the
// document's records of sections and keys, the table from names to them, and the byte-level
// helpers that find lines.
#pragma once

#include "names.h"
#include "sk/ini/document.h"
#include "sk/ini/rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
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

// Finds one byte front to back, in bytes that may still grow (a file read piece by piece) and
// move (a buffer that grew). The next one is kept until passed, and bytes searched once are not
// searched again.
class NextByte {
  public:
    explicit NextByte(char c) : c_(c) {}

    // The offset of the first c in bytes[from, limit), or limit; neither from nor limit may go
    // back from call to call.
    std::size_t after(const char* bytes, std::size_t from, std::size_t limit) {
        if (found_ && at_ >= from) {
            return at_;
        }
        const char* const at = find_byte(bytes + std::max(from, at_), bytes + limit, c_);
        at_ = static_cast<std::size_t>(at - bytes);
        found_ = at_ != limit;
        return at_;
    }

  private:
    char c_;
    bool found_ = false;
    std::size_t at_ = 0; // where c was found, or how far none was (bytes before it are done)
};

// Finds line ends as NextByte finds a byte: the next LF and the next CR are each kept until
// passed, so a file is searched once, however its lines end.
class LineEnds {
  public:
    // The offset of the first CR or LF in bytes[from, limit), or limit.
    std::size_t after(const char* bytes, std::size_t from, std::size_t limit) {
        return std::min(lf_.after(bytes, from, limit), cr_.after(bytes, from, limit));
    }

  private:
    NextByte lf_{'\n'};
    NextByte cr_{'\r'};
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

// Open addressing from a name's hash to an entry number. The names themselves live elsewhere
// (in the buffer or in owned text): each lookup is handed a function that gives an entry's name.
class Document::NameTable {
  public:
    template <typename NameOf>
    std::uint32_t find(std::string_view name, const NameOf& name_of) const {
        if (slots_.empty()) {
            return kNone;
        }
        const std::uint32_t h = hash_name(name);
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (slot.entry == 0) {
                return kNone;
            }
            if (slot.hash == h && names_equal(name_of(slot.entry - 1), name)) {
                return slot.entry - 1;
            }
        }
    }

    // Adds entry under name, whose hash_name() is hash, unless the name is there already.
    // Returns the entry already there, or kNone when entry was added.
    template <typename NameOf>
    std::uint32_t add(std::string_view name, std::uint32_t hash, std::uint32_t entry,
                      const NameOf& name_of) {
        return place(name, hash, entry, name_of, false);
    }

    // Makes name refer to entry, in place of any entry it referred to.
    template <typename NameOf>
    void put(std::string_view name, std::uint32_t entry, const NameOf& name_of) {
        place(name, hash_name(name), entry, name_of, true);
    }

    // Makes room for count names in all, so that adding them does not grow the table.
    void reserve(std::size_t count) {
        std::size_t size = slots_.empty() ? 16 : slots_.size();
        while ((count + 1) * 2 > size) {
            size *= 2;
        }
        if (size != slots_.size()) {
            rehash(size);
        }
    }

  private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0; // entry + 1; 0 marks a free slot
    };

    std::size_t mask() const { return slots_.size() - 1; }

    template <typename NameOf>
    std::uint32_t place(std::string_view name, std::uint32_t h, std::uint32_t entry,
                        const NameOf& name_of, bool replace) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (slot.entry == 0) {
                slot = Slot{h, entry + 1};
                ++count_;
                return kNone;
            }
            if (slot.hash == h && names_equal(name_of(slot.entry - 1), name)) {
                const std::uint32_t old = slot.entry - 1;
                if (replace) {
                    slot.entry = entry + 1;
                }
                return old;
            }
        }
    }

    void grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

    void rehash(std::size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{});
        for (const Slot& slot : old) {
            if (slot.entry != 0) {
                std::size_t i = slot.hash & mask();
                while (slots_[i].entry != 0) {
                    i = (i + 1) & mask();
                }
                slots_[i] = slot;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

struct Document::Section {
    std::uint32_t header = kNone; // offset of the header line; kNone before the first header
    std::uint32_t body = 0;       // offset of the line after the header
    std::uint32_t end = 0;        // offset of the next header line, or the size
    std::uint32_t name_off = 0;   // the name: bytes_ offset, or owned_ index for added sections
    std::uint32_t name_len = 0;
    std::uint32_t next_copy = kNone;    // the next section of the same name (parsed sections)
    std::uint32_t hash = 0;             // hash_name() of the name (parsed sections)
    mutable std::uint32_t keys = kNone; // keys_ index of its keys, once asked about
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
    std::uint32_t next_copy = kNone; // the next key of the same name in the section
    std::uint8_t eol = 0;            // length of the line ending (parsed keys)
    bool deleted = false;
    bool first = false; // the table's entry for its name: its first copy, or added in its place
};

struct Document::Keys {
    std::vector<Key> list;    // parsed keys in file order, then added keys
    NameTable table;          // name -> first copy
    std::uint32_t parsed = 0; // list[0, parsed) were parsed
    std::uint32_t anchor = 0; // where added keys go: after the last parsed key line or the header
    std::uint32_t last_found = kNone; // the key find_key() found last
};
// The names and lines of the records, inline: every lookup asks for some.
inline std::string_view Document::section_name(const Section& section) const {
    if (section.added) {
        return owned_[section.name_off];
    }
    return bytes().substr(section.name_off, section.name_len);
}

inline std::string_view Document::line_text(const Key& key) const {
    if (key.text != kNone) {
        return owned_[key.text];
    }
    return bytes().substr(key.line, key.len);
}

inline std::string_view Document::key_name(const Key& key) const {
    return line_text(key).substr(key.name_off, key.name_len);
}

// Links the copies of a name found while parsing, in file order. Appending to a chain goes
// through the chain's last copy, so a name repeated n times costs n steps, not n * n / 2.
// Most names stand once: nothing is kept until a second copy turns up.
class CopyChains {
  public:
    // Records entry, the newest parsed one, numbered from 0 in file order; first is the first
    // copy of its name, or kNone when entry is the first copy itself.
    template <typename Entry>
    void add(std::vector<Entry>& entries, std::uint32_t first, std::uint32_t entry) {
        if (last_.empty()) {
            if (first == kNone) {
                return;
            }
            last_.resize(entry); // each entry so far is its chain's last copy
            std::iota(last_.begin(), last_.end(), 0U);
        }
        last_.push_back(entry);
        if (first != kNone) {
            entries[last_[first]].next_copy = entry;
            last_[first] = entry;
        }
    }

  private:
    std::vector<std::uint32_t> last_; // by first copy: the last copy linked so far
};

} // namespace ini
