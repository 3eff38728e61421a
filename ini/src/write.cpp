// Serializing: the original bytes with the edits applied, handed out piece by piece.
#include "parts.h"

#include <string>

namespace ini {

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
    if (section.keys == kNone) {
        return;
    }
    const Keys& keys = keys_[section.keys];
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
    if (sections_[s].keys != kNone) {
        out.added_keys(keys_[sections_[s].keys]);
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
} // namespace ini
