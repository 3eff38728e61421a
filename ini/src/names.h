// Names compared and hashed ignoring ASCII case, eight bytes at a time: every lookup of a
// section or a key hashes its name and compares it with the names of the same hash, and names
// are short, so a byte loop's per-byte cost is most of a lookup.
#pragma once

#include <cstdint>
#include <string_view>

#include "sk/base/words.h"

namespace ini {

// names_equal() for names of more than 16 bytes.
bool long_names_equal(std::string_view a, std::string_view b);

namespace words = sk::words;

// Whether words a and b of two names hold the same bytes but for ASCII case.
inline bool same_words(std::uint64_t a, std::uint64_t b) {
    return a == b || words::lower(a) == words::lower(b);
}

// True when a and b are the same but for the case of ASCII letters.
inline bool names_equal(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    const char* const pa = a.data();
    const char* const pb = b.data();
    if (size <= 8) {
        return same_words(words::load_short(pa, size), words::load_short(pb, size));
    }
    if (size <= 16) {
        // The first eight bytes and the last eight, which may overlap them.
        return same_words(words::load8(pa), words::load8(pb)) &&
               same_words(words::load8(pa + size - 8), words::load8(pb + size - 8));
    }
    return long_names_equal(a, b);
}

// A name's hash, ASCII case folded, from a start that differs from process to process: names
// that are names_equal() hash alike.
std::uint32_t hash_name(std::string_view name);

} // namespace ini
