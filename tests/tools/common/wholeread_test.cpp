// Whole reads through the profile operations: lists and values of any length arrive whole, and a
// file that cannot be read is told apart from one that does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sk/test/scratch.h"
#include "wholeread.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class WholeReadTest : public testing::Test {
  protected:
    std::string write_file(const std::string& name, const std::string& text) {
        return scratch_.write(name, text);
    }

    scratch::Dir scratch_;
    fs::path dir_ = scratch_.path();
};

std::vector<std::string> names_of(const NameList& list) {
    std::vector<std::string> names;
    for (const char* name : list) {
        names.emplace_back(name);
    }
    return names;
}

// Names whose list (each name and its NUL) takes exactly `bytes` bytes: 9-byte names "S0000000",
// "S0000001", ... and a last one that takes up the rest.
std::vector<std::string> names_filling(size_t bytes) {
    std::vector<std::string> names;
    while (bytes > 18) {
        names.push_back("S" + std::string(7 - std::to_string(names.size()).size(), '0') +
                        std::to_string(names.size()));
        bytes -= 9;
    }
    names.push_back("Last" + std::string(bytes - 5, 'x'));
    return names;
}

TEST_F(WholeReadTest, SectionAndKeyListsOfEveryLengthArriveWhole) {
    // Around the first 256-byte area, where the operation reports a cut list, and well past it.
    for (size_t bytes : {200, 253, 254, 255, 256, 257, 511, 512, 3000}) {
        SCOPED_TRACE("list of " + std::to_string(bytes) + " bytes");
        const std::vector<std::string> names = names_filling(bytes);
        std::string sections;
        std::string keys = "[Keys]\n";
        for (const std::string& name : names) {
            sections += "[" + name + "]\nk=v\n";
            keys += name + "=v\n";
        }
        const std::string file =
            write_file("lists" + std::to_string(bytes) + ".ini", sections + keys);

        const auto section_list = read_whole_list(nullptr, file.c_str());
        ASSERT_TRUE(section_list.has_value());
        std::vector<std::string> expected_sections = names;
        expected_sections.emplace_back("Keys");
        EXPECT_EQ(names_of(*section_list), expected_sections);

        const auto key_list = read_whole_list("Keys", file.c_str());
        ASSERT_TRUE(key_list.has_value());
        EXPECT_EQ(names_of(*key_list), names);
    }
}

TEST_F(WholeReadTest, ValuesOfEveryLengthArriveWhole) {
    const std::vector<size_t> lengths = {0, 1, 254, 255, 256, 257, 511, 512, 5000, 70000};
    std::string text = "[V]\n";
    for (size_t length : lengths) {
        text += "len" + std::to_string(length) + "=" + std::string(length, 'v') + "\n";
    }
    const std::string file = write_file("values.ini", text);
    for (size_t length : lengths) {
        const std::string key = "len" + std::to_string(length);
        const auto value = read_whole_value("V", key.c_str(), file.c_str());
        ASSERT_TRUE(value.has_value()) << key;
        EXPECT_EQ(*value, std::string(length, 'v')) << key;
    }
    // Into one string that each read reuses, longest first: nothing of a longer value stays.
    std::string reused = "stale";
    for (auto length = lengths.rbegin(); length != lengths.rend(); ++length) {
        const std::string key = "len" + std::to_string(*length);
        ASSERT_TRUE(read_whole_value("V", key.c_str(), file.c_str(), reused)) << key;
        EXPECT_EQ(reused, std::string(*length, 'v')) << key;
    }
}

TEST_F(WholeReadTest, AbsentNamesReadAsEmpty) {
    const std::string file = write_file("small.ini", "[Empty]\n[Full]\nk=v\n");
    const auto no_keys = read_whole_list("Empty", file.c_str());
    ASSERT_TRUE(no_keys.has_value());
    EXPECT_TRUE(no_keys->empty());
    const auto no_section = read_whole_list("Elsewhere", file.c_str());
    ASSERT_TRUE(no_section.has_value());
    EXPECT_TRUE(no_section->empty());
    EXPECT_EQ(read_whole_value("Full", "missing", file.c_str()), std::optional<std::string>(""));

    const auto no_sections =
        read_whole_list(nullptr, write_file("blank.ini", "; nothing\n").c_str());
    ASSERT_TRUE(no_sections.has_value());
    EXPECT_TRUE(no_sections->empty());
}

