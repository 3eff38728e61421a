// Indexing: the bytes taken in (whole or piece by piece as they are read), the section headers
// found as they arrive, and a section's keys the first time it is asked about.
// Not the plain shape, on purpose: a line loop over the whole read with std::unordered_map was
// tried and took about 40% more CPU time at 100 MB (some 40 ms, a tenth of the floor's time
// there), more than the 100 MB target leaves. Here only `[` bytes are looked at, each piece while
// it is in the cache, and the section table is sized once and allocates nothing per name.
#include "parts.h"
#include "sk/ini/limits.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace ini {

namespace {

// The length of a leading UTF-8 byte-order mark: it is no part of the first line.
std::uint32_t byte_order_mark_length(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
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

Document::Keys& Document::keys_of(std::uint32_t index) const {
    const Section& section = sections_[index];
    if (section.keys == kNone) {
        section.keys = static_cast<std::uint32_t>(keys_.size());
        keys_.emplace_back();
        if (!section.added) {
            parse_keys(section, keys_.back());
        }
    }
    return keys_[section.keys];
}

// The key lines of the section, then their names in the table, sized once for them all.
void Document::parse_keys(const Section& section, Keys& keys) const {
    const char* const begin = bytes_.get();
    const char* const end = begin + section.end;
    LineEnds line_ends;
    NextByte nul('\0'); // a NUL ends the part of its line that is read
    keys.anchor = section.body;
    // Room for a key line of every 24 bytes, which a line with a name and a value of a few
    // words passes, so that a small section's list is not grown line by line; a large one's
    // grows as it needs, so that long lines cannot make it ask for much more than it uses.
    keys.list.reserve(std::min<std::size_t>((section.end - section.body) / 24 + 1, 4096));
    for (const char* p = begin + section.body; p < end;) {
        const auto at = static_cast<std::size_t>(p - begin);
        const char* line_end = begin + line_ends.after(begin, at, section.end);
        const std::uint32_t eol = line_ending_length(line_end, end);
        const char* const text_end = std::min(line_end, begin + nul.after(begin, at, section.end));
        if (const auto found = read_key_text(std::string_view(p, text_end - p))) {
            const auto offset = [p](std::string_view part) {
                return static_cast<std::uint32_t>(part.data() - p);
            };
            Key key;
            key.line = static_cast<std::uint32_t>(p - begin);
            key.len = static_cast<std::uint32_t>(line_end - p);
            key.name_off = offset(found->name);
            key.name_len = static_cast<std::uint32_t>(found->name.size());
            key.value_off = offset(found->value);
            key.value_len = static_cast<std::uint32_t>(found->value.size());
            key.eol = static_cast<std::uint8_t>(eol);
            keys.list.push_back(key);
            keys.anchor = static_cast<std::uint32_t>(line_end - begin) + eol;
        }
        p = line_end + eol;
    }
    keys.parsed = static_cast<std::uint32_t>(keys.list.size());
    const auto name_of = [&keys, this](std::uint32_t e) { return key_name(keys.list[e]); };
    keys.table.reserve(keys.parsed);
    CopyChains copies;
    for (std::uint32_t e = 0; e < keys.parsed; ++e) {
        const std::string_view name = name_of(e);
        const std::uint32_t first = keys.table.add(name, hash_name(name), e, name_of);
        keys.list[e].first = first == kNone;
        copies.add(keys.list, first, e);
    }
}

} // namespace ini
