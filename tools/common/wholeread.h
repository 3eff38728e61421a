// Whole reads of an INI file through GetPrivateProfileStringA. The operation cuts a list or a
// value that does not fit the caller's area; these helpers grow the area and read again until it
// fits, so every name arrives whole and a cut name is never handed on as if it were real.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winapi.h"

// A list of names as the profile operation delivers it: each name ended by a NUL, then an empty
// name. Iterating yields each name in the order the file holds it, up to the list's length: an
// empty name inside the list (the system lists a line "=value" so) does not end it.
class NameList {
  public:
    class iterator {
      public:
        iterator(const char* name, const char* end) : name_(name), end_(end) {}
        const char* operator*() const { return name_; }
        iterator& operator++();
        bool operator==(const iterator& other) const { return name_ == other.name_; }

      private:
        const char* name_;
        const char* end_;
    };

    // area holds length bytes of names (a NUL after each) and then the closing NUL.
    NameList(std::vector<char> area, std::size_t length)
        : area_(std::move(area)), length_(length) {}
    iterator begin() const { return iterator(area_.data(), area_.data() + length_); }
    iterator end() const { return iterator(area_.data() + length_, area_.data() + length_); }
    bool empty() const { return begin() == end(); }

  private:
    std::vector<char> area_;
    std::size_t length_;
};

// The names of list without repeats and without empty names (a line with an empty key name is
// no entry: the POSIX layer never lists one), each name's first copy kept, in order. Names that
// differ only in the case of ASCII letters are repeats, as the profile operations match them. A
// walk over a file needs no repeat: a repeated section lists the keys of its first copy and a
// repeated key reads the value of its first copy, so going over them again would only redo (at a
// cost that grows with the square of the copies) what was done.
std::vector<const char*> first_copies(const NameList& list);

// The hash first_copies() keeps names by: names that differ only in the case of ASCII letters
// hash alike; no other bytes are taken for one another, so that a list cannot be made of many
// names that all hash alike by a fold alone.
std::uint32_t folded_hash(std::string_view name);

// Reads the section names of file (section null) or the key names of one of its sections.
// Returns the whole list, empty when the section has no key or does not exist. Returns nothing
// when the file could not be read; GetLastError() then tells why (ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when it does not exist, ERROR_NOT_ENOUGH_MEMORY when the list would need
// more than 1 GiB or the memory for it cannot be had).
std::optional<NameList> read_whole_list(LPCSTR section, LPCSTR file);

// Reads the value of key in section of file, "" when the key does not exist. Returns nothing
// when the file could not be read, with GetLastError() telling why, as read_whole_list does.
std::optional<std::string> read_whole_value(LPCSTR section, LPCSTR key, LPCSTR file);

// The same into value, whose memory serves again from one read to the next: a walk over a
// file's values allocates only for a value longer than every one before. Returns false when the
// file could not be read (value then unspecified).
bool read_whole_value(LPCSTR section, LPCSTR key, LPCSTR file, std::string& value);

// Reads the key names of one section of file, as read_whole_list does, but through the lines of
// the section where the system needs that (win32/key_names.cpp): the system's key list ends at
// a line with an empty key name. Lines that name no key (no `=`, an empty name, a comment) are
// left out, as the POSIX layer leaves them out of its list.
std::optional<NameList> read_key_names(LPCSTR section, LPCSTR file);

// Reads into an area that doubles until it fits: fill(area, size) returns the operation's
// result, too_long(result, size) tells a cut read from a whole one. Returns the area and the
// result, or nothing with GetLastError() telling why (ERROR_NOT_ENOUGH_MEMORY beyond 1 GiB).
std::optional<std::pair<std::vector<char>, DWORD>>
read_growing(const std::function<DWORD(char*, DWORD)>& fill,
             const std::function<bool(DWORD, DWORD)>& too_long);

// Tells whether a last-error value means that the file does not exist.
bool is_missing_file(DWORD error);
