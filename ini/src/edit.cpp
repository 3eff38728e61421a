// Queries and edits: names looked up through the tables, edits kept beside the original bytes.
#include "parts.h"

namespace ini {

namespace {

// The length of a value as append_encoded() writes it.
std::size_t encoded_size(std::string_view value, bool quote) {
    return value.size() + (quote ? 2 : 0);
}

} // namespace

std::uint32_t Document::find_section(std::string_view trimmed) const {
    // The section found last, when it is asked for again: edits and queries come section by
    // section. It is still the one the table gives for its name while it is not removed, as
    // only a removed section's name is given to another (add_section).
    if (last_found_ != kNone) {
        const Section& last = sections_[last_found_];
        if (!last.deleted && names_equal(section_name(last), trimmed)) {
            return last_found_;
        }
    }
    const std::uint32_t i = section_table_->find(
        trimmed, [this](std::uint32_t e) { return section_name(sections_[e]); });
    if (i == kNone || sections_[i].deleted) {
        return kNone;
    }
    last_found_ = i;
    return i;
}

std::uint32_t Document::find_key(Keys& keys, std::string_view trimmed) const {
    // The key after the one found last, when it is asked for: keys are read (and written) in
    // the order they are listed. It is the one the table gives for its name when it is its
    // name's entry and not removed, as only a removed key's name is given to another (add_key).
    const std::uint32_t next = keys.last_found + 1; // 0 when none was found
    if (next < keys.list.size()) {
        const Key& key = keys.list[next];
        if (key.first && !key.deleted && names_equal(key_name(key), trimmed)) {
            keys.last_found = next;
            return next;
        }
    }
    const std::uint32_t i =
        keys.table.find(trimmed, [&](std::uint32_t e) { return key_name(keys.list[e]); });
    if (i == kNone || keys.list[i].deleted) {
        return kNone;
    }
    keys.last_found = i;
    return i;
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
    Keys& keys = keys_of(s);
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
    const bool quote = needs_quotes(value);
    if (k == kNone) {
        add_key(keys, name, value, quote);
    } else if (!replace_value(keys.list[k], value, quote)) {
        return Edit::unchanged;
    }
    mark_dirty(s);
    return Edit::changed;
}

bool Document::replace_value(Key& key, std::string_view value, bool quote) {
    const std::string_view text = line_text(key);
    if (unquote(text.substr(key.value_off, key.value_len)) == value) {
        return false;
    }
    const std::size_t encoded = encoded_size(value, quote);
    std::string line;
    line.reserve(text.size() - key.value_len + encoded);
    line.append(text.substr(0, key.value_off));
    append_encoded(line, value, quote);
    line.append(text.substr(key.value_off + key.value_len));
    if (key.text == kNone) {
        key.text = static_cast<std::uint32_t>(owned_.size());
        owned_.push_back(std::move(line));
    } else {
        owned_[key.text] = std::move(line);
    }
    key.value_len = static_cast<std::uint32_t>(encoded);
    return true;
}

void Document::add_key(Keys& keys, std::string_view name, std::string_view value, bool quote) {
    Key key;
    key.name_len = static_cast<std::uint32_t>(name.size());
    key.value_off = key.name_len + 1;
    key.value_len = static_cast<std::uint32_t>(encoded_size(value, quote));
    key.text = static_cast<std::uint32_t>(owned_.size());
    std::string line;
    line.reserve(key.value_off + key.value_len);
    line.append(name).append("=");
    append_encoded(line, value, quote);
    owned_.push_back(std::move(line));
    const auto entry = static_cast<std::uint32_t>(keys.list.size());
    key.first = true; // the name's copies are all removed, or there is none
    keys.list.push_back(key);
    keys.table.put(name, entry, [&](std::uint32_t e) { return key_name(keys.list[e]); });
    keys.last_found = entry; // none follows it yet: the next lookup goes to the table at once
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

} // namespace ini
