#include "inifile/document.h"

#include "inifile/limits.h"
#include "sk/base/ascii.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <random>
#include <stdexcept>

namespace ini {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFU;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A start for name hashes that differs from process to process. With a fixed one, a file could
// be made of names that all hash alike, and each lookup would walk past all of them.
std::uint32_t hash_seed() {
    static const std::uint32_t seed = [] {
        try {
            return static_cast<std::uint32_t>(std::random_device()());
        } catch (const std::exception&) {
            return static_cast<std::uint32_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return seed;
}

std::uint32_t hash_name(std::string_view name) {
    std::uint32_t h = 2166136261U ^ hash_seed(); // FNV-1a over the case-folded bytes
    for (char c : name) {
        h = (h ^ static_cast<unsigned char>(sk::ascii::to_lower(c))) * 16777619U;
    }
    // The low bits choose the slot: mix the high ones into them.
    h ^= h >> 16;
    h *= 0x7FEB352DU;
    return h ^ (h >> 15);
}

// The length of a leading UTF-8 byte-order mark: it is no part of the first line.
std::uint32_t byte_order_mark_length(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

const char* find_byte(const char* p, const char* end, char c) {
    if (p == end) {
        return end; // p may be null then: an empty document holds no bytes
    }
    const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// Finds line ends front to back, in bytes that may still grow (a file read piece by piece) and
// move (a buffer that grew). The next LF and the next CR are each kept until passed, and bytes
// searched once are not searched again: a file is searched once, however its lines end.
class LineEnds {
  public:
    // The offset of the first CR or LF in bytes[from, limit), or limit; neither from nor limit
    // may go back from call to call.
    std::size_t after(const char* bytes, std::size_t from, std::size_t limit) {
        return std::min(lf_.after(bytes, from, limit), cr_.after(bytes, from, limit));
    }

  private:
    class Next {
      public:
        explicit Next(char c) : c_(c) {}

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

    Next lf_{'\n'};
    Next cr_{'\r'};
};

std::uint32_t line_ending_length(const char* at, const char* end) {
    if (at == end) {
        return 0;
    }
    return (*at == '\r' && at + 1 < end && at[1] == '\n') ? 2 : 1;
}

// The line ending at `at` as text; LF when there is none.
std::string_view line_ending_text(const char* at, const char* end) {
    if (at == end) {
        return "\n";
    }
    if (line_ending_length(at, end) == 2) {
        return "\r\n";
    }
    return *at == '\r' ? "\r" : "\n";
}

// The part of a line that is parsed: up to its first NUL.
const char* text_end(const char* p, const char* line_end) {
    return find_byte(p, line_end, '\0');
}

// Where a key line's name and value (trimmed, quotes kept) lie, as offsets from its start.
struct KeyLine {
    std::uint32_t name_off, name_len, value_off, value_len;
};

// Reads the line from p to line_end as a key line: nothing for a comment, a line without `=`
// and a line with an empty key name.
std::optional<KeyLine> parse_key_line(const char* p, const char* line_end) {
    const char* parsed_end = text_end(p, line_end);
    const char* s = p;
    while (s < parsed_end && is_blank(*s)) {
        ++s;
    }
    if (s == parsed_end || *s == ';') {
        return std::nullopt;
    }
    const char* equals = find_byte(s, parsed_end, '=');
    const std::string_view name = trim(std::string_view(s, equals - s));
    if (equals == parsed_end || name.empty()) {
        return std::nullopt;
    }
    const std::string_view value = trim(std::string_view(equals + 1, parsed_end - equals - 1));
    return KeyLine{
        static_cast<std::uint32_t>(name.data() - p), static_cast<std::uint32_t>(name.size()),
        static_cast<std::uint32_t>(value.data() - p), static_cast<std::uint32_t>(value.size())};
}

// Memory for bytes that a read is about to overwrite: from malloc, so that it is not zero-filled
// first and can grow in place.
char* allocate(std::size_t size) {
    void* const bytes = std::malloc(std::max<std::size_t>(size, 1));
    if (bytes == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(bytes);
}

// Grows bytes (from allocate) to size; frees them when it cannot.
char* reallocate(char* bytes, std::size_t size) {
    void* const grown = std::realloc(bytes, size);
    if (grown == nullptr) {
        std::free(bytes);
        throw std::bad_alloc();
    }
    return static_cast<char*>(grown);
}

// One plain loop: every value written is checked, and find_first_of costs a search per byte.
bool has_line_break_or_nul(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
}

} // namespace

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
            if (slot.hash == h && sk::ascii::equal_ignoring_case(name_of(slot.entry - 1), name)) {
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
            if (slot.hash == h && sk::ascii::equal_ignoring_case(name_of(slot.entry - 1), name)) {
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
    std::uint32_t next_copy = kNone; // the next section of the same name (parsed sections)
    std::uint32_t hash = 0;          // hash_name() of the name (parsed sections)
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
};

struct Document::Keys {
    std::vector<Key> list;    // parsed keys in file order, then added keys
    NameTable table;          // name -> first copy
    std::uint32_t parsed = 0; // list[0, parsed) were parsed
    std::uint32_t anchor = 0; // where added keys go: after the last parsed key line or the header
};

namespace {

// Links the copies of a name found while parsing, in file order. Appending to a chain goes
// through the chain's last copy, so a name repeated n times costs n steps, not n * n / 2.
class CopyChains {
  public:
    // Records entry, the newest parsed one; first is the first copy of its name, or kNone when
    // entry is the first copy itself.
    template <typename Entry>
    void add(std::vector<Entry>& entries, std::uint32_t first, std::uint32_t entry) {
        last_.push_back(entry);
        if (first != kNone) {
            entries[last_[first]].next_copy = entry;
            last_[first] = entry;
        }
    }

  private:
    std::vector<std::uint32_t> last_; // by first copy: the last copy linked so far
};

} // namespace

// Indexes the section headers of bytes that arrive piece by piece: each `[` that starts a line
// (after blanks). Each piece is looked at once, as it arrives; a header is taken once its line
// is there whole, with the byte after a closing CR, which tells CR from CRLF. Also takes the line
// ending of the first line.
class Document::Indexer {
  public:
    explicit Indexer(Document& document) : document_(document) {}

    // Indexes what arrived since the last call.
    void scan(bool last = false);

    // Indexes the rest: every byte has arrived.
    void finish();

  private:
    void start();
    void take_first_line_end(bool last);
    // Whether the line end found at `at` (size when none was) is there whole.
    bool whole(std::size_t at, bool last) const {
        const std::size_t size = document_.size_;
        return last || (at < size && (document_.bytes_[at] == '\n' || at + 1 < size));
    }
    // The start of the line that the `[` at open starts, or nothing when it starts no line.
    std::optional<std::size_t> line_start(std::size_t open) const;
    void add_header(std::size_t start, std::size_t open, std::size_t line_end);

    Document& document_;
    LineEnds line_ends_;
    LineEnds first_line_;
    std::size_t next_ = 0;               // where the search for the next `[` goes on
    std::size_t first_ = 0;              // where the first line starts (after a byte-order mark)
    std::optional<std::size_t> waiting_; // start of the header line at next_, not whole yet
    bool started_ = false;
    bool first_line_known_ = false;
};

void Document::Indexer::start() {
    Document& d = document_;
    d.start_ = byte_order_mark_length(d.bytes());
    first_ = next_ = d.start_;
    Section before_first; // the part before the first header, named ""
    before_first.body = d.start_;
    before_first.hash = hash_name("");
    d.sections_.push_back(before_first);
    started_ = true;
}

// Indexes the names in one go, from the hashes taken while each name was in the cache: the
// table is not in the cache's way while the bytes stream through, nor the bytes in its way now.
void Document::Indexer::finish() {
    scan(true);
    Document& d = document_;
    d.sections_.back().end = d.size_;
    d.parsed_sections_ = static_cast<std::uint32_t>(d.sections_.size());
    d.section_table_->reserve(d.parsed_sections_);
    const auto name_of = [&d](std::uint32_t e) { return d.section_name(d.sections_[e]); };
    CopyChains copies;
    for (std::uint32_t i = 0; i < d.parsed_sections_; ++i) {
        copies.add(d.sections_, d.section_table_->add(name_of(i), d.sections_[i].hash, i, name_of),
                   i);
    }
}

void Document::Indexer::take_first_line_end(bool last) {
    const std::size_t at = first_line_.after(document_.bytes_.get(), first_, document_.size_);
    if (whole(at, last)) {
        const char* const begin = document_.bytes_.get();
        document_.eol_ = line_ending_text(begin + at, begin + document_.size_);
        first_line_known_ = true;
    }
}

void Document::Indexer::scan(bool last) {
    // The byte-order mark, if any, must be there whole before the first line can be found.
    if (!started_ && (document_.size_ >= 3 || last)) {
        start();
    }
    if (!started_) {
        return;
    }
    if (!first_line_known_) {
        take_first_line_end(last);
    }
    const char* const begin = document_.bytes_.get();
    const std::size_t size = document_.size_;
    const auto next_open = [&](std::size_t from) {
        return static_cast<std::size_t>(find_byte(begin + from, begin + size, '[') - begin);
    };
    for (std::size_t open = waiting_ ? next_ : next_open(next_); open != size;) {
        const std::optional<std::size_t> start = waiting_ ? waiting_ : line_start(open);
        waiting_.reset();
        if (!start) {
            open = next_open(open + 1);
            continue;
        }
        const std::size_t line_end = line_ends_.after(begin, open, size);
        if (!whole(line_end, last)) {
            waiting_ = start;
            next_ = open;
            return;
        }
        add_header(*start, open, line_end);
        open = next_open(line_end);
    }
    next_ = size;
}

std::optional<std::size_t> Document::Indexer::line_start(std::size_t open) const {
    const char* const begin = document_.bytes_.get();
    std::size_t start = open;
    while (start > first_ && is_blank(begin[start - 1])) {
        --start;
    }
    if (start != first_ && begin[start - 1] != '\n' && begin[start - 1] != '\r') {
        return std::nullopt;
    }
    return start;
}

// Adds the section whose header line starts at start, its `[` at open, unless the line holds no
// `]` before its first NUL.
void Document::Indexer::add_header(std::size_t start, std::size_t open, std::size_t line_end) {
    const char* const begin = document_.bytes_.get();
    const char* close = text_end(begin + open, begin + line_end);
    while (close > begin + open + 1 && close[-1] != ']') {
        --close;
    }
    if (close == begin + open + 1) {
        return;
    }
    const std::string_view name = trim(
        std::string_view(begin + open + 1, static_cast<std::size_t>(close - 1 - begin) - open - 1));
    document_.add_header(
        name, static_cast<std::uint32_t>(start),
        static_cast<std::uint32_t>(line_end +
                                   line_ending_length(begin + line_end, begin + document_.size_)));
}

void Document::FreeBytes::operator()(char* bytes) const noexcept {
    std::free(bytes);
}

Document::Document(Unindexed) : section_table_(std::make_unique<NameTable>()) {}

Document::Document() : Document(Unindexed{}) {
    Indexer(*this).finish();
}

Document::Document(std::string_view bytes) : Document(Unindexed{}) {
    if (bytes.size() >= kFileSizeLimit) {
        throw std::length_error("INI file of 4 GiB or more");
    }
    bytes_.reset(allocate(bytes.size()));
    std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    size_ = static_cast<std::uint32_t>(bytes.size());
    Indexer(*this).finish();
}

std::optional<Document> Document::read(const Source& source, std::size_t expected) {
    // Small enough to stay in the cache until it is indexed.
    constexpr std::size_t kPiece = std::size_t{1} << 18;
    Document document{Unindexed{}};
    // The read that finds the end needs room too. Sizes stay within 32 bits, for 32-bit systems.
    std::size_t room = std::min<std::size_t>(expected, kNone - 1) + 1;
    document.bytes_.reset(allocate(room));
    Indexer indexer(document);
    for (;;) {
        if (document.size_ == room) {
            room = room > kNone / 2 ? kNone : room * 2;
            document.bytes_.reset(reallocate(document.bytes_.release(), room));
        }
        const std::size_t size = document.size_;
        const std::ptrdiff_t n =
            source(document.bytes_.get() + size, std::min(kPiece, room - size));
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        if (size + static_cast<std::size_t>(n) >= kFileSizeLimit) {
            throw std::length_error("INI file of 4 GiB or more");
        }
        document.size_ = static_cast<std::uint32_t>(size + static_cast<std::size_t>(n));
        indexer.scan();
    }
    // Room that a file which shrank (or grew) while it was read left unfilled goes back.
    if (room - document.size_ > kPiece) {
        document.bytes_.reset(
            reallocate(document.bytes_.release(), std::max<std::size_t>(document.size_, 1)));
    }
    indexer.finish();
    return document;
}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

void Document::add_header(std::string_view name, std::uint32_t header, std::uint32_t body) {
    Section section;
    section.header = header;
    section.body = body;
    section.name_off = static_cast<std::uint32_t>(name.data() - bytes_.get());
    section.name_len = static_cast<std::uint32_t>(name.size());
    section.hash = hash_name(name); // now, while the name is in the cache
    sections_.back().end = header;
    sections_.push_back(section);
}

std::string_view Document::section_name(const Section& section) const {
    if (section.added) {
        return owned_[section.name_off];
    }
    return bytes().substr(section.name_off, section.name_len);
}

std::string_view Document::line_text(const Key& key) const {
    if (key.text != kNone) {
        return owned_[key.text];
    }
    return bytes().substr(key.line, key.len);
}

std::string_view Document::key_name(const Key& key) const {
    return line_text(key).substr(key.name_off, key.name_len);
}

std::uint32_t Document::find_section(std::string_view trimmed) const {
    const std::uint32_t i = section_table_->find(
        trimmed, [this](std::uint32_t e) { return section_name(sections_[e]); });
    return (i == kNone || sections_[i].deleted) ? kNone : i;
}

Document::Keys& Document::keys_of(std::uint32_t index) const {
    std::unique_ptr<Keys>& slot = keys_[index];
    if (!slot) {
        slot = std::make_unique<Keys>();
        if (!sections_[index].added) {
            parse_keys(sections_[index], *slot);
        }
    }
    return *slot;
}

void Document::parse_keys(const Section& section, Keys& keys) const {
    const char* const begin = bytes_.get();
    const char* const end = begin + section.end;
    const auto name_of = [&keys, this](std::uint32_t e) { return key_name(keys.list[e]); };
    LineEnds line_ends;
    CopyChains copies;
    keys.anchor = section.body;
    for (const char* p = begin + section.body; p < end;) {
        const char* line_end = begin + line_ends.after(begin, p - begin, section.end);
        const std::uint32_t eol = line_ending_length(line_end, end);
        if (const auto found = parse_key_line(p, line_end)) {
            Key key;
            key.line = static_cast<std::uint32_t>(p - begin);
            key.len = static_cast<std::uint32_t>(line_end - p);
            key.name_off = found->name_off;
            key.name_len = found->name_len;
            key.value_off = found->value_off;
            key.value_len = found->value_len;
            key.eol = static_cast<std::uint8_t>(eol);
            const auto entry = static_cast<std::uint32_t>(keys.list.size());
            keys.list.push_back(key);
            const std::string_view name = key_name(key);
            copies.add(keys.list, keys.table.add(name, hash_name(name), entry, name_of), entry);
            keys.anchor = static_cast<std::uint32_t>(line_end - begin) + eol;
        }
        p = line_end + eol;
    }
    keys.parsed = static_cast<std::uint32_t>(keys.list.size());
}

std::uint32_t Document::find_key(const Keys& keys, std::string_view trimmed) const {
    const std::uint32_t i =
        keys.table.find(trimmed, [&](std::uint32_t e) { return key_name(keys.list[e]); });
    return (i == kNone || keys.list[i].deleted) ? kNone : i;
}

void Document::each_section(const std::function<bool(std::string_view)>& visit) const {
    for (const Section& section : sections_) {
        const std::string_view name = section_name(section);
        if (!section.deleted && !name.empty() && !visit(name)) {
            return;
        }
    }
}

void Document::each_key(std::string_view section,
                        const std::function<bool(std::string_view)>& visit) const {
    const std::uint32_t s = find_section(trim(section));
    if (s == kNone) {
        return;
    }
    const Keys& keys = keys_of(s);
    for (const Key& key : keys.list) {
        if (!key.deleted && !visit(key_name(key))) {
            return;
        }
    }
}

std::vector<std::string_view> Document::sections() const {
    std::vector<std::string_view> names;
    each_section([&](std::string_view name) {
        names.push_back(name);
        return true;
    });
    return names;
}

std::vector<std::string_view> Document::keys(std::string_view section) const {
    std::vector<std::string_view> names;
    each_key(section, [&](std::string_view name) {
        names.push_back(name);
        return true;
    });
    return names;
}

bool Document::has_section(std::string_view section) const {
    return find_section(trim(section)) != kNone;
}

std::optional<std::string_view> Document::get(std::string_view section,
                                              std::string_view key) const {
    const std::uint32_t s = find_section(trim(section));
    if (s == kNone) {
        return std::nullopt;
    }
    const Keys& keys = keys_of(s);
    const std::uint32_t k = find_key(keys, trim(key));
    if (k == kNone) {
        return std::nullopt;
    }
    const Key& found = keys.list[k];
    return unquote(line_text(found).substr(found.value_off, found.value_len));
}

std::uint32_t Document::add_section(std::string_view name) {
    Section section;
    section.added = true;
    section.name_off = static_cast<std::uint32_t>(owned_.size());
    owned_.emplace_back(name);
    const auto index = static_cast<std::uint32_t>(sections_.size());
    sections_.push_back(section);
    section_table_->put(name, index,
                        [this](std::uint32_t e) { return section_name(sections_[e]); });
    return index;
}

void Document::mark_dirty(std::uint32_t section) {
    if (!sections_[section].dirty) {
        sections_[section].dirty = true;
        dirty_.push_back(section);
    }
}

Edit Document::set(std::string_view section_arg, std::string_view key_arg, std::string_view value) {
    if (!is_valid_section_name(section_arg) || !is_valid_key_name(key_arg) ||
        !is_valid_value(value)) {
        return Edit::refused;
    }
    const std::string_view section = trim(section_arg);
    const std::string_view name = trim(key_arg);
    std::uint32_t s = find_section(section);
    if (s == kNone) {
        s = add_section(section);
    }
    Keys& keys = keys_of(s);
    const std::uint32_t k = find_key(keys, name);
    const std::string encoded = encode_value(value);
    if (k == kNone) {
        add_key(keys, name, encoded);
    } else if (!replace_value(keys.list[k], value, encoded)) {
        return Edit::unchanged;
    }
    mark_dirty(s);
    return Edit::changed;
}

bool Document::replace_value(Key& key, std::string_view value, std::string_view encoded) {
    const std::string_view text = line_text(key);
    if (unquote(text.substr(key.value_off, key.value_len)) == value) {
        return false;
    }
    std::string line;
    line.reserve(text.size() - key.value_len + encoded.size());
    line.append(text.substr(0, key.value_off))
        .append(encoded)
        .append(text.substr(key.value_off + key.value_len));
    if (key.text == kNone) {
        key.text = static_cast<std::uint32_t>(owned_.size());
        owned_.push_back(std::move(line));
    } else {
        owned_[key.text] = std::move(line);
    }
    key.value_len = static_cast<std::uint32_t>(encoded.size());
    return true;
}

void Document::add_key(Keys& keys, std::string_view name, std::string_view encoded) {
    Key key;
    key.name_len = static_cast<std::uint32_t>(name.size());
    key.value_off = key.name_len + 1;
    key.value_len = static_cast<std::uint32_t>(encoded.size());
    key.text = static_cast<std::uint32_t>(owned_.size());
    owned_.push_back(std::string(name).append("=").append(encoded));
    const auto entry = static_cast<std::uint32_t>(keys.list.size());
    keys.list.push_back(key);
    keys.table.put(name, entry, [&](std::uint32_t e) { return key_name(keys.list[e]); });
}

Edit Document::remove(std::string_view section, std::string_view key) {
    const std::uint32_t s = find_section(trim(section));
    if (s == kNone) {
        return Edit::unchanged;
    }
    Keys& keys = keys_of(s);
    std::uint32_t k = find_key(keys, trim(key));
    if (k == kNone) {
        return Edit::unchanged;
    }
    for (; k != kNone; k = keys.list[k].next_copy) {
        keys.list[k].deleted = true;
    }
    mark_dirty(s);
    return Edit::changed;
}

Edit Document::remove_section(std::string_view section) {
    if (!is_valid_section_name(section)) {
        return Edit::refused;
    }
    // The first copy leads to every other: an added section is only there when no parsed copy
    // is left.
    std::uint32_t s = find_section(trim(section));
    if (s == kNone) {
        return Edit::unchanged;
    }
    for (; s != kNone; s = sections_[s].next_copy) {
        sections_[s].deleted = true;
        mark_dirty(s);
    }
    return Edit::changed;
}

bool Document::modified() const {
    return !dirty_.empty();
}

// Hands the document to a sink piece by piece: the original bytes from a cursor up to each edit,
// then what the edit puts there.
class Document::Writer {
  public:
    Writer(const Document& document, const Sink& sink) : document_(document), sink_(sink) {
        // The byte-order mark goes out as it came, and the first line starts after it.
        const std::string_view mark = document.bytes().substr(0, document.start_);
        ok_ = mark.empty() || sink_(mark);
        cursor_ = mark.size();
    }

    bool ok() const { return ok_; }

    void emit(std::string_view piece) {
        if (ok_ && !piece.empty()) {
            last_ = piece.back();
            ok_ = sink_(piece);
        }
    }

    // The original bytes from the cursor to offset.
    void copy_to(std::size_t offset) {
        if (offset > cursor_) {
            emit(document_.bytes().substr(cursor_, offset - cursor_));
            cursor_ = offset;
        }
    }

    // Leaves out the original bytes from the cursor to offset.
    void skip_to(std::size_t offset) { cursor_ = std::max(cursor_, offset); }

    // A new line with the file's line ending, on a line of its own also after a last line that
    // had no line ending.
    void line(std::string_view text) {
        if (last_ != '\n' && last_ != '\r') {
            emit(document_.eol_);
        }
        emit(text);
        emit(document_.eol_);
    }

    void added_keys(const Keys& keys) {
        for (std::size_t i = keys.parsed; i < keys.list.size(); ++i) {
            if (!keys.list[i].deleted) {
                line(document_.owned_[keys.list[i].text]);
            }
        }
    }

  private:
    const Document& document_;
    const Sink& sink_;
    std::size_t cursor_ = 0;
    char last_ = '\n'; // the last byte handed out; a line ending before anything is handed out
    bool ok_ = true;
};

bool Document::serialize(const Sink& sink) const {
    std::vector<std::uint32_t> order = dirty_;
    std::sort(order.begin(), order.end());
    Writer out(*this, sink);
    for (const std::uint32_t s : order) {
        if (!sections_[s].added) {
            write_parsed_section(out, s);
        }
    }
    out.copy_to(size_);
    for (const std::uint32_t s : order) {
        if (sections_[s].added && !sections_[s].deleted) {
            write_added_section(out, s);
        }
    }
    return out.ok();
}

// A section of the original bytes that edits changed: removed whole, or its changed and removed
// key lines replaced, and its added keys after its last key line.
void Document::write_parsed_section(Writer& out, std::uint32_t s) const {
    const Section& section = sections_[s];
    if (section.deleted) {
        out.copy_to(section.header);
        out.skip_to(section.end);
        return;
    }
    const auto found = keys_.find(s);
    if (found == keys_.end()) {
        return;
    }
    const Keys& keys = *found->second;
    for (std::size_t i = 0; i < keys.parsed; ++i) {
        const Key& key = keys.list[i];
        if (key.deleted) {
            out.copy_to(key.line);
            out.skip_to(key.line + key.len + key.eol);
        } else if (key.text != kNone) {
            out.copy_to(key.line);
            out.emit(owned_[key.text]);
            out.skip_to(key.line + key.len);
        }
    }
    out.copy_to(keys.anchor);
    out.added_keys(keys);
}

// A section added since parsing, after the original bytes.
void Document::write_added_section(Writer& out, std::uint32_t s) const {
    out.line(std::string("[").append(section_name(sections_[s])).append("]"));
    if (const auto found = keys_.find(s); found != keys_.end()) {
        out.added_keys(*found->second);
    }
}

std::string Document::serialize() const {
    std::string out;
    out.reserve(size_ + 64);
    serialize([&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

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
    return !t.empty() && !has_line_break_or_nul(t) && t.find(']') == std::string_view::npos;
}

bool is_valid_key_name(std::string_view name) {
    const std::string_view t = trim(name);
    return !t.empty() && !has_line_break_or_nul(t) && t.find('=') == std::string_view::npos &&
           t.front() != ';' && t.front() != '[';
}

bool is_valid_value(std::string_view value) {
    return !has_line_break_or_nul(value);
}

std::string encode_value(std::string_view value) {
    const bool quote = !value.empty() && (is_blank(value.front()) || is_blank(value.back()) ||
                                          unquote(value).size() != value.size());
    if (!quote) {
        return std::string(value);
    }
    std::string out;
    out.reserve(value.size() + 2);
    out.append("\"").append(value).append("\"");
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
            break;
        }
        result = result * base + digit; // wraps, as the number is read modulo 2^32
    }
    return negative ? 0U - result : result;
}

} // namespace ini
