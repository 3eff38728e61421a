#include "names.h"

#include <chrono>
#include <exception>
#include <random>

namespace ini {

namespace {

// A start for name hashes that differs from process to process. With a fixed one, a file could
// be made of names that all hash alike, and each lookup would walk past all of them.
std::uint64_t hash_seed() {
    static const std::uint64_t seed = [] {
        try {
            std::random_device device;
            return (std::uint64_t{device()} << 32) ^ device();
        } catch (const std::exception&) {
            return static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return seed;
}

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15U; // odd: each step is one-to-one

std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h = (h ^ words::lower(word)) * kMultiplier;
    return h ^ (h >> 32); // the low bits choose a slot: fold the high ones into them
}

// The words of a name of more than 16 bytes mixed into h.
[[gnu::noinline]] std::uint64_t mix_long(std::uint64_t h, const char* p, std::size_t size) {
    for (std::size_t i = 0; i + 8 < size; i += 8) {
        h = mix(h, words::load8(p + i));
    }
    return mix(h, words::load8(p + size - 8)); // may overlap the word before
}

} // namespace

std::uint32_t hash_name(std::string_view name) {
    const std::size_t size = name.size();
    std::uint64_t h = hash_seed() ^ (size * kMultiplier);
    const char* const p = name.data();
    if (size <= 8) {
        h = mix(h, words::load_short(p, size));
    } else if (size <= 16) {
        h = mix(mix(h, words::load8(p)), words::load8(p + size - 8));
    } else {
        h = mix_long(h, p, size);
    }
    // Once more: a byte of the last word has reached only the product's high bits so far, which
    // the fold leaves above the bits that choose a slot.
    return static_cast<std::uint32_t>(mix(h, 0));
}

bool long_names_equal(std::string_view a, std::string_view b) {
    // Whole words, then the last eight bytes (which may overlap the words before them).
    const std::size_t size = a.size();
    for (std::size_t i = 0; i + 8 < size; i += 8) {
        if (words::lower(words::load8(a.data() + i)) != words::lower(words::load8(b.data() + i))) {
            return false;
        }
    }
    return words::lower(words::load8(a.data() + size - 8)) ==
           words::lower(words::load8(b.data() + size - 8));
}

} // namespace ini
