// Whole reads of an INI file through GetPrivateProfileStringA. The operation cuts a list or a
// value that does not fit the caller's area; these helpers grow the area and read again until it
// fits, so every name arrives whole and a cut name is never handed on as if it were real.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "winapi.h"

// A list of names as the profile operation delivers it: each name ended by a NUL, then an empty
// name. Iterating yields each name in the order the file holds it.
class NameList {
  public:
    class iterator {
      public:
        explicit iterator(const char* name) : name_(name) {}
        const char* operator*() const { return name_; }
        iterator& operator++();
        bool operator==(const iterator& other) const { return at_end() == other.at_end(); }

      private:
        bool at_end() const { return name_ == nullptr || *name_ == '\0'; }
        const char* name_;
    };

    explicit NameList(std::vector<char> area) : area_(std::move(area)) {}
    iterator begin() const { return iterator(area_.data()); }
    iterator end() const { return iterator(nullptr); }
    bool empty() const { return begin() == end(); }

  private:
    std::vector<char> area_; // names, NUL after each, and an empty name at the end
};

// The names of list without repeats, each name's first copy kept, in order. Names that differ
// only in the case of ASCII letters are repeats, as the profile operations match them. A walk
// over a file needs no repeat: a repeated section lists the keys of its first copy and a repeated
// key reads the value of its first copy, so going over them again would only redo (at a cost
// that grows with the square of the copies) what was done.
std::vector<const char*> first_copies(const NameList& list);

// Reads the section names of file (section null) or the key names of one of its sections.
// Returns the whole list, empty when the section has no key or does not exist. Returns nothing
// when the file could not be read; GetLastError() then tells why (ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when it does not exist, ERROR_NOT_ENOUGH_MEMORY when the list would need
// more than 1 GiB or the memory for it cannot be had).
std::optional<NameList> read_whole_list(LPCSTR section, LPCSTR file);

// Reads the value of key in section of file, "" when the key does not exist. Returns nothing
// when the file could not be read, with GetLastError() telling why, as read_whole_list does.
std::optional<std::string> read_whole_value(LPCSTR section, LPCSTR key, LPCSTR file);

// Tells whether a last-error value means that the file does not exist.
bool is_missing_file(DWORD error);
