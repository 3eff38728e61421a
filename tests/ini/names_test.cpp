// Names compared and hashed ignoring ASCII case a word at a time: against a byte-by-byte
// reading of the rule, at every length and every place in a word, with the bytes whose codes
// lie next to the letters' (which a word-wide fold could take for letters).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "names.h"

namespace {

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool reference_equal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i])) {
            return false;
        }
    }
    return true;
}

TEST(Names, CompareAndHashAsTheByteRuleSays) {
    // Pairs that differ in the case bit (0x20) alone: letters at both ends of the alphabet, and
    // bytes beside them or above 0x7F that only look like letters to the bit.
    const std::vector<std::pair<char, char>> pairs = {
        {'A', 'a'},    {'Z', 'z'},       {'m', 'M'},       {'@', '`'},
        {'[', '{'},    {'^', '~'},       {'_', '\x7F'},    {'\x01', '!'},
        {'0', '\x10'}, {'\xC1', '\xE1'}, {'\xDA', '\xFA'}, {'\x80', '\xA0'},
    };
    for (std::size_t size = 1; size <= 40; ++size) {
        // Another filler byte in each of the two names, so that words differ from their start.
        const std::string base(size, 'k');
        for (std::size_t at = 0; at < size; ++at) {
            for (const auto& [x, y] : pairs) {
                std::string a = base;
                std::string b = base;
                a[at] = x;
                b[at] = y;
                const bool expected = reference_equal(a, b);
                ASSERT_EQ(ini::names_equal(a, b), expected) << size << " at " << at << " " << a;
                ASSERT_EQ(ini::names_equal(b, a), expected) << size << " at " << at << " " << a;
                ASSERT_TRUE(ini::names_equal(a, a));
                if (expected) {
                    ASSERT_EQ(ini::hash_name(a), ini::hash_name(b)) << size << " at " << at;
                }
                // And with their last bytes made to differ: every byte is compared.
                b[size - 1] = b[size - 1] == 'k' ? 'q' : 'k';
                if (size > 1 || at != 0) {
                    ASSERT_FALSE(ini::names_equal(a, b)) << size << " at " << at;
                }
            }
        }
    }
    EXPECT_FALSE(ini::names_equal("abc", "abcd"));
    EXPECT_TRUE(ini::names_equal("", ""));
}

// The low bits of a hash choose a name's slot: names that differ in any one byte, wherever it
// stands, must spread over the slots, or lookups walk past all of them.
TEST(Names, HashesSpreadOverTheLowBits) {
    for (std::size_t size = 1; size <= 24; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            std::set<std::uint32_t> slots;
            std::string name(size, 'x');
            for (int c = 0; c < 256; ++c) {
                name[at] = static_cast<char>(c);
                slots.insert(ini::hash_name(name) & 1023U);
            }
            // Distinct names (the letters' two cases aside): 230 of them thrown at 1024 slots
            // land in some 205 different ones; a hash blind to the byte puts them in one.
            EXPECT_GT(slots.size(), 150U) << size << " at " << at;
        }
    }
}

} // namespace
