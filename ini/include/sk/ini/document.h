// The INI engine: one file's bytes, parsed once, queried and edited in place.
//
// A Document keeps the file's bytes as one buffer and indexes only what it needs: the section
// headers when it is parsed, and the keys of a section the first time that section is asked
// about. Edits are kept beside the buffer and applied when the document is serialized, so every
// byte that an edit does not touch (comments, blank lines, spacing, line endings, bytes that are
// not valid UTF-8) comes out as it went in.
//
// Reading rules:
// - A UTF-8 byte-order mark at the start of the file is no part of the first line; it is kept.
// - A line is ended by LF, CR or CRLF. A NUL byte ends the line's text for parsing; the rest of
//   the line is kept but never read.
// - Blanks are spaces and tabs; they are trimmed around section names, key names and values.
// - `[name]` (after optional blanks) starts a section; the name runs to the last `]` of the line
//   and the text after it is ignored. A `[` line with no `]` is an ordinary line.
// - `key=value` lines hold keys; the key name runs to the first `=`. Lines starting with `;`,
//   lines without `=` and lines with an empty key name are ignored.
// - One pair of matching outer quotes (`"` or `'`) around a whole value is removed.
// - Names match ignoring ASCII case. Where a section or a key stands twice, the first copy is
//   the one read and written; lists name every copy.
// - Keys before the first header belong to the section named "", which is never listed; a
//   header with an empty name (`[]`) also opens a section named "" that is never listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sk/ini/rules.h"

namespace ini {

// What an edit did.
enum class Edit {
    unchanged, // the document already read as asked: nothing to write
    changed,   // the document now reads as asked
    refused,   // a name or value that would change the file's structure; nothing was done
};

// Receives serialized bytes piece by piece; returns false to stop early (e.g. a failed write).
using Sink = std::function<bool(std::string_view)>;

// Supplies a document's bytes piece by piece (a file being read): puts at most size bytes at
// area and returns how many, 0 at the end, or a negative number after a failure, which the
// source keeps to report.
using Source = std::function<std::ptrdiff_t(char* area, std::size_t size)>;

class Document {
  public:
    // An empty document (a file that does not exist yet).
    Document();
    // Parses bytes, which the document keeps. Files of 4 GiB or more are not supported:
    // throws std::length_error for them.
    explicit Document(std::string_view bytes);
    // Reads the bytes that source supplies, indexing each piece as it arrives, while it is still
    // in the processor's cache, and keeps them without copying them again. expected (the file's
    // size) is the room made first; bytes beyond it are read all the same. Returns nothing when
    // source failed. Throws std::length_error at 4 GiB, as the constructor does.
    static std::optional<Document> read(const Source& source, std::size_t expected);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // Calls visit with each listed section name in file order, then the sections added since
    // parsing, until visit returns false. Names are views valid until the next edit.
    void each_section(const std::function<bool(std::string_view)>& visit) const;
    // Calls visit with each key name of section (its first copy) in file order, then the keys
    // added since parsing, until visit returns false. Does nothing when there is no such section.
    void each_key(std::string_view section,
                  const std::function<bool(std::string_view)>& visit) const;
    // The same, collected.
    std::vector<std::string_view> sections() const;
    std::vector<std::string_view> keys(std::string_view section) const;

    // Returns true when the section exists (also when it holds no key).
    bool has_section(std::string_view section) const;
    // Returns the key's value with its outer blanks and one pair of outer quotes removed, or
    // nothing when the section or the key does not exist. The view is valid until the next edit.
    std::optional<std::string_view> get(std::string_view section, std::string_view key) const;

    // Sets key in section to value, creating the section (at the end of the document) and the
    // key (at the end of its section) as needed. An existing key keeps its place, its spelling
    // and the spacing around it; only its value changes. The value is written quoted when it
    // would not read back as given. Names are trimmed of outer blanks first. Returns refused for
    // names or values that could change the document's structure (see is_valid_*).
    Edit set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every copy of key from section's first copy (names trimmed first). Returns
    // unchanged when it was absent. Never refused: removing a line cannot change the structure.
    Edit remove(std::string_view section, std::string_view key);
    // Removes every copy of section: its header and every line up to the next header. Returns
    // unchanged when it was absent, refused for a name no header can carry (the unnamed part
    // before the first header is never removed).
    Edit remove_section(std::string_view section);

    // True when an edit changed the document since it was parsed.
    bool modified() const;

    // Hands the whole document to sink: the original bytes with the edits applied. New lines use
    // the file's line ending (that of its first line; LF for a file without one). Returns false
    // when sink stopped it.
    bool serialize(const Sink& sink) const;
    std::string serialize() const;

  private:
    struct Key;
    struct Section;
    struct Keys;
    class NameTable;
    class Indexer;
    class Writer;
    struct FreeBytes {
        void operator()(char* bytes) const noexcept;
    };
    struct Unindexed {};

    // Holds no bytes and no index: an Indexer fills it.
    explicit Document(Unindexed);

    std::string_view bytes() const { return {bytes_.get(), size_}; }
    void add_header(std::string_view name, std::uint32_t header, std::uint32_t body);
    std::uint32_t find_section(std::string_view trimmed) const;
    Keys& keys_of(std::uint32_t section) const;
    void parse_keys(const Section& section, Keys& keys) const;
    std::uint32_t find_key(Keys& keys, std::string_view trimmed) const;
    std::string_view section_name(const Section& section) const;
    std::string_view line_text(const Key& key) const;
    std::string_view key_name(const Key& key) const;
    std::uint32_t add_section(std::string_view name);
    // Adds the key and its value, written in quotes when quote is set (needs_quotes()).
    void add_key(Keys& keys, std::string_view name, std::string_view value, bool quote);
    // Gives key the value (in quotes when quote is set); false when it already reads as value.
    bool replace_value(Key& key, std::string_view value, bool quote);
    void mark_dirty(std::uint32_t section);
    void write_parsed_section(Writer& out, std::uint32_t section) const;
    void write_added_section(Writer& out, std::uint32_t section) const;

    // The file's bytes, in memory from malloc: it can grow in place, and is never zero-filled
    // before a read overwrites it.
    std::unique_ptr<char[], FreeBytes> bytes_;
    std::uint32_t size_ = 0;
    std::uint32_t start_ = 0; // offset of the first line: after a byte-order mark
    std::string_view eol_;
    std::vector<Section> sections_;
    std::uint32_t parsed_sections_ = 0;
    std::unique_ptr<NameTable> section_table_;
    mutable std::uint32_t last_found_ = 0xFFFFFFFFU; // the section find_section() found last
    // Key index of each section asked about so far (Section::keys), built lazily (hence mutable).
    mutable std::vector<Keys> keys_;
    // Text of rewritten and added lines and of added section names; a deque keeps them in place.
    std::deque<std::string> owned_;
    std::vector<std::uint32_t> dirty_; // sections with edits, unordered, no repeats
};

} // namespace ini
