// Bytes looked at eight at a time, in a 64-bit word: for the checks and lookups that every name
// and value goes through, where a byte loop's cost per byte is most of the work.
#pragma once

#include <cstdint>
#include <cstring>

namespace sk::words {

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

// True when word holds a byte below n (n at most 0x80).
constexpr bool has_below(std::uint64_t word, unsigned n) {
    return ((word - n * kOnes) & ~word & (0x80U * kOnes)) != 0;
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

// All of a text of at most 8 bytes in one word, some bytes twice (a text of 4 or more fills it;
// a shorter one leaves zero bytes). Two texts of the same length give words that hold their
// bytes at the same places, so the words compare as the texts do.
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

} // namespace sk::words
