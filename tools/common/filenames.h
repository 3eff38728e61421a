// The two file names on profile-merge's command line.
#pragma once

struct FileNames {
    char* source;      // null when the text names no file
    char* destination; // null when the text names fewer than two files
};

// Splits the argument text in place with two strtok calls on the space character alone: each
// name runs up to the next space, which becomes a NUL; leading and repeated spaces are skipped and
// whatever follows the second name is ignored. Tabs, quotes and every other byte belong to the
// names, so a name never holds a space. Returns pointers into text (text itself may be null).
FileNames split_file_names(char* text);
