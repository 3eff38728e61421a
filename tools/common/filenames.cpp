/*
 * Splits profile-merge's argument text in place into its source and destination names.
 */
#include "filenames.h"

#include <cstring>

FileNames split_file_names(char* text) {
    FileNames names{};
    if (text == nullptr) {
        return names;
    }
    names.source = std::strtok(text, " ");
    names.destination = std::strtok(nullptr, " ");
    return names;
}
