// Key names on Windows, from the lines of the section (GetPrivateProfileSectionA): the system's
// key list ends at a line with an empty key name, so the keys after it would go unseen. A line
// names a key by the INI rules the POSIX layer reads by (sk/ini/rules.h, linked alone): the
// blank-trimmed text before its first `=`, when that is not empty and the line no comment.
#include <string_view>

#include "sk/ini/rules.h"
#include "wholeread.h"

std::optional<NameList> read_key_names(LPCSTR section, LPCSTR file) {
    // A cut section reports size - 2, as a cut list does, and says so in the last error too.
    const auto read = read_growing(
        [&](char* area, DWORD size) {
            const DWORD result = GetPrivateProfileSectionA(section, area, size, file);
            if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
                SetLastError(ERROR_SUCCESS);
            }
            return result;
        },
        [](DWORD result, DWORD size) { return result >= size - 2; });
    if (!read) {
        return std::nullopt;
    }
    const auto& [lines, length] = *read;
    std::vector<char> names;
    for (std::size_t at = 0; at < length;) {
        const std::string_view line(lines.data() + at);
        at += line.size() + 1;
        if (const auto key = ini::read_key_line(line)) {
            names.insert(names.end(), key->name.begin(), key->name.end());
            names.push_back('\0');
        }
    }
    const std::size_t names_length = names.size();
    names.push_back('\0');
    return NameList(std::move(names), names_length);
}
