#include "inifile/document.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ini {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFU;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::uint32_t hash_name(std::string_view name) {
    std::uint32_t h = 2166136261U; // FNV-1a over the case-folded bytes
    for (char c : name) {
        h = (h ^ static_cast<unsigned char>(fold(c))) * 16777619U;
    }
    return h;
}

// The first CR or LF at or after p, or end.
const char* find_line_end(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p));
    return cr != nullptr ? static_cast<const char*>(cr) : stop;
}

std::uint32_t line_ending_length(const char* at, const char* end) {
    if (at == end) {
        return 0;
    }
    return (*at == '\r' && at + 1 < end && at[1] == '\n') ? 2 : 1;
}

// The part of a line that is parsed: up to its first NUL.
const char* text_end(const char* p, const char* line_end) {
    const void* nul = std::memchr(p, '\0', static_cast<std::size_t>(line_end - p));
    return nul != nullptr ? static_cast<const char*>(nul) : line_end;
}

bool has_any(std::string_view text, std::string_view bytes) {
    return text.find_first_of(bytes) != std::string_view::npos;
}

constexpr std::string_view kLineBreaksAndNul{"\r\n\0", 3};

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
            if (slot.hash == h && same_name(name_of(slot.entry - 1), name)) {
                return slot.entry - 1;
            }
        }
    }

    // Adds entry under name unless the name is there already. Returns the entry already there,
    // or kNone when entry was added.
    template <typename NameOf>
    std::uint32_t add(std::string_view name, std::uint32_t entry, const NameOf& name_of) {
        return place(name, entry, name_of, false);
    }

    // Makes name refer to entry, in place of any entry it referred to.
    template <typename NameOf>
    void put(std::string_view name, std::uint32_t entry, const NameOf& name_of) {
        place(name, entry, name_of, true);
    }

  private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0; // entry + 1; 0 marks a free slot
    };

    std::size_t mask() const { return slots_.size() - 1; }

    template <typename NameOf>
    std::uint32_t place(std::string_view name, std::uint32_t entry, const NameOf& name_of,
                        bool replace) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        const std::uint32_t h = hash_name(name);
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (slot.entry == 0) {
                slot = Slot{h, entry + 1};
                ++count_;
                return kNone;
            }
            if (slot.hash == h && same_name(name_of(slot.entry - 1), name)) {
                const std::uint32_t old = slot.entry - 1;
                if (replace) {
                    slot.entry = entry + 1;
                }
                return old;
            }
        }
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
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

Document::Document() : Document(std::string()) {}

Document::Document(std::string bytes)
    : bytes_(std::move(bytes)), section_table_(std::make_unique<NameTable>()) {
    if (bytes_.size() >= kNone) {
        throw std::length_error("INI file of 4 GiB or more");
    }
    const char* const begin = bytes_.data();
    const char* const end = begin + bytes_.size();

    const char* first_end = find_line_end(begin, end);
    eol_ = first_end == end                          ? std::string_view("\n")
           : line_ending_length(first_end, end) == 2 ? std::string_view("\r\n")
           : *first_end == '\r'                      ? std::string_view("\r")
                                                     : std::string_view("\n");

    sections_.push_back(Section{}); // the part before the first header, named ""
    // Headers are the only lines parsing looks at: find each `[` that starts a line (after
    // blanks). Keys are indexed per section when first asked about.
    const char* p = begin;
    while (const void* found = std::memchr(p, '[', static_cast<std::size_t>(end - p))) {
        const char* open = static_cast<const char*>(found);
        const char* start = open;
        while (start > begin && is_blank(start[-1])) {
            --start;
        }
        if (start != begin && start[-1] != '\n' && start[-1] != '\r') {
            p = open + 1;
            continue;
        }
        const char* line_end = find_line_end(open, end);
        const char* parsed_end = text_end(open, line_end);
        const char* close = parsed_end;
        while (close > open + 1 && close[-1] != ']') {
            --close;
        }
        if (close > open + 1) {
            const std::string_view name = trim(std::string_view(open + 1, close - 1 - open - 1));
            Section section;
            section.header = static_cast<std::uint32_t>(start - begin);
            section.body =
                static_cast<std::uint32_t>(line_end - begin) + line_ending_length(line_end, end);
            section.name_off = static_cast<std::uint32_t>(name.data() - begin);
            section.name_len = static_cast<std::uint32_t>(name.size());
            sections_.back().end = section.header;
            sections_.push_back(section);
        }
        p = line_end;
    }
    sections_.back().end = static_cast<std::uint32_t>(bytes_.size());
    parsed_sections_ = static_cast<std::uint32_t>(sections_.size());

    const auto name_of = [this](std::uint32_t i) { return section_name(sections_[i]); };
    for (std::uint32_t i = 0; i < parsed_sections_; ++i) {
        section_table_->add(section_name(sections_[i]), i, name_of);
    }
}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

