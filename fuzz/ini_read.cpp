// Fuzz target for the INI engine's streamed read: a file handed to Document::read() in pieces of
// the sizes the input gives must read exactly as the same file parsed whole. Compared: the
// sections listed, each section's keys and values, and what each document writes after the same
// edits (which need the line ending and the anchors the indexer found).
// Input: the count of piece sizes (one byte), the sizes (one byte each; 0 counts as 1, and they
// repeat), the room to make first (two bytes, little-endian), then the file.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz.h"
#include "sk/ini/document.h"

namespace {

// What a document reads as, and then writes after edits that need its index.
std::string reading_of(ini::Document doc) {
    std::string out;
    std::vector<std::string> sections = {""};
    doc.each_section([&sections](std::string_view name) {
        sections.emplace_back(name);
        return true;
    });
    for (const std::string& section : sections) {
        out.append("[").append(section).append("]");
        doc.each_key(section, [&](std::string_view key) {
            out.append(key).append("=").append(doc.get(section, key).value_or("?")).append("\n");
            return true;
        });
    }
    doc.set(sections.back(), "streamed", "1");
    doc.remove(sections.back(), sections.size() > 1 ? "k" : "");
    doc.set("added", "k", "v");
    return out + "|" + doc.serialize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::vector<std::size_t> pieces(in.byte() % 16 + 1);
    for (std::size_t& piece : pieces) {
        piece = std::max<std::size_t>(in.byte(), 1);
    }
    const std::size_t room = in.u16();
    const std::string file = in.rest();
    std::size_t done = 0;
    std::size_t turn = 0;
    const auto source = [&](char* area, std::size_t wanted) -> std::ptrdiff_t {
        const std::size_t n =
            std::min({pieces[turn++ % pieces.size()], wanted, file.size() - done});
        std::copy_n(file.data() + done, n, area);
        done += n;
        return static_cast<std::ptrdiff_t>(n);
    };
    std::optional<ini::Document> streamed = ini::Document::read(source, room);
    fuzz::check(streamed.has_value(), "a read whose source never failed failed");
    fuzz::check(streamed->serialize() == file,
                "a streamed document does not serialize to its input");
    fuzz::check(reading_of(std::move(*streamed)) == reading_of(ini::Document(file)),
                "read in pieces, the file reads otherwise than whole", file);
    return 0;
}
