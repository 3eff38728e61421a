#include "wholeread.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include "sk/base/ascii.h"

namespace {

// The area the first read gets; most lists and values fit, so most reads happen once.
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
    // A cut list reports size - 2, and so does one that fills the area exactly: both read again.
    auto grown = read_growing(
        [&](char* area, DWORD size) {
            return GetPrivateProfileStringA(section, nullptr, "", area, size, file);
        },
        [](DWORD result, DWORD size) { return result >= size - 2; });
    if (!grown) {
        return std::nullopt;
    }
    auto& [area, length] = *grown;
    // Close the list ourselves: length + 2 <= size, and the layer's closing NULs are not relied on.
    area.resize(length + 2);
    area[length] = '\0';
    area[length + 1] = '\0';
    return NameList(std::move(area), length);
}

std::optional<std::string> read_whole_value(LPCSTR section, LPCSTR key, LPCSTR file) {
    const auto fill = [&](char* area, DWORD size) {
        return GetPrivateProfileStringA(section, key, "", area, size, file);
    };
    // A cut value reports size - 1; a value of exactly size - 1 characters reads again, harmlessly.
    const auto too_long = [](DWORD result, DWORD size) { return result >= size - 1; };
    // Most values fit the first area: one on the stack, read once, with nothing to allocate.
    char first[kFirstArea];
    const auto result = read_into(fill, first, kFirstArea);
    if (!result) {
        return std::nullopt;
    }
    if (!too_long(*result, kFirstArea)) {
        return std::string(first, *result);
    }
    auto grown = read_growing(fill, too_long);
    if (!grown) {
        return std::nullopt;
    }
    return std::string(grown->first.data(), grown->second);
}

namespace {

// Names compared as the profile operations match them: ignoring the case of ASCII letters.
struct FoldedHash {
    std::size_t operator()(std::string_view name) const {
        std::uint64_t hash = 14695981039346656037ULL; // FNV-1a over the folded bytes
        for (const char c : name) {
            hash = (hash ^ static_cast<unsigned char>(sk::ascii::to_lower(c))) * 1099511628211ULL;
        }
        // Both halves count where size_t has 32 bits.
        return static_cast<std::size_t>(hash ^ (hash >> 32));
    }
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return sk::ascii::equal_ignoring_case(a, b);
    }
};

} // namespace

std::vector<const char*> first_copies(const NameList& list) {
    std::vector<const char*> names;
    std::unordered_set<std::string_view, FoldedHash, FoldedEqual> seen;
    for (const char* name : list) {
        if (*name != '\0' && seen.insert(name).second) {
            names.push_back(name);
        }
    }
    return names;
}

bool is_missing_file(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
