// ASCII case, the only case the kit folds: names in INI files, catalog module files, drive
// paths and typed replies match ignoring it. Bytes above 0x7F are never folded, whatever the
// locale says, so a name matches alike everywhere.
#pragma once

#include <string_view>

namespace sk::ascii {

constexpr char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when a and b are the same but for the case of ASCII letters.
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace sk::ascii
