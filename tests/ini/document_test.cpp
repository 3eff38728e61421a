// The INI engine on buffers: reading rules, lists, numbers, edits that keep every other byte,
// values that must read back as written, and writes refused because they would change the
// file's structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sk/ini/document.h"

namespace {

using namespace std::string_literals;
using ini::Document;
using ini::Edit;

// Copies the view that get returns into an owned string, so a result stays valid across later
// edits and compares directly with an expected optional string.
std::optional<std::string> value_of(const Document& doc, std::string_view section,
                                    std::string_view key) {
    const auto value = doc.get(section, key);
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

// Turns the views from sections() or keys() into strings that gtest can compare and print.
std::vector<std::string> strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// One file and one query; expected is the value read, or nullopt where the key must be absent.
struct ReadCase {
    const char* what;
    std::string file;
    std::string section, key;
    std::optional<std::string> expected;
};

// Shared by the whole-file test and the tests that read in pieces, so every reading rule is also
// checked across every split of its file. Half a BOM, or a BOM past the start, is plain text, so
// the header or key after it is not recognised.
std::vector<ReadCase> read_cases() {
    const std::string long_value(5000, 'v');
    // Files holding a NUL are std::string literals with the s suffix; a plain literal would end at
    // the NUL and lose the bytes after it.
    return {
        {"plain", "[s]\nk=v\n", "s", "k", "v"},
        {"names ignore ASCII case", "[Sec]\nKey=v\n", "sEC", "kEY", "v"},
        {"non-ASCII bytes match exactly", "[\xC4]\nk=v\n", "\xE4", "k", std::nullopt},
        {"case ignored at every place of long names",
         "[ABCDEFGHIJKLMNOPQRSTUVWXYZ]\nKey_Name_Of_Odd_Len=v\n", "abcdefghijklmnopqrstuvwxyz",
         "kEY_nAME_oF_oDD_lEN", "v"},
        {"only letters have a case", "[@[\\]^]\nk=v\n", "`{|}~", "k", std::nullopt},
        {"blanks around names and value", "[ s\t]\n \tk \t= \tv w \t\n", "s", "k", "v w"},
        {"query names are trimmed too", "[s]\nk=v\n", " s ", "\tk", "v"},
        {"double quotes removed", "[s]\nk=\" v \"\n", "s", "k", " v "},
        {"single quotes removed", "[s]\nk='v'\n", "s", "k", "v"},
        {"only one pair removed", "[s]\nk=\"\"v\"\"\n", "s", "k", "\"v\""},
        {"unbalanced quote kept", "[s]\nk=\"v\n", "s", "k", "\"v"},
        {"mixed quotes kept", "[s]\nk=\"v'\n", "s", "k", "\"v'"},
        {"partial quotes kept", "[s]\nk=\"a\" b\n", "s", "k", "\"a\" b"},
        {"empty quotes read empty", "[s]\nk=\"\"\n", "s", "k", ""},
        {"lone quote kept", "[s]\nk=\"\n", "s", "k", "\""},
        {"empty value", "[s]\nk=\n", "s", "k", ""},
        {"value holds later =", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"; line is a comment", "[s]\n;k=v\n", "s", ";k", std::nullopt},
        {"; after blanks is a comment", "[s]\n  ;k=v\n", "s", ";k", std::nullopt},
        {"# is not special", "[s]\n#k=v\n", "s", "#k", "v"},
        {"line without = is no key", "[s]\nk\n", "s", "k", std::nullopt},
        {"empty key name ignored", "[s]\n=v\n", "s", "", std::nullopt},
        {"keys before the first header", "k=v\n[s]\n", "", "k", "v"},
        {"text after ] ignored", "[s] trailing ; text\nk=v\n", "s", "k", "v"},
        {"[ without ] is an ordinary line", "[s]\n[t\nk=v\n", "s", "k", "v"},
        {"name runs to the last ]", "[a]b]\nk=v\n", "a]b", "k", "v"},
        {"CR line endings", "[s]\rk=v\rj=w\r", "s", "j", "w"},
        {"CRLF line endings", "[s]\r\nk=v\r\n", "s", "k", "v"},
        {"mixed line endings", "[s]\nk=v\r\nj=w\rl=x", "s", "l", "x"},
        {"no final line ending", "[s]\nk=v", "s", "k", "v"},
        {"NUL ends the value", "[s]\nk=ab\0cd\nj=w\n"s, "s", "k", "ab"},
        {"lines after a NUL still parse", "[s]\nk=ab\0cd\nj=w\n"s, "s", "j", "w"},
        {"NUL before ] spoils a header", "[t\0]\n[s]\nk=v\n"s, "t", "k", std::nullopt},
        {"first copy of a section wins", "[s]\nk=1\n[t]\n[S]\nk=2\nj=3\n", "s", "j", std::nullopt},
        {"first copy of a key wins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"section of another name", "[s]\nk=v\n[t]\n", "t", "k", std::nullopt},
        {"missing section", "[s]\nk=v\n", "x", "k", std::nullopt},
        {"long value", "[s]\nk=" + long_value + "\n", "s", "k", long_value},
        {"bytes that are not UTF-8", "[s]\nk=\xFF\xFE\x80\n", "s", "k", "\xFF\xFE\x80"},
        {"UTF-8 BOM before the first header", "\xEF\xBB\xBF[A]\nk=v\n", "a", "k", "v"},
        {"BOM, blanks, header", "\xEF\xBB\xBF \t[A]\r\nk=v\r\n", "A", "k", "v"},
        {"BOM before a key outside any section", "\xEF\xBB\xBFk=v\n[s]\n", "", "k", "v"},
        {"BOM alone before a header line", "\xEF\xBB\xBF\n[A]\nk=v\n", "A", "k", "v"},
        {"a BOM later in the file is text", "[s]\n\xEF\xBB\xBFk=v\n", "s", "k", std::nullopt},
        {"half a BOM is text", "\xEF\xBB[A]\nk=v\n", "A", "k", std::nullopt},
    };
}

// A fresh document per case, parsed whole from memory.
TEST(DocumentRead, FollowsTheReadingRules) {
    for (const ReadCase& c : read_cases()) {
        const Document doc(c.file);
        EXPECT_EQ(value_of(doc, c.section, c.key), c.expected) << c.what;
    }
}

// The sections expected in file order, and the keys expected for one of them.
struct ListCase {
    const char* what;
    std::string file;
    std::vector<std::string> sections;
    std::string section;
    std::vector<std::string> keys;
};

// Each copy of a section or key is listed every time it appears, spelt as in the file. The unnamed
// part before the first header is never listed among the sections, yet keys("") gives its keys,
// with no BOM on the first name.
TEST(DocumentRead, ListsNamesInFileOrder) {
    const std::vector<ListCase> cases = {
        {"empty file", "", {}, "s", {}},
        {"keys in order", "[b]\nz=1\na=2\n[a]\n", {"b", "a"}, "b", {"z", "a"}},
        {"duplicates listed each time", "[s]\nk=1\nK=2\n[S]\nj=3\n", {"s", "S"}, "s", {"k", "K"}},
        {"comments, blank and bare lines left out",
         "[s]\n; c=1\n\nbare\n=v\nk=1\n",
         {"s"},
         "s",
         {"k"}},
        {"unnamed sections not listed", "k=1\n[]\nj=2\n[s]\n", {"s"}, "", {"k"}},
        {"[ without ] lines belong to the section", "[s]\n[t=1\n", {"s"}, "s", {"[t"}},
        {"missing section has no keys", "[s]\nk=1\n", {"s"}, "x", {}},
        {"BOM is no part of the first name", "\xEF\xBB\xBF[A]\nk=1\n[B]\n", {"A", "B"}, "A", {"k"}},
        {"BOM is no part of the first key", "\xEF\xBB\xBFk=1\n[B]\n", {"B"}, "", {"k"}},
    };
    for (const ListCase& c : cases) {
        const Document doc(c.file);
        EXPECT_EQ(strings(doc.sections()), c.sections) << c.what;
        EXPECT_EQ(strings(doc.keys(c.section)), c.keys) << c.what;
    }
}

// Hands out text at most piece bytes at a time, as a read of a file may.
ini::Source pieces_of(const std::string& text, std::size_t piece) {
    // The position sits behind a shared_ptr, so every copy of the callable advances the same
    // position.
    auto done = std::make_shared<std::size_t>(0);
    // text is captured by reference, so the caller's string must outlive the source.
    return [&text, piece, done](char* area, std::size_t size) -> std::ptrdiff_t {
        // At most piece bytes, never more than the room offered, and 0 once the text is used up.
        // Worked: 5 bytes in pieces of 2 arrive as 2, 2, 1, then 0.
        const std::size_t n = std::min({piece, size, text.size() - *done});
        std::memcpy(area, text.data() + *done, n);
        *done += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

// Everything a document reads as (each section's keys with their values, in order), then what
// it writes after edits that need its index: a new key in its first section, a new section.
std::string reading_of(Document doc) {
    std::string out;
    // The empty name comes first, for keys before any header, which sections() leaves out.
    std::vector<std::string> names = {""};
    for (const std::string_view name : doc.sections()) {
        names.emplace_back(name);
    }
    for (const std::string& section : names) {
        out += "[" + section + "]";
        for (const std::string_view key : doc.keys(section)) {
            // "?" marks a listed key that get cannot find, so any mismatch between keys() and
            // get() shows in the output.
            out.append(key).append("=").append(doc.get(section, key).value_or("?")).append(";");
        }
    }
    // The key goes to the last name listed, which is the unnamed part when the file has no header.
    // Setting under the empty name is refused, so such files only gain the new section; both
    // readings go through the same edits either way.
    doc.set(names.back(), "added", "1");
    doc.set("new section", "k", "v");
    // The reading is joined to the text written after the edits, so two documents compare equal
    // only if they read and write alike.
    return out + "|" + doc.serialize();
}

// Each file is read whole once, then through sources of 1, 2, 3 and 5 bytes with five room sizes,
// and each result must equal the whole reading. Small pieces split a CRLF, a BOM or a header
// across calls; the extra files put CR, CRLF, a BOM and a lone "[" at such splits.
TEST(DocumentRead, ReadsTheSameInPiecesAsWhole) {
    std::vector<std::string> files = {
        "[a]\r\n[b]\r\nk=v\r\n[c]\r",
        "[a]\r[b]\rk=v\r\r\n  [c] \r\nj=w",
        "\xEF\xBB\xBF\r\n[a]\r\nk=1",
        "\xEF\xBB\xBF[a]",
        "[",
        "\r",
        "k=1\n   \t [s]x\n[t\0]\n[u]]\n",
    };
    for (const ReadCase& c : read_cases()) {
        files.push_back(c.file);
    }
    for (const std::string& file : files) {
        const std::string whole = reading_of(Document(file));
        for (const std::size_t piece : {1, 2, 3, 5}) {
            // Room made for none of it, half of it, all of it, more than all of it, far more.
            for (const std::size_t expected : {std::size_t{0}, file.size() / 2, file.size(),
                                               file.size() + 7, std::size_t{1} << 20}) {
                // Whatever room is asked for, from none to far more than the file, the document
                // read must be the same.
                std::optional<Document> read = Document::read(pieces_of(file, piece), expected);
                ASSERT_TRUE(read.has_value());
                EXPECT_EQ(reading_of(std::move(*read)), whole)
                    << '"' << file << "\" in pieces of " << piece << ", room " << expected;
            }
        }
    }
}

// Files made of the bytes the reading rules care about, read in pieces of random sizes: each
// reads as the same file parsed whole. A fixed seed, so that a failure comes back.
TEST(DocumentRead, ReadsTheSameInRandomPiecesAsWhole) {
    std::mt19937 random(20261213);
    // CR and LF appear twice, so each is picked twice as often as any other byte. The NUL is
    // appended after the literal, so the alphabet ends with it.
    const std::string alphabet = "[]=;\r\n\r\n \tkKsS\xEF\xBB\xBF"s + '\0';
    // Uniform over 0 to n-1; every call here passes a positive count.
    const auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 400; ++round) {
        // Files of 0 to 119 bytes.
        std::string file(pick(120), ' ');
        for (char& c : file) {
            c = alphabet[pick(alphabet.size())];
        }
        const std::string whole = reading_of(Document(file));
        std::size_t done = 0;
        // Each round caps its pieces at 1 to 16 bytes, and each call hands over between 1 and that
        // cap, or fewer when the room or the text runs short.
        const std::size_t largest = 1 + pick(16);
        const auto random_pieces = [&](char* area, std::size_t size) -> std::ptrdiff_t {
            const std::size_t n = std::min({1 + pick(largest), size, file.size() - done});
            std::memcpy(area, file.data() + done, n);
            done += n;
            return static_cast<std::ptrdiff_t>(n);
        };
        // The room asked for ranges from 0 to the file's size plus 1.
        std::optional<Document> read = Document::read(random_pieces, pick(file.size() + 2));
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(reading_of(std::move(*read)), whole) << '"' << file << '"';
    }
}

// The source writes one byte per call and succeeds twice before returning -1. read must then give
// nullopt and make no further call, so calls stays at 3.
TEST(DocumentRead, ReadStopsWhenTheSourceFails) {
    int calls = 0;
    const auto failing = [&calls](char* area, std::size_t) -> std::ptrdiff_t {
        area[0] = '[';
        return ++calls < 3 ? 1 : -1;
    };
    EXPECT_FALSE(Document::read(failing, 100).has_value());
    EXPECT_EQ(calls, 3);
}

// The callback's result decides whether the visit goes on: true after "a", false after "b", so "c"
// is never seen.
TEST(DocumentRead, ListVisitStopsWhenAsked) {
    const Document doc("[a]\n[b]\n[c]\n");
    std::vector<std::string> seen;
    doc.each_section([&](std::string_view name) {
        seen.emplace_back(name);
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

// Leading blanks and one sign are skipped, and only a lower-case "0x" switches to hexadecimal. A
// leading 0 alone is not octal, and digits stop at the first other character, so "0X10" reads as 0
// and "010" as 10. Results wrap modulo 2^32: -1 gives 4294967295, -0x10 gives 4294967296 - 16 =
// 4294967280, and 4294967297 gives 1. Text without digits gives 0, but empty or all-blank text
// gives nullopt.
TEST(Number, ParsesLikeTheProfileOperation) {
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"1", 1},
        {" 1", 1},
        {"01", 1},
        {"+1", 1},
        {"1abc", 1},
        {"1 ", 1},
        {"0x10", 16},
        {"0xfF", 255},
        {"0X10", 0},
        {"010", 10},
        {"abc", 0},
        {"-", 0},
        {"-1", 4294967295U},
        {"-0x10", 4294967280U},
        {"4294967295", 4294967295U},
        {"4294967297", 1},
        {"", std::nullopt},
        {" \t ", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ini::parse_number(text), expected) << '"' << text << '"';
    }
}

// One edit of a test case: set when value is given, else remove.
struct Op {
    std::string section, key;
    std::optional<std::string> value;
};

// Passes the Edit result on, so the caller can require that no step is refused.
Edit apply(Document& doc, const Op& op) {
    return op.value ? doc.set(op.section, op.key, *op.value) : doc.remove(op.section, op.key);
}

// The text before, the edits in order, and the exact bytes expected after.
struct LayoutCase {
    const char* what;
    std::string before;
    std::vector<Op> ops;
    std::string after;
};

// Only the bytes an edit needs change. A replaced value is the span from after the blanks behind =
// to its last non-blank, so indentation and blanks on both sides stay, while a trailing "; x"
// belongs to the old value and goes. A new key follows the section's last key, or its header when
// it has none, ahead of blank and comment lines. New lines take the file's line ending, LF for an
// empty file, and a last line without one gets it first.
TEST(DocumentEdit, ChangesOnlyTheLinesItMust) {
    const std::vector<LayoutCase> cases = {
        {"value replaced, spacing kept",
         "; head\n[s]\n  k \t=  old  ; x\n\nj=1\n",
         {{"s", "K", "new"}},
         "; head\n[s]\n  k \t=  new\n\nj=1\n"},
        {"quoted value replaced inside its spacing",
         "[s]\nk = \"old\"   \n",
         {{"s", "k", "new"}},
         "[s]\nk = new   \n"},
        {"empty value filled", "[s]\nk =\nj=1\n", {{"s", "k", "v"}}, "[s]\nk =v\nj=1\n"},
        {"CRLF kept on a changed line",
         "[s]\r\nk=1\r\nj=2\r\n",
         {{"s", "k", "9"}},
         "[s]\r\nk=9\r\nj=2\r\n"},
        {"new key after the section's last key, file's line ending",
         "[s]\r\nk=1\r\n\r\n; about t\r\n[t]\r\n",
         {{"s", "new", "v"}},
         "[s]\r\nk=1\r\nnew=v\r\n\r\n; about t\r\n[t]\r\n"},
        {"new key in a section without keys goes after its header",
         "[s]\n; note\n[t]\nk=1\n",
         {{"s", "k", "v"}},
         "[s]\nk=v\n; note\n[t]\nk=1\n"},
        {"new section at the end, no blank line",
         "[s]\nk=1\n\n",
         {{"t", "k", "v"}},
         "[s]\nk=1\n\n[t]\nk=v\n"},
        {"CR-only file gets CR lines", "[s]\rk=1\r", {{"t", "k", "v"}}, "[s]\rk=1\r[t]\rk=v\r"},
        {"last line without line ending gets one before new lines",
         "[s]\nk=1",
         {{"s", "j", "2"}, {"t", "k", "v"}},
         "[s]\nk=1\nj=2\n[t]\nk=v\n"},
        {"header without line ending", "[s]", {{"s", "k", "v"}}, "[s]\nk=v\n"},
        {"empty file uses LF", "", {{"s", "k", "v"}}, "[s]\nk=v\n"},
        {"key removed with its line ending only",
         "[s]\r\na=1\r\nk=2\r\nb=3\r\n",
         {{"s", "k", std::nullopt}},
         "[s]\r\na=1\r\nb=3\r\n"},
        {"every copy of a key removed",
         "[s]\nk=1\nj=0\nK=2\n",
         {{"s", "k", std::nullopt}},
         "[s]\nj=0\n"},
        {"every copy of a key removed, other copies between them",
         "[s]\nk=1\nj=0\nK=2\nJ=9\nk=3\nj=8\n",
         {{"s", "k", std::nullopt}},
         "[s]\nj=0\nJ=9\nj=8\n"},
        {"emptied section keeps its header",
         "[s]\nk=1\n[t]\n",
         {{"s", "k", std::nullopt}},
         "[s]\n[t]\n"},
        {"key removed, then set again at the end of its section",
         "[s]\nk=1\nj=2\n[t]\n",
         {{"s", "k", std::nullopt}, {"s", "k", "3"}},
         "[s]\nj=2\nk=3\n[t]\n"},
        {"only the first copy of a section is written",
         "[s]\nk=1\n[s]\nk=2\n",
         {{"S", "k", "9"}, {"s", "j", "8"}},
         "[s]\nk=9\nj=8\n[s]\nk=2\n"},
        {"rest of a line after a NUL kept",
         "[s]\nk=1\0junk\n"s,
         {{"s", "k", "2"}},
         "[s]\nk=2\0junk\n"s},
        {"bytes that are not UTF-8 kept",
         "\xFF\xFE;\x80\n[s]\nk=\xC3\n"s,
         {{"s", "j", "\xE9"}},
         "\xFF\xFE;\x80\n[s]\nk=\xC3\nj=\xE9\n"s},
        {"added key changed again", "[s]\n", {{"s", "k", "1"}, {"s", "k", "2"}}, "[s]\nk=2\n"},
        {"keys of a new section in order",
         "",
         {{"s", "a", "1"}, {"s", "b", "2"}, {"s", "a", std::nullopt}},
         "[s]\nb=2\n"},
        {"added name spelled as given, matched ignoring case",
         "[s]\n",
         {{"s", "Key", "1"}, {"S", "KEY", "2"}},
         "[s]\nKey=2\n"},
        {"names trimmed before writing", "", {{" s ", " k\t", "v"}}, "[s]\nk=v\n"},
        {"BOM kept, first section edited in place",
         "\xEF\xBB\xBF[A]\r\nk=0\r\n",
         {{"a", "k", "1"}, {"A", "j", "2"}},
         "\xEF\xBB\xBF[A]\r\nk=1\r\nj=2\r\n"},
        {"first header of a BOM-only file right after the BOM",
         "\xEF\xBB\xBF",
         {{"s", "k", "v"}},
         "\xEF\xBB\xBF[s]\nk=v\n"},
        {"key before the first header removed, BOM kept",
         "\xEF\xBB\xBFk=1\n[s]\n",
         {{"", "k", std::nullopt}},
         "\xEF\xBB\xBF[s]\n"},
    };
    // Every op must be accepted and leave the document modified, and the text written must match
    // byte for byte.
    for (const LayoutCase& c : cases) {
        Document doc(c.before);
        for (const Op& op : c.ops) {
            EXPECT_NE(apply(doc, op), Edit::refused) << c.what;
        }
        EXPECT_TRUE(doc.modified()) << c.what;
        EXPECT_EQ(doc.serialize(), c.after) << c.what;
    }
}

// Removing a section takes every copy of its name, each with all its lines up to the next header,
// so "; note" goes with [s] and [S] goes too, while keys before the first header stay. The unnamed
// part cannot be removed this way, and setting a key of a removed section adds it anew at the end.
TEST(DocumentEdit, RemovesWholeSections) {
    Document doc("k=0\n[s]\nk=1\n; note\n[t]\nj=2\n[S]\nk=3\n");
    EXPECT_EQ(doc.remove_section("s"), Edit::changed);
    EXPECT_EQ(doc.serialize(), "k=0\n[t]\nj=2\n");
    EXPECT_FALSE(doc.has_section("s"));
    EXPECT_EQ(doc.remove_section("s"), Edit::unchanged);
    EXPECT_EQ(doc.set("s", "k", "4"), Edit::changed);
    EXPECT_EQ(doc.serialize(), "k=0\n[t]\nj=2\n[s]\nk=4\n");
    EXPECT_EQ(doc.remove_section(""), Edit::refused);

    // Worked: removing "S" drops [s], [S] and the second [s] with its k=2, leaving [t] with k=1,
    // [T] and the last [t].
    Document copies("[s]\n[t]\nk=1\n[S]\n[T]\n[s]\nk=2\n[t]\n");
    EXPECT_EQ(copies.remove_section("S"), Edit::changed);
    EXPECT_EQ(copies.serialize(), "[t]\nk=1\n[T]\n[t]\n");

    // A BOM in front of the removed first header stays at the start of the file.
    Document bom("\xEF\xBB\xBF[s]\nk=1\n[t]\n");
    EXPECT_EQ(bom.remove_section("s"), Edit::changed);
    EXPECT_EQ(bom.serialize(), "\xEF\xBB\xBF[t]\n");
}

// Edits and reads come section by section and key by key, and the section found last is found
// again by its name alone, as is the key after the key found last: each step here asks for the
// section or the key next to the one of the step before (in another spelling), after it was
// removed or added anew or where a later copy of another name stands, and every read must see
// what the name stands for now.
struct NextStep {
    const char* what;
    std::function<Edit(Document&)> edit;
    Edit result;
    std::vector<std::pair<std::string, std::string>> reads; // section and key, read in order
    // expected[i] is the value for reads[i], nullopt where the key must be absent.
    std::vector<std::optional<std::string>> expected;
};

// The names are string literals captured as pointers, so each edit can run after the call that
// built it returns.
std::function<Edit(Document&)> setting(const char* s, const char* k, const char* v) {
    return [=](Document& d) { return d.set(s, k, v); };
}

std::function<Edit(Document&)> removing(const char* s, const char* k) {
    return [=](Document& d) { return d.remove(s, k); };
}

std::function<Edit(Document&)> removing_section(const char* s) {
    return [=](Document& d) { return d.remove_section(s); };
}

// Each step's edit must give its Edit result, then each of its reads must return the value paired
// with it; the text written at the end is compared last. A failed ASSERT leaves run at that step.
void run(const char* file, const std::vector<NextStep>& steps, const std::string& after) {
    Document doc(file);
    for (const NextStep& step : steps) {
        ASSERT_EQ(step.edit(doc), step.result) << step.what;
        for (std::size_t i = 0; i < step.reads.size(); ++i) {
            const auto& [section, key] = step.reads[i];
            ASSERT_EQ(value_of(doc, section, key), step.expected[i])
                << step.what << ": [" << section << "] " << key;
        }
    }
    EXPECT_EQ(doc.serialize(), after);
}

// Worked: "first copy read" gets 1 for S/k from the first [s], never x from the later [S].
// Removing "S" takes both copies, so s/k is then absent. After "section added anew" under S, the
// new section answers to s. Once [t] and [T] go too, only the last added [s] with k=6 is left.
TEST(DocumentEdit, SectionAskedForAgainIsTheOneItsNameStandsForNow) {
    const std::optional<std::string> none;
    run("[s]\nk=1\n[t]\nj=t\n[S]\nk=x\nj=y\n",
        {
            {"first copy read", setting("t", "j", "0"), Edit::changed, {{"S", "k"}}, {"1"}},
            {"first copy edited", setting("s", "k", "2"), Edit::changed, {{"S", "k"}}, {"2"}},
            {"every copy removed", removing_section("S"), Edit::changed, {{"s", "k"}}, {none}},
            {"removed section not there",
             setting("t", "j", "1"),
             Edit::changed,
             {{"s", "j"}},
             {none}},
            {"not removed again", removing_section("s"), Edit::unchanged, {{"s", "k"}}, {none}},
            {"section added anew", setting("S", "k", "3"), Edit::changed, {{"s", "k"}}, {"3"}},
            {"new section edited", setting("s", "j", "4"), Edit::changed, {{"S", "j"}}, {"4"}},
            {"new section's key removed", removing("s", "k"), Edit::changed, {{"s", "k"}}, {none}},
            {"other section between", setting("t", "k", "5"), Edit::changed, {{"s", "j"}}, {"4"}},
            {"new section removed", removing_section("s"), Edit::changed, {{"S", "j"}}, {none}},
            {"and added once more", setting("s", "k", "6"), Edit::changed, {{"s", "k"}}, {"6"}},
            {"removed after reads of another",
             removing_section("T"),
             Edit::changed,
             {{"t", "j"}},
             {none}},
        },
        "[s]\nk=6\n");
}

// Worked: B and b both read 2 from the first copy, and removing b takes b and B. B=5 is then added
// at the section's end after c, with d=6 after it. Removing B leaves a, c and d, and [t] with x=0
// stays behind [s].
TEST(DocumentEdit, KeyAfterTheOneFoundLastIsTheOneItsNameStandsForNow) {
    const std::optional<std::string> none;
    run("[s]\na=1\nb=2\nB=3\nc=4\n",
        {
            {"a later copy stands after the first",
             setting("t", "x", "0"),
             Edit::changed,
             {{"s", "a"}, {"s", "B"}, {"s", "b"}, {"s", "c"}},
             {"1", "2", "2", "4"}},
            {"every copy removed",
             removing("s", "b"),
             Edit::changed,
             {{"s", "a"}, {"s", "b"}},
             {"1", none}},
            {"added anew at the end",
             setting("s", "B", "5"),
             Edit::changed,
             {{"s", "a"}, {"s", "b"}, {"s", "c"}},
             {"1", "5", "4"}},
            {"key after an added one",
             setting("s", "d", "6"),
             Edit::changed,
             {{"s", "b"}, {"s", "d"}, {"s", "a"}},
             {"5", "6", "1"}},
            {"removed, after the key before it was read",
             removing("s", "B"),
             Edit::changed,
             {{"s", "a"}, {"s", "b"}, {"s", "c"}},
             {"1", none, "4"}},
        },
        "[s]\na=1\nc=4\nd=6\n[t]\nx=0\n");
}

// k = "v" reads as v, so setting v under other cases of the names changes nothing. So does
// removing a missing key, a key of a missing section or a missing section. None of these marks the
// document modified or touches a byte.
TEST(DocumentEdit, EditsThatChangeNothingLeaveTheDocumentUnmodified) {
    const std::string text = "[s]\nk = \"v\"\n";
    Document doc(text);
    EXPECT_EQ(doc.set("S", "K", "v"), Edit::unchanged);
    EXPECT_EQ(doc.remove("s", "absent"), Edit::unchanged);
    EXPECT_EQ(doc.remove("absent", "k"), Edit::unchanged);
    EXPECT_EQ(doc.remove_section("absent"), Edit::unchanged);
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.serialize(), text);
}

// Values with blanks at either end, quotes, =, ;, [ or bytes that are not UTF-8 must read back
// exactly as given, from the edited document and from a parse of its text.
TEST(DocumentEdit, AwkwardValuesReadBackAsWritten) {
    const std::vector<std::string> values = {
        "",      " lead", "trail ", "\tboth\t", "\"quoted\"", "'single'", "\"", "''",     "\"\"",
        "\"a' ", "a=b",   "; semi", "[x]",      "#hash",      "\xFF\x80", " ",  "a \" b", "'open",
    };
    for (const std::string& value : values) {
        // In an existing line with odd spacing, in a new key and in a new section.
        Document doc("[s]\n  k =  old  \n");
        ASSERT_NE(doc.set("s", "k", value), Edit::refused) << value;
        ASSERT_NE(doc.set("s", "new", value), Edit::refused) << value;
        ASSERT_NE(doc.set("t", "k", value), Edit::refused) << value;
        // Parsing the written text shows that the bytes themselves read back, not only the
        // document's own state.
        const Document again(doc.serialize());
        for (const auto& [section, key] : {std::pair{"s", "k"}, {"s", "new"}, {"t", "k"}}) {
            EXPECT_EQ(value_of(doc, section, key), value) << section << key << " [" << value;
            EXPECT_EQ(value_of(again, section, key), value) << section << key << " [" << value;
        }
    }
}

TEST(DocumentEdit, RefusesWhatWouldChangeTheStructure) {
    struct Refusal {
        const char* what;
        std::string section, key, value;
    };
    const std::vector<Refusal> cases = {
        {"empty section", "", "k", "v"},
        {"blank section", " \t", "k", "v"},
        {"] in section", "a]b", "k", "v"},
        {"line break in section", "a\nb", "k", "v"},
        {"CR in section", "a\rb", "k", "v"},
        {"NUL in section", "a\0b"s, "k", "v"},
        {"empty key", "s", "", "v"},
        {"= in key", "s", "a=b", "v"},
        {"key starting with ;", "s", ";k", "v"},
        {"key starting with ; after blanks", "s", " ;k", "v"},
        {"key starting with [", "s", "[k]", "v"},
        {"line break in key", "s", "a\nb", "v"},
        {"NUL in key", "s", "a\0b"s, "v"},
        {"LF in value", "s", "k", "a\nb"},
        {"CR in value", "s", "k", "a\rb"},
        {"NUL in value", "s", "k", "a\0b"s},
    };
    const std::string text = "[s]\nk=1\n";
    // Each refusal must leave the document unmodified and its bytes as they were.
    for (const Refusal& c : cases) {
        Document doc(text);
        EXPECT_EQ(doc.set(c.section, c.key, c.value), Edit::refused) << c.what;
        EXPECT_FALSE(doc.modified()) << c.what;
        EXPECT_EQ(doc.serialize(), text) << c.what;
    }
    // Names that are fine although they look odd.
    Document doc(text);
    // A section named "[a" and keys "k]" and "k;" are accepted and read back from a parse of the
    // written text.
    EXPECT_EQ(doc.set("[a", "k]", "v"), Edit::changed);
    EXPECT_EQ(doc.set("s", "k;", "v"), Edit::changed);
    EXPECT_EQ(value_of(Document(doc.serialize()), "[a", "k]"), "v");
    EXPECT_EQ(value_of(Document(doc.serialize()), "s", "k;"), "v");
}

// Random edits against a plain map: after each round, the document and a re-parse of its
// serialization read exactly as the map does, and the lines the edits never touched are still
// there in order.
TEST(DocumentEdit, RandomEditsMatchAModel) {
    // A fixed seed, so that a failure comes back.
    std::mt19937 random(20240601);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::vector<std::string> section_names = {"a", "B", "c", "d d", "E"};
    const std::vector<std::string> key_names = {"k1", "K2", "k3", "key four", "k5", "k6"};
    const std::vector<std::string> values = {"1", " spaced ", "\"q\"", "", "x=y", "'"};

    // The starting text uses CRLF and holds a comment at its head and one at the end of [B], which
    // every later round must keep.
    std::string text = "; kept comment\r\n[a]\r\nk1=1\r\n\r\n[B]\r\nk3 = 3\r\n; trailer\r\n";
    // The model starts with what the text holds, keyed by lower-cased names, since names match
    // without regard to ASCII case.
    std::map<std::pair<std::string, std::string>, std::string> model = {{{"a", "k1"}, "1"},
                                                                        {{"b", "k3"}, "3"}};
    const auto lower = [](std::string s) {
        for (char& c : s) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return s;
    };
    // Each round parses what the round before wrote, so 30 rounds of 20 edits pile up on
    // serialized text.
    for (int round = 0; round < 30; ++round) {
        Document doc(text);
        for (int step = 0; step < 20; ++step) {
            const std::string& section = section_names[pick(5)];
            const std::string& key = key_names[pick(6)];
            const std::pair id{lower(section), lower(key)};
            // One edit in three removes; results are not checked, since removing a missing key
            // only reports unchanged.
            if (pick(3) == 0) {
                doc.remove(section, key);
                model.erase(id);
            } else {
                const std::string& value = values[pick(6)];
                doc.set(section, key, value);
                model[id] = value;
            }
        }
        text = doc.serialize();
        const Document again(text);
        // Every pair of names, present or not, is checked in the document and in its re-parse.
        for (const std::string& section : section_names) {
            for (const std::string& key : key_names) {
                const auto found = model.find({lower(section), lower(key)});
                const std::optional<std::string> expected =
                    found == model.end() ? std::nullopt : std::optional(found->second);
                ASSERT_EQ(value_of(doc, section, key), expected) << round << section << key;
                ASSERT_EQ(value_of(again, section, key), expected) << round << section << key;
            }
        }
        // rfind from position 0 tests for a prefix: the first comment and the [a] header must
        // still open the file, since removing keys keeps a section's header.
        ASSERT_EQ(text.rfind("; kept comment\r\n[a]\r\n", 0), 0U) << round;
        ASSERT_NE(text.find("\r\n; trailer\r\n"), std::string::npos) << round;
        // Every LF must follow a CR, so each added line took the file's CRLF. i - 1 never
        // underflows, because the text starts with the comment, not with a line ending.
        for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
            ASSERT_EQ(text[i - 1], '\r') << round << ": a new line without the file's CRLF";
        }
    }
}

} // namespace
