// Names compared and hashed ignoring ASCII case, eight bytes at a time: every lookup of a
// section or a key hashes its name and compares it with the names of the same hash, and names
// are short, so a byte loop's per-byte cost is most of a lookup.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ini {

namespace names {

inline constexpr std::uint64_t kOnes = 0x0101010101010101U;

// Each byte of word folded to lower case where it is an ASCII capital; every other byte (those
// above 0x7F among them) as it is.
constexpr std::uint64_t lower(std::uint64_t word) {
    const std::uint64_t low7 = word & (0x7FU * kOnes);
    // Top bit of each byte: set where its low 7 bits are at least 'A', and where they pass 'Z'.
    const std::uint64_t from_a = low7 + (0x80U - 'A') * kOnes;
    const std::uint64_t past_z = low7 + (0x80U - 'Z' - 1U) * kOnes;
    const std::uint64_t capital = from_a & ~past_z & ~word & (0x80U * kOnes);
    return word | (capital >> 2); // 0x80 >> 2 is the case bit, 0x20
}

inline std::uint64_t load8(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    return word;
}

inline std::uint32_t load4(const char* p) {
    std::uint32_t word = 0;
    std::memcpy(&word, p, 4);
    return word;
}

// All of a name of at most 8 bytes in one word. Two names of the same length give words that
// hold their bytes at the same places, so the words compare as the names do.
inline std::uint64_t load_short(const char* p, std::size_t size) {
    if (size >= 4) {
        return (std::uint64_t{load4(p)} << 32) | load4(p + size - 4);
    }
    if (size == 0) {
        return 0;
    }
    return (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
           (std::uint64_t{static_cast<unsigned char>(p[size / 2])} << 8) |
           static_cast<unsigned char>(p[size - 1]);
}

} // namespace names

// names_equal() for names of more than 16 bytes.
bool long_names_equal(std::string_view a, std::string_view b);

namespace names {

// Whether words a and b of two names hold the same bytes but for ASCII case.
inline bool same_words(std::uint64_t a, std::uint64_t b) {
    return a == b || lower(a) == lower(b);
}

} // namespace names

// True when a and b are the same but for the case of ASCII letters.
inline bool names_equal(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    const char* const pa = a.data();
    const char* const pb = b.data();
    if (size <= 8) {
        return names::same_words(names::load_short(pa, size), names::load_short(pb, size));
    }
    if (size <= 16) {
        // The first eight bytes and the last eight, which may overlap them.
        return names::same_words(names::load8(pa), names::load8(pb)) &&
               names::same_words(names::load8(pa + size - 8), names::load8(pb + size - 8));
    }
    return long_names_equal(a, b);
}

// A name's hash, ASCII case folded, from a start that differs from process to process: names
// that are names_equal() hash alike.
std::uint32_t hash_name(std::string_view name);

} // namespace ini
