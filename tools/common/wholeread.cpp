#include "wholeread.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "sk/base/ascii.h"
#include "sk/base/words.h"

namespace {

// The area the first read gets; most lists and values fit, so most reads happen once, into an
// area on the stack.
constexpr DWORD kFirstArea = 256;
// Growing stops here: a larger list or value is not a profile anyone means to merge.
constexpr DWORD kLargestArea = DWORD{1} << 30;

// One read into area: its result, or nothing when it failed (GetLastError() tells why). The
// system's operations need not clear the last error when they read a file, so what an earlier
// call left there must not be taken for this read's failure.
template <typename Fill> std::optional<DWORD> read_into(const Fill& fill, char* area, DWORD size) {
    SetLastError(ERROR_SUCCESS);
    const DWORD result = fill(area, size);
    if (GetLastError() != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return result;
}

// A cut list reports size - 2, and so does one that fills the area exactly: both read again.
bool list_too_long(DWORD result, DWORD size) {
    return result >= size - 2;
}

// A cut value reports size - 1; a value of exactly size - 1 characters reads again, harmlessly.
bool value_too_long(DWORD result, DWORD size) {
    return result >= size - 1;
}

// The list of length bytes of names that area holds, closed by us: length + 2 <= its size, and
// the layer's closing NULs are not relied on.
NameList closed_list(std::vector<char> area, DWORD length) {
    area.resize(length + 2);
    area[length] = '\0';
    area[length + 1] = '\0';
    return NameList(std::move(area), length);
}

} // namespace

std::optional<std::pair<std::vector<char>, DWORD>>
read_growing(const std::function<DWORD(char*, DWORD)>& fill,
             const std::function<bool(DWORD, DWORD)>& too_long) {
    for (DWORD size = kFirstArea;; size *= 2) {
        std::vector<char> area;
        try {
            area.resize(size);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
        const auto result = read_into(fill, area.data(), size);
        if (!result) {
            return std::nullopt;
        }
        if (!too_long(*result, size)) {
            return std::pair{std::move(area), *result};
        }
        if (size >= kLargestArea) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
    }
}

NameList::iterator& NameList::iterator::operator++() {
    name_ += std::strlen(name_) + 1;
    if (name_ > end_) {
        name_ = end_; // a last name without its NUL within the length
    }
    return *this;
}

std::optional<NameList> read_whole_list(LPCSTR section, LPCSTR file) {
    const auto fill = [&](char* area, DWORD size) {
        return GetPrivateProfileStringA(section, nullptr, "", area, size, file);
    };
    // Most lists fit the first area: read once into the stack, then copied at their length.
    char first[kFirstArea];
    const auto result = read_into(fill, first, kFirstArea);
    if (!result) {
        return std::nullopt;
    }
    if (!list_too_long(*result, kFirstArea)) {
        std::vector<char> area;
        try {
            area.reserve(*result + 2);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
        area.assign(first, first + *result);
        return closed_list(std::move(area), *result);
    }
    auto grown = read_growing(fill, list_too_long);
    if (!grown) {
        return std::nullopt;
    }
    return closed_list(std::move(grown->first), grown->second);
}

bool read_whole_value(LPCSTR section, LPCSTR key, LPCSTR file, std::string& value) {
    const auto fill = [&](char* area, DWORD size) {
        return GetPrivateProfileStringA(section, key, "", area, size, file);
    };
    // Most values fit the first area: one on the stack, read once, copied into memory value
    // already has.
    char first[kFirstArea];
    const auto result = read_into(fill, first, kFirstArea);
    if (!result) {
        return false;
    }
    if (!value_too_long(*result, kFirstArea)) {
        value.assign(first, *result);
        return true;
    }
    const auto grown = read_growing(fill, value_too_long);
    if (!grown) {
        return false;
    }
    value.assign(grown->first.data(), grown->second);
    return true;
}

std::optional<std::string> read_whole_value(LPCSTR section, LPCSTR key, LPCSTR file) {
    std::string value;
    if (!read_whole_value(section, key, file, value)) {
        return std::nullopt;
    }
    return value;
}

namespace {

// A slot of the table of names kept: the name's hash and its place in the list of names kept
// plus one (0: an empty slot).
struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = 0;
};

// Lists mostly hold fewer names than this: their table never grows.
constexpr std::size_t kFirstNames = 32;

// table's slots in a table twice its size (a power of two).
std::vector<Slot> doubled(const std::vector<Slot>& table) {
    std::vector<Slot> bigger(table.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& slot : table) {
        if (slot.index != 0) {
            std::size_t at = slot.hash & mask;
            while (bigger[at].index != 0) {
                at = (at + 1) & mask;
            }
            bigger[at] = slot;
        }
    }
    return bigger;
}

} // namespace

// Eight bytes at a time, each word with its ASCII capitals made small letters.
std::uint32_t folded_hash(std::string_view name) {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = name.size();
    for (std::size_t at = 0; at < name.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, std::min<std::size_t>(8, name.size() - at));
        hash = (hash ^ sk::words::lower(word)) * kMix;
        hash ^= hash >> 29; // high bytes reach the low bits that pick a slot
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::vector<const char*> first_copies(const NameList& list) {
    std::vector<const char*> names;
    names.reserve(kFirstNames);
    // The names kept, by their folded hash: an open-addressing table at most half full.
    std::vector<Slot> table(kFirstNames * 2);
    for (const char* name : list) {
        const std::string_view text(name);
        if (text.empty()) {
            continue;
        }
        const std::uint32_t hash = folded_hash(text);
        const std::size_t mask = table.size() - 1;
        std::size_t at = hash & mask;
        for (; table[at].index != 0; at = (at + 1) & mask) {
            if (table[at].hash == hash &&
                sk::ascii::equal_ignoring_case(names[table[at].index - 1], text)) {
                break;
            }
        }
        if (table[at].index == 0) {
            names.push_back(name);
            table[at] = Slot{hash, static_cast<std::uint32_t>(names.size())};
            if (names.size() * 2 >= table.size()) {
                table = doubled(table);
            }
        }
    }
    return names;
}

bool is_missing_file(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
