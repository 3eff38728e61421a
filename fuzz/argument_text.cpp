// Fuzz target for the argument text formed from a whole command line and for profile-merge's
// split of that text into its two file names.
// Input: one byte choosing the code page's lead bytes (none, every byte of 128 and above, or
// every byte), then the command line, which ends at its first NUL as a real one does. The line
// lives in a heap block of exactly its size, so reading past its NUL is caught.
// Invariants: the argument text lies within the line and starts at its end or at a byte above
// 32, after the program name and only blanks or control bytes; without lead bytes the program
// name ends exactly where the rules say; the split gives the first two space-separated words,
// pointing into the text, and no more.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline.h"
#include "filenames.h"
#include "fuzz.h"

namespace {

using fuzz::check;

bool high_bytes_lead(unsigned char byte) {
    return byte >= 0x80;
}

bool every_byte_leads(unsigned char) {
    return true;
}

bool blank_or_control(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Where the program name ends when no byte leads a pair.
std::size_t name_end(const std::string& line) {
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        return close == std::string::npos ? line.size() : close + 1;
    }
    std::size_t i = 0;
    while (i < line.size() && !blank_or_control(line[i])) {
        ++i;
    }
    return i;
}

void check_argument_text(const std::string& line, const char* start, const char* text,
                         bool lead_bytes) {
    check(text >= start && text <= start + line.size(), "argument text outside the command line");
    const auto at = static_cast<std::size_t>(text - start);
    check(at == line.size() || !blank_or_control(line[at]),
          "argument text starts with a blank or control byte", line);
    if (lead_bytes) {
        return;
    }
    const std::size_t name = name_end(line);
    check(at >= name, "argument text starts inside the program name", line);
    for (std::size_t i = name; i < at; ++i) {
        check(blank_or_control(line[i]), "argument text skips more than blanks", line);
    }
}

void check_split(const std::string& text) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        if (end > i) {
            words.push_back(text.substr(i, end - i));
        }
        i = end + 1;
    }
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    const FileNames names = split_file_names(buffer.data());
    const char* const got[] = {names.source, names.destination};
    for (std::size_t i = 0; i < 2; ++i) {
        if (i >= words.size()) {
            check(got[i] == nullptr, "split found a name that is not there", text);
            continue;
        }
        check(got[i] != nullptr && got[i] >= buffer.data() &&
                  got[i] < buffer.data() + buffer.size(),
              "split lost a name or pointed outside the text", text);
        check(words[i] == got[i], "split gave the wrong name", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t rule = in.byte() % 3;
    const LeadBytePredicate lead = rule == 0   ? nullptr
                                   : rule == 1 ? high_bytes_lead
                                               : every_byte_leads;
    std::string line = in.rest();
    line.resize(std::strlen(line.c_str()));
    std::vector<char> block(line.begin(), line.end());
    block.push_back('\0');
    const char* text = argument_text(static_cast<const char*>(block.data()), lead);
    check_argument_text(line, block.data(), text, lead != nullptr);
    check_split(text);
    check(split_file_names(nullptr).source == nullptr, "split of no text found a name");
    return 0;
}