TEST_F(WholeReadTest, AStaleLastErrorIsNotTakenForAFailedRead) {
    // The system's profile operations leave the last error alone when they read a file; what an
    // earlier call left there must not turn a good read into a failure.
    const std::string file = write_file("stale.ini", "[S]\nk=v\n");
    SetLastError(ERROR_ACCESS_DENIED);
    const auto sections = read_whole_list(nullptr, file.c_str());
    ASSERT_TRUE(sections.has_value());
    EXPECT_EQ(names_of(*sections), std::vector<std::string>{"S"});
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_whole_value("S", "k", file.c_str()), std::optional<std::string>("v"));
}

TEST_F(WholeReadTest, MissingAndUnreadableFilesAreToldApart) {
    const std::string missing = (dir_ / "missing.ini").string();
    const std::string missing_dir = (dir_ / "no" / "dir.ini").string();
    const std::string directory = (dir_ / "sub.ini").string();
    fs::create_directory(directory);

    struct Case {
        std::string file;
        bool missing;
    };
    for (const Case& c : {Case{missing, true}, Case{missing_dir, true}, Case{directory, false}}) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(read_whole_list(nullptr, c.file.c_str()).has_value());
        EXPECT_EQ(is_missing_file(GetLastError()), c.missing);
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
        EXPECT_FALSE(read_whole_list("S", c.file.c_str()).has_value());
        EXPECT_FALSE(read_whole_value("S", "k", c.file.c_str()).has_value());
        EXPECT_EQ(is_missing_file(GetLastError()), c.missing);
    }
}

// Only ASCII capitals fold: the bytes one case bit away from other bytes ('@' and '`', '[' and
// '{', '_' and DEL, digits and their neighbours below) are not taken for one another.
TEST(first_copies, HashFoldsOnlyAsciiLetters) {
    EXPECT_EQ(folded_hash("Setting_A"), folded_hash("sETTING_a"));
    EXPECT_EQ(folded_hash("a name longer than sixteen BYTES"),
              folded_hash("A NAME LONGER THAN SIXTEEN bytes"));
    const std::vector<std::pair<std::string, std::string>> apart = {
        {"key@", "key`"},
        {"[x]", "{x}"},
        {"a_b", "a\x7F"
                "b"},
        {"k1", "k\x11"},
        {"section@name@long", "section`name`long"},
        {"\xC4", "\xE4"}};
    for (const auto& [a, b] : apart) {
        EXPECT_NE(folded_hash(a), folded_hash(b)) << a << " / " << b;
    }
}

TEST(first_copies, DropsRepeatsIgnoringAsciiCase) {
    const auto list = [](std::string names) {
        const std::size_t length = names.size();
        names.push_back('\0');
        return NameList(std::vector<char>(names.begin(), names.end()), length);
    };
    const auto strings = [](const std::vector<const char*>& names) {
        return std::vector<std::string>(names.begin(), names.end());
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(strings(first_copies(list(""))), Names{});
    EXPECT_EQ(strings(first_copies(list("a\0B\0A\0b\0c\0a\0"s))), (Names{"a", "B", "c"}));
    // Only ASCII letters fold, as the profile operations match names.
    EXPECT_EQ(strings(first_copies(list("\xC4\0\xE4\0k\0K \0"s))),
              (Names{"\xC4", "\xE4", "k", "K "}));
    // An empty name (a line "=value", as the system lists it) is skipped, not the list's end.
    EXPECT_EQ(strings(first_copies(list("a\0\0b\0\0\0c\0"s))), (Names{"a", "b", "c"}));
    EXPECT_EQ(strings(first_copies(list("\0a\0"s))), (Names{"a"}));
    // Lists longer than most, every name then repeated in another case: each kept once, in order.
    for (const int count : {31, 32, 33, 300}) {
        Names expected;
        std::string names;
        for (int i = 0; i < count; ++i) {
            expected.push_back("name" + std::to_string(i));
            names += expected.back() + '\0';
        }
        for (int i = count - 1; i >= 0; --i) {
            names += "NAME" + std::to_string(i) + '\0';
        }
        EXPECT_EQ(strings(first_copies(list(names))), expected) << count << " names";
    }
}

} // namespace
