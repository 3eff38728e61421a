// Indexing: the bytes taken in (whole, or piece by piece as they are read), then one pass over
// the lines for the section headers, and a section's keys the first time it is asked about.
// Plain: a line loop and a standard hash map whose hash folds case and starts from a seed.
#include "parts.h"
#include "sk/ini/limits.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <new>
#include <random>
#include <stdexcept>

namespace ini {

namespace {

// A start for name hashes that differs from process to process.
std::size_t hash_seed() {
    static const std::size_t seed = [] {
        try {
            return static_cast<std::size_t>(std::random_device()());
        } catch (const std::exception&) {
            return static_cast<std::size_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return seed;
}

// The length of a leading UTF-8 byte-order mark: it is no part of the first line.
std::uint32_t byte_order_mark_length(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

// The name a header line opens a section of: `[` after blanks, the name up to the line's last
// `]` before its first NUL, trimmed. Nothing for any other line.
std::optional<std::string_view> header_name(std::string_view line) {
    std::size_t open = 0;
    while (open < line.size() && is_blank(line[open])) {
        ++open;
    }
    if (open == line.size() || line[open] != '[') {
        return std::nullopt;
    }
    const std::string_view text = line.substr(open + 1, line.find('\0', open) - open - 1);
    const std::size_t close = text.rfind(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(text.substr(0, close));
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

std::size_t NameHash::operator()(std::string_view name) const {
    std::uint32_t h = 2166136261U ^ static_cast<std::uint32_t>(hash_seed()); // FNV-1a, folded
    for (const char c : name) {
        h = (h ^ static_cast<unsigned char>(sk::ascii::to_lower(c))) * 16777619U;
    }
    // The map takes its bucket from the low bits: mix the high ones into them.
    h ^= h >> 16;
    h *= 0x7FEB352DU;
    return h ^ (h >> 15);
}

void Document::index() {
    const char* const begin = bytes_.get();
    const char* const end = begin + size_;
    start_ = byte_order_mark_length(bytes());
    LineEnds line_ends(end);
    eol_ = line_ending_text(line_ends.after(begin + start_), end);
    Section before_first; // the part before the first header, named ""
    before_first.body = start_;
    sections_.push_back(before_first);
    section_table_->add("", 0);
    for (const char* p = begin + start_; p < end;) {
        const char* const text_end = line_ends.after(p);
        const char* const next = text_end + line_ending_length(text_end, end);
        if (const auto name = header_name(std::string_view(p, text_end - p))) {
            add_header(*name, static_cast<std::uint32_t>(p - begin),
                       static_cast<std::uint32_t>(next - begin));
        }
        p = next;
    }
    sections_.back().end = size_;
    parsed_sections_ = static_cast<std::uint32_t>(sections_.size());
}

void Document::FreeBytes::operator()(char* bytes) const noexcept {
    std::free(bytes);
}

Document::Document(Unindexed) : section_table_(std::make_unique<NameTable>()) {}

Document::Document() : Document(Unindexed{}) {
    index();
}

Document::Document(std::string_view bytes) : Document(Unindexed{}) {
    if (bytes.size() >= kFileSizeLimit) {
        throw std::length_error("INI file of 4 GiB or more");
    }
    bytes_.reset(allocate(bytes.size()));
    std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    size_ = static_cast<std::uint32_t>(bytes.size());
    index();
}

std::optional<Document> Document::read(const Source& source, std::size_t expected) {
    Document document{Unindexed{}};
    // The read that finds the end needs room too. Sizes stay within 32 bits, for 32-bit systems.
    std::size_t room = std::min<std::size_t>(expected, kNone - 1) + 1;
    document.bytes_.reset(allocate(room));
    for (;;) {
        if (document.size_ == room) {
            room = room > kNone / 2 ? kNone : room * 2;
            document.bytes_.reset(reallocate(document.bytes_.release(), room));
        }
        const std::size_t size = document.size_;
        const std::ptrdiff_t n = source(document.bytes_.get() + size, room - size);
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
    }
    // Room that a file which shrank (or grew) while it was read left unfilled goes back.
    if (room - document.size_ > (std::size_t{1} << 18)) {
        document.bytes_.reset(
            reallocate(document.bytes_.release(), std::max<std::size_t>(document.size_, 1)));
    }
    document.index();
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
    const auto index = static_cast<std::uint32_t>(sections_.size());
    sections_.back().end = header;
    sections_.push_back(section);
    if (const std::uint32_t before = section_table_->add(name, index); before != kNone) {
        sections_[before].next_copy = index;
    }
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
    keys.anchor = section.body;
    LineEnds line_ends(end);
    for (const char* p = begin + section.body; p < end;) {
        const char* const text_end = line_ends.after(p);
        const std::uint32_t eol = line_ending_length(text_end, end);
        if (const auto found = read_key_line(std::string_view(p, text_end - p))) {
            const auto offset = [p](std::string_view part) {
                return static_cast<std::uint32_t>(part.data() - p);
            };
            Key key;
            key.line = static_cast<std::uint32_t>(p - begin);
            key.len = static_cast<std::uint32_t>(text_end - p);
            key.name_off = offset(found->name);
            key.name_len = static_cast<std::uint32_t>(found->name.size());
            key.value_off = offset(found->value);
            key.value_len = static_cast<std::uint32_t>(found->value.size());
            key.eol = static_cast<std::uint8_t>(eol);
            const auto entry = static_cast<std::uint32_t>(keys.list.size());
            keys.list.push_back(key);
            if (const std::uint32_t before = keys.table.add(found->name, entry); before != kNone) {
                keys.list[before].next_copy = entry;
            }
            keys.anchor = static_cast<std::uint32_t>(text_end - begin) + eol;
        }
        p = text_end + eol;
    }
    keys.parsed = static_cast<std::uint32_t>(keys.list.size());
}

} // namespace ini
