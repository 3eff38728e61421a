// Key names on POSIX: the profile layer's own list never holds a line without a key name.
#include "wholeread.h"

std::optional<NameList> read_key_names(LPCSTR section, LPCSTR file) {
    return read_whole_list(section, file);
}
