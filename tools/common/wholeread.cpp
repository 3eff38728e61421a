#include "wholeread.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// The area the first read gets; most lists and values fit, so most reads happen once.
constexpr DWORD kFirstArea = 256;
// Growing stops here: a larger list or value is not a profile anyone means to merge.
constexpr DWORD kLargestArea = DWORD{1} << 30;

// Reads into an area that doubles until the read reports that it fitted. too_long(result, size)
// tells a cut read from a whole one. Returns the area and the operation's result, or nothing.
template <typename TooLong>
std::optional<std::pair<std::vector<char>, DWORD>> read_growing(LPCSTR section, LPCSTR key,
                                                                LPCSTR file, TooLong too_long) {
    for (DWORD size = kFirstArea;; size *= 2) {
        std::vector<char> area;
        try {
            area.resize(size);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
        // The system's operations need not clear the last error when they read a file, so what
        // an earlier call left there must not be taken for this read's failure.
        SetLastError(ERROR_SUCCESS);
        const DWORD result = GetPrivateProfileStringA(section, key, "", area.data(), size, file);
        if (GetLastError() != ERROR_SUCCESS) {
            return std::nullopt;
        }
        if (!too_long(result, size)) {
            return std::pair{std::move(area), result};
        }
        if (size >= kLargestArea) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
    }
}

} // namespace

NameList::iterator& NameList::iterator::operator++() {
    name_ += std::strlen(name_) + 1;
    return *this;
}

std::optional<NameList> read_whole_list(LPCSTR section, LPCSTR file) {
    // A cut list reports size - 2, and so does one that fills the area exactly: both read again.
    auto read = read_growing(section, nullptr, file,
                             [](DWORD result, DWORD size) { return result >= size - 2; });
    if (!read) {
        return std::nullopt;
    }
    auto& [area, length] = *read;
    // Close the list ourselves: length + 2 <= size, and the layer's closing NULs are not relied on.
    area.resize(length + 2);
    area[length] = '\0';
    area[length + 1] = '\0';
    return NameList(std::move(area));
}

std::optional<std::string> read_whole_value(LPCSTR section, LPCSTR key, LPCSTR file) {
    // A cut value reports size - 1; a value of exactly size - 1 characters reads again, harmlessly.
    auto read = read_growing(section, key, file,
                             [](DWORD result, DWORD size) { return result >= size - 1; });
    if (!read) {
        return std::nullopt;
    }
    return std::string(read->first.data(), read->second);
}

std::vector<const char*> first_copies(const NameList& list) {
    std::vector<const char*> names;
    std::unordered_set<std::string> seen;
    for (const char* name : list) {
        std::string folded = name;
        for (char& c : folded) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        if (seen.insert(std::move(folded)).second) {
            names.push_back(name);
        }
    }
    return names;
}

bool is_missing_file(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