std::string_view Document::section_name(const Section& section) const {
    if (section.added) {
        return owned_[section.name_off];
    }
    return std::string_view(bytes_).substr(section.name_off, section.name_len);
}

std::string_view Document::line_text(const Key& key) const {
    if (key.text != kNone) {
        return owned_[key.text];
    }
    return std::string_view(bytes_).substr(key.line, key.len);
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
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<Keys>();
    Keys& keys = *slot;
    const Section& section = sections_[index];
    if (section.added) {
        return keys;
    }
    const char* const begin = bytes_.data();
    const char* const end = begin + section.end;
    keys.anchor = section.body;
    const auto name_of = [&keys, this](std::uint32_t e) { return key_name(keys.list[e]); };
    for (const char* p = begin + section.body; p < end;) {
        const char* line_end = find_line_end(p, end);
        const std::uint32_t eol = line_ending_length(line_end, end);
        const char* parsed_end = text_end(p, line_end);
        const char* s = p;
        while (s < parsed_end && is_blank(*s)) {
            ++s;
        }
        const void* eq = s < parsed_end && *s != ';'
                             ? std::memchr(s, '=', static_cast<std::size_t>(parsed_end - s))
                             : nullptr;
        if (eq != nullptr) {
            const char* equals = static_cast<const char*>(eq);
            const std::string_view name = trim(std::string_view(s, equals - s));
            const std::string_view value =
                trim(std::string_view(equals + 1, parsed_end - equals - 1));
            if (!name.empty()) {
                Key key;
                key.line = static_cast<std::uint32_t>(p - begin);
                key.len = static_cast<std::uint32_t>(line_end - p);
                key.name_off = static_cast<std::uint32_t>(name.data() - p);
                key.name_len = static_cast<std::uint32_t>(name.size());
                key.value_off = static_cast<std::uint32_t>(value.data() - p);
                key.value_len = static_cast<std::uint32_t>(value.size());
                key.eol = static_cast<std::uint8_t>(eol);
                const auto entry = static_cast<std::uint32_t>(keys.list.size());
                keys.list.push_back(key);
                std::uint32_t copy = keys.table.add(name, entry, name_of);
                if (copy != kNone) {
                    while (keys.list[copy].next_copy != kNone) {
                        copy = keys.list[copy].next_copy;
                    }
                    keys.list[copy].next_copy = entry;
                }
                keys.anchor = static_cast<std::uint32_t>(line_end - begin) + eol;
            }
        }
        p = line_end + eol;
    }
    keys.parsed = static_cast<std::uint32_t>(keys.list.size());
    return keys;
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
    if (k != kNone) {
        Key& key = keys.list[k];
        const std::string_view text = line_text(key);
        if (unquote(text.substr(key.value_off, key.value_len)) == value) {
            return Edit::unchanged;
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
    } else {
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
    mark_dirty(s);
    return Edit::changed;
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

Edit Document::remove_section(std::string_view section_arg) {
    if (!is_valid_section_name(section_arg)) {
        return Edit::refused;
    }
    const std::string_view section = trim(section_arg);
    if (find_section(section) == kNone) {
        return Edit::unchanged;
    }
    // Every copy goes: the table only knows the first, so walk them all (a rare edit).
    for (std::uint32_t i = 0; i < sections_.size(); ++i) {
        if (!sections_[i].deleted && same_name(section_name(sections_[i]), section)) {
            sections_[i].deleted = true;
            mark_dirty(i);
        }
    }
    return Edit::changed;
}

bool Document::modified() const {
    return !dirty_.empty();
}

std::string_view Document::line_ending() const {
    return eol_;
}

bool Document::serialize(const Sink& sink) const {
    std::vector<std::uint32_t> order = dirty_;
    std::sort(order.begin(), order.end());

    const std::string_view bytes = bytes_;
    std::size_t cursor = 0;
    char last = '\n'; // the last byte handed out; a line ending before anything is handed out
    bool ok = true;
    const auto emit = [&](std::string_view piece) {
        if (ok && !piece.empty()) {
            last = piece.back();
            ok = sink(piece);
        }
    };
    const auto copy_to = [&](std::size_t offset) {
        if (offset > cursor) {
            emit(bytes.substr(cursor, offset - cursor));
            cursor = offset;
        }
    };
    // New lines start on a line of their own, also after a last line that had no line ending.
    const auto start_line = [&] {
        if (last != '\n' && last != '\r') {
            emit(eol_);
        }
    };
    const auto emit_added_keys = [&](const Keys& keys) {
        for (std::size_t i = keys.parsed; i < keys.list.size(); ++i) {
            if (!keys.list[i].deleted) {
                start_line();
                emit(owned_[keys.list[i].text]);
                emit(eol_);
            }
        }
    };

    for (const std::uint32_t s : order) {
        const Section& section = sections_[s];
        if (section.added) {
            continue; // after the original bytes
        }
        if (section.deleted) {
            copy_to(section.header);
            cursor = std::max<std::size_t>(cursor, section.end);
            continue;
        }
        const auto found = keys_.find(s);
        if (found == keys_.end()) {
            continue;
        }
        const Keys& keys = *found->second;
        for (std::size_t i = 0; i < keys.parsed; ++i) {
            const Key& key = keys.list[i];
            if (key.deleted) {
                copy_to(key.line);
                cursor = key.line + key.len + key.eol;
            } else if (key.text != kNone) {
                copy_to(key.line);
                emit(owned_[key.text]);
                cursor = key.line + key.len;
            }
        }
        copy_to(keys.anchor);
        emit_added_keys(keys);
    }
    copy_to(bytes.size());

    for (const std::uint32_t s : order) {
        const Section& section = sections_[s];
        if (section.added && !section.deleted) {
            start_line();
            emit("[");
            emit(section_name(section));
            emit("]");
            emit(eol_);
            const auto found = keys_.find(s);
            if (found != keys_.end()) {
                emit_added_keys(*found->second);
            }
        }
    }
    return ok;
}

std::string Document::serialize() const {
    std::string out;
    out.reserve(bytes_.size() + 64);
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

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_valid_section_name(std::string_view name) {
    const std::string_view t = trim(name);
    return !t.empty() && !has_any(t, kLineBreaksAndNul) && t.find(']') == std::string_view::npos;
}

bool is_valid_key_name(std::string_view name) {
    const std::string_view t = trim(name);
    return !t.empty() && !has_any(t, kLineBreaksAndNul) && t.find('=') == std::string_view::npos &&
           t.front() != ';' && t.front() != '[';
}

bool is_valid_value(std::string_view value) {
    return !has_any(value, kLineBreaksAndNul);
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
        } else if (base == 16 && fold(c) >= 'a' && fold(c) <= 'f') {
            digit = static_cast<std::uint32_t>(fold(c) - 'a' + 10);
        } else {
            break;
        }
        result = result * base + digit; // wraps, as the number is read modulo 2^32
    }
    return negative ? 0U - result : result;
}

} // namespace ini
