// The catalog library: module file format, the cut at 1,027 bytes, finding modules and the
// catalog directory, and the C interface with unknown modules and numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "catalog.h"
#include "module.h"
#include "sk/test/scratch.h"

namespace fs = std::filesystem;

namespace {

// Each case runs the whole content through parse_module and compares the full number-to-text map,
// so an extra or a missing number fails it as surely as a wrong text. A CRLF line loses only its
// final CR, and numbers may carry leading zeros up to 4294967295, the largest 32-bit unsigned
// value.
TEST(CatalogFormat, ParsesTextsEscapesAndComments) {
    using namespace std::string_literals;
    struct Case {
        std::string content;
        catalog::Texts texts;
    } cases[] = {
        {"1601 Title\n1602 Body", {{1601, "Title"}, {1602, "Body"}}},
        {"# comment\n#1 not a message\n\n   \n\t\n7 x\n", {{7, "x"}}},
        {"1 a\\nb\\tc\\\\d\\x41\\xfF\\x0a", {{1, "a\nb\tc\\dA\xff\n"}}},
        // 8-bit text, markup and format characters pass unchanged; so does a # after the number.
        {"1 caf\xe9 <b>%s</b> & \"q\" # x", {{1, "caf\xe9 <b>%s</b> & \"q\" # x"}}},
        {"1 a\r\n2 b\r\n3 c\rd\n", {{1, "a"}, {2, "b"}, {3, "c\rd"}}},
        // One space separates; more spaces belong to the text; a bare number is an empty text.
        {"1 \n2\n3   x \n", {{1, ""}, {2, ""}, {3, "  x "}}},
        {"0 zero\n007 seven\n4294967295 max\n", {{0, "zero"}, {7, "seven"}, {4294967295U, "max"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> diagnostics;
        // The file name is used only in diagnostics, and the next check requires that there be
        // none for any of these inputs.
        EXPECT_EQ(catalog::parse_module(c.content, "m.cat", diagnostics), c.texts) << c.content;
        EXPECT_EQ(diagnostics, std::vector<std::string>{}) << c.content;
    }
}

TEST(CatalogFormat, IgnoresMalformedLinesWithAMessageNamingFileAndLine) {
    using namespace std::string_literals;
    struct Case {
        std::string line;
        std::string why;
    } cases[] = {
        {"Title", "no message number at the start"},
        {" 1 leading blank", "no message number at the start"},
        {"4294967296 x", "message number out of range"},
        {"12x y", "a single space must follow the message number"},
        {"1\tx", "a single space must follow the message number"},
        {"1 \\q", "unknown escape \\q"},
        {"1 a\\", "backslash at the end of the line"},
        {"1 \\x4", "\\x needs two hex digits"},
        {"1 \\xg0", "\\x needs two hex digits"},
        {"1 \\x00", "\\x00 cannot stand in a text"},
        {"1 a\0b"s, "NUL byte in the text"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> diagnostics;
        catalog::Texts texts =
            catalog::parse_module("5 before\n" + c.line + "\n6 after\n", "dir/m.cat", diagnostics);
        // Texts 5 and 6 survive around the bad line, so one malformed line never costs the rest of
        // the file.
        EXPECT_EQ(texts, (catalog::Texts{{5, "before"}, {6, "after"}})) << c.line;
        ASSERT_EQ(diagnostics.size(), 1U) << c.line;
        // rfind with position 0 is a starts-with test: the message begins with "file:line:
        // reason", and the next check finds the "; line ignored" ending after it.
        EXPECT_EQ(diagnostics[0].rfind("dir/m.cat:2: " + c.why, 0), 0U) << diagnostics[0];
        EXPECT_NE(diagnostics[0].find("; line ignored"), std::string::npos);
    }
}

TEST(CatalogFormat, FirstCopyOfARepeatedNumberWins) {
    std::vector<std::string> diagnostics;
    catalog::Texts texts = catalog::parse_module("1 first\n# c\n1 second\n", "m.cat", diagnostics);
    EXPECT_EQ(texts, (catalog::Texts{{1, "first"}}));
    EXPECT_EQ(diagnostics,
              std::vector<std::string>{"m.cat:3: message 1 already given on line 1; line ignored"});
}

// A UTF-8 byte order mark is skipped silently. The four UTF-16 cases expect that encoding to be
// recognised with a byte order mark and also, without one, from the NUL bytes next to the text.
// Either way the file yields no texts and exactly one message naming the byte order.
TEST(CatalogFormat, SkipsAUtf8ByteOrderMarkAndNamesUtf16) {
    using namespace std::string_literals;
    std::vector<std::string> diagnostics;
    EXPECT_EQ(catalog::parse_module("\xEF\xBB\xBF"
                                    "1601 Title\n1602 x\n",
                                    "m.cat", diagnostics),
              (catalog::Texts{{1601, "Title"}, {1602, "x"}}));
    EXPECT_EQ(diagnostics, std::vector<std::string>{});
    // The s suffix makes std::string literals that keep their embedded NUL bytes, where a plain
    // char pointer would stop at the first one.
    const std::pair<std::string, const char*> utf16[] = {
        {"\xFF\xFE"
         "1\0 \0x\0"s,
         "little-endian"},
        {"1\0 \0x\0\n\0"s, "little-endian"},
        {"\xFE\xFF\0"
         "1\0 \0x"s,
         "big-endian"},
        {"\0"
         "1\0 \0x"s,
         "big-endian"},
    };
    for (const auto& [content, kind] : utf16) {
        diagnostics.clear();
        EXPECT_EQ(catalog::parse_module(content, "m.cat", diagnostics), catalog::Texts{});
        EXPECT_EQ(diagnostics,
                  std::vector<std::string>{std::string("m.cat: the file is in UTF-16 (") + kind +
                                           "); a catalog module must be UTF-8"});
    }
}

// Each case starts with 1025 'x' bytes, so only the last few bytes decide where the cut falls.
// Worked example: 1025 + a 2-byte character ends at byte 1027 and is kept whole. 1025 + 'y' + the
// same character would end at 1028, so the character is dropped and 1026 bytes remain.
TEST(CatalogText, CutsBetweenCharactersOnly) {
    // UTF-8 here: a character is a whole well-formed sequence, any other byte one of its own.
    const std::string x1025(1025, 'x');
    const std::pair<std::string, std::size_t> cases[] = {
        {x1025 + "\xC3\xA9" + "y", 1027},    // e-acute ends at byte 1027: kept
        {x1025 + "y\xC3\xA9", 1026},         // it would end at 1028: left out whole
        {x1025 + "\xE6\xBC\xA2", 1025},      // a 3-byte character across the cut
        {x1025 + "y\xF0\x9F\x98\x80", 1026}, // a 4-byte one
        {x1025 + "\xE9\xE9\xE9", 1027},      // Windows-1252 bytes are one character each
        {x1025 + "\xC3"
                 "A"
                 "z",
         1027}, // a lone lead byte is a character
    };
    for (const auto& [text, kept] : cases) {
        char buffer[CATALOG_TEXT_MAX];
        EXPECT_EQ(catalog::copy_text(text, buffer), kept);
        // std::string(buffer) reads up to the first NUL, so this also checks that copy_text
        // terminates the text right after the kept bytes.
        EXPECT_EQ(std::string(buffer), text.substr(0, kept));
    }
}

// 16 guard bytes past CATALOG_TEXT_MAX are filled with '#' first, and the last check fails if
// copy_text wrote even one byte into them. The lengths straddle the limit of CATALOG_TEXT_MAX - 1
// kept bytes, and 0 checks the empty text.
TEST(CatalogText, NeverWritesMoreThan1028Bytes) {
    for (std::size_t length : {0UL, 1UL, 1027UL, 1028UL, 5000UL}) {
        std::string text(length, 'x');
        char buffer[CATALOG_TEXT_MAX + 16];
        std::memset(buffer, '#', sizeof buffer);
        std::size_t copied = catalog::copy_text(text, buffer);

        std::size_t kept = std::min<std::size_t>(length, CATALOG_TEXT_MAX - 1);
        EXPECT_EQ(copied, kept) << length;
        EXPECT_EQ(std::string(buffer), text.substr(0, kept)) << length;
        EXPECT_EQ(std::string(buffer + CATALOG_TEXT_MAX, 16), std::string(16, '#')) << length;
    }
}

// Names here differ only in case or in kind of file, so each case isolates one rule. An exact file
// match is taken first; otherwise a match ignoring case is used. Several such matches give a
// message and the first in byte order ('D' sorts before 'd'). A match that is a directory, FIFO,
// symlink loop or dangling link is reported, not returned.
TEST(CatalogLookup, FindsModuleFilesByExactNameThenIgnoringCase) {
    // The catalog directory inside the scratch one, so that a module named out of it has a
    // file of the scratch directory's own to find.
    scratch::Dir dir;
    const fs::path cats = fs::path(dir.path()) / "catalogs";
    for (const char* name :
         {"DSMSG.cat", "mixed.CAT", "dup.cat", "DUP.cat", "Other.txt", "both.cat"}) {
        dir.write(std::string("catalogs/") + name, "1 x\n");
    }
    fs::create_directories(cats / "folder.cat");
    fs::create_directories(cats / "Both.cat");
    fs::create_directories(cats / "lower.cat");
    ASSERT_EQ(mkfifo((cats / "fifo.cat").c_str(), 0600), 0);
    // loop.cat points at itself, so resolving it fails with too many levels of symbolic links.
    fs::create_symlink("loop.cat", cats / "loop.cat");
    fs::create_symlink("nowhere", cats / "dangling.cat");
    // A real file sits just above the catalog directory, yet the "../outside" case expects no
    // file, so a module name cannot reach out of the catalog directory.
    dir.write("outside.cat", "1 x\n");
    const std::string d = cats.string();
    struct Case {
        std::string module;
        std::string file;       // "" for none
        std::string diagnostic; // "" for none
    } cases[] = {
        {"DSMSG", "DSMSG.cat", ""},
        {"dsmsg", "DSMSG.cat", ""},
        {"MIXED", "mixed.CAT", ""},
        {"dup", "dup.cat", ""},
        {"Dup", "DUP.cat", "several files in " + d + " match module Dup; using DUP.cat"},
        {"Both", "both.cat", ""}, // the exact name is a directory; another spelling is a file
        {"Other", "", "no catalog module \"Other\" in " + d + " (looked for Other.cat)"},
        {"folder", "", "catalog module \"folder\": " + d + "/folder.cat is a directory"},
        {"LOWER", "", "catalog module \"LOWER\": " + d + "/lower.cat is a directory"},
        {"fifo", "", "catalog module \"fifo\": " + d + "/fifo.cat is not a regular file"},
        {"loop", "",
         "catalog module \"loop\": " + d + "/loop.cat: too many levels of symbolic links"},
        {"dangling", "",
         "catalog module \"dangling\": " + d + "/dangling.cat is a symbolic link to nothing"},
        {"", "", "no catalog module \"\" in " + d + " (looked for .cat)"},
        {"../outside", "", "no catalog module \"../outside\" in " + d},
        {"a\\b", "", "no catalog module \"a\\b\" in " + d},
    };
    for (const Case& c : cases) {
        std::vector<std::string> diagnostics;
        std::string found = catalog::find_module_file(d, c.module, diagnostics);
        EXPECT_EQ(found, c.file.empty() ? "" : (cats / c.file).string()) << c.module;
        if (c.diagnostic.empty()) {
            EXPECT_EQ(diagnostics, std::vector<std::string>{}) << c.module;
        } else {
            ASSERT_EQ(diagnostics.size(), 1U) << c.module;
            // Only the start of the message is compared, so the lookup may add detail after it.
            EXPECT_EQ(diagnostics[0].rfind(c.diagnostic, 0), 0U) << diagnostics[0];
        }
    }
}

// A path to a plain file is reported as a bad catalog directory. A path to nothing is reported as
// a missing module, with the directory's absence added in the parentheses.
TEST(CatalogLookup, SaysWhenTheCatalogDirectoryIsNoDirectory) {
    scratch::Dir dir;
    dir.write("plain", "1 x\n");
    const std::pair<std::string, std::string> cases[] = {
        {(fs::path(dir.path()) / "plain").string(), "the catalog directory " +
                                                        (fs::path(dir.path()) / "plain").string() +
                                                        " is not a directory"},
        {(fs::path(dir.path()) / "missing").string(),
         "no catalog module \"DSMSG\" in " + (fs::path(dir.path()) / "missing").string() +
             " (looked for DSMSG.cat; the directory does not exist)"},
    };
    for (const auto& [catalog_dir, diagnostic] : cases) {
        std::vector<std::string> diagnostics;
        EXPECT_EQ(catalog::find_module_file(catalog_dir, "DSMSG", diagnostics), "");
        EXPECT_EQ(diagnostics, std::vector<std::string>{diagnostic});
    }
}

// An explicit directory is returned as given. Empty and null both count as unset and fall back to
// share/setupkit/catalog under the prefix above the library directory. The comparison goes through
// lexically_normal, so the result may reach share/ through ".." steps from library_dir.
TEST(CatalogLookup, DirectoryComesFromTheEnvironmentOrLiesNextToTheLibrary) {
    // The library lies in the kit's private directory below the prefix, the catalog in share/.
    const std::string library_dir = "/opt/kit/" SK_PRIVATE_LIBDIR;
    EXPECT_EQ(catalog::catalog_directory("/x/cat", library_dir), "/x/cat");
    for (const char* unset : {"", static_cast<const char*>(nullptr)}) {
        const std::filesystem::path dir = catalog::catalog_directory(unset, library_dir);
        EXPECT_EQ(dir.lexically_normal(), "/opt/kit/share/setupkit/catalog") << dir;
    }
}

// The C interface of the built library, pointed at a fixture catalog through DRENLIB_CATALOG.
class CatalogLibrary : public ::testing::Test {
  protected:
    // The fixture module holds a plain text, an escaped 8-bit text, a malformed line (1603,
    // unknown escape) and a 2000-byte text longer than any buffer. CatalogStartup then reports
    // interface version 1 through its pointer.
    void SetUp() override {
        dir_.write("TEST.cat",
                   "1601 Title\n1602 caf\\xe9\\n\n1603 \\q\n1604 " + std::string(2000, 'L') + "\n");
        setenv("DRENLIB_CATALOG", fs::path(dir_.path()).c_str(), 1);
        uint32_t version = 0;
        CatalogStartup(&version);
        EXPECT_EQ(version, 1U);
    }
    // Unsetting DRENLIB_CATALOG keeps later tests, such as the one relying on the library's own
    // location, from reading this fixture's directory.
    void TearDown() override { unsetenv("DRENLIB_CATALOG"); }

    // Selects a module and returns what it wrote on stderr.
    static std::string select_module(const char* module, int expected) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CatalogSelectModule(module), expected) << module;
        return ::testing::internal::GetCapturedStderr();
    }

    // Fetches a text into a buffer with a guard area; returns the text and its stderr.
    static std::pair<std::string, std::string> get_text(uint32_t number, int expected) {
        // The buffer is CATALOG_TEXT_MAX plus 16 guard bytes of '#'. The check after the call
        // fails if CatalogGetText wrote past CATALOG_TEXT_MAX.
        char buffer[CATALOG_TEXT_MAX + 16];
        std::memset(buffer, '#', sizeof buffer);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CatalogGetText(number, buffer), expected) << number;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(buffer + CATALOG_TEXT_MAX, 16), std::string(16, '#'));
        return {buffer, err};
    }

    scratch::Dir dir_;
};

TEST_F(CatalogLibrary, AnswersTextsOfTheSelectedModule) {
    std::string err = select_module("test", 1);
    EXPECT_NE(err.find("TEST.cat:3: unknown escape"), std::string::npos) << err;
    EXPECT_EQ(get_text(1601, 1).first, "Title");
    EXPECT_EQ(get_text(1602, 1).first, "caf\xe9\n");

    // The 2000-byte text comes back cut to CATALOG_TEXT_MAX - 1 bytes, and the cut is announced on
    // stderr.
    auto [long_text, cut_message] = get_text(1604, 1);
    EXPECT_EQ(long_text, std::string(CATALOG_TEXT_MAX - 1, 'L'));
    EXPECT_NE(cut_message.find("cut to 1027"), std::string::npos) << cut_message;
}

// Each line has an unknown escape followed by a control byte or an 8-bit sequence. The expected
// messages show which bytes pass unchanged, which become '?', and which are shown as another
// sequence. None leaves a raw ESC, BEL or single-byte C1 byte on stderr.
TEST_F(CatalogLibrary, DiagnosticsQuoteOutsideTextHarmlessly) {
    // What stderr quotes from a catalog file, a module name or a directory name goes through
    // the display rules: no ESC or C1 control reaches the terminal stderr is on.
    dir_.write("HOSTILE.cat", "1 \\\x1b[31m\n2 \\\xc3\xa9\n3 \\\x9b\n4 \\\xc2\x9b\n");
    // The display rules depend on the locale. Under C.UTF-8 well-formed multibyte sequences may
    // pass, while under C, set below, the 8-bit byte of the second bad name is shown as '?'.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string err = select_module("HOSTILE", 1);
    EXPECT_NE(err.find("HOSTILE.cat:1: unknown escape \\?; line ignored"), std::string::npos)
        << err;
    EXPECT_NE(err.find("HOSTILE.cat:2: unknown escape \\\xc3\xa9; line ignored"), std::string::npos)
        << err;
    EXPECT_NE(err.find("HOSTILE.cat:3: unknown escape \\\xe2\x80\xba; line ignored"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("HOSTILE.cat:4: unknown escape \\?; line ignored"), std::string::npos)
        << err;
    // A module name containing control bytes fails lookup, and its quoted form in the message has
    // each such byte replaced.
    err += select_module("N\x1b[2J\xc2\x9b", 0);
    setenv("LC_ALL", "C", 1);
    err += select_module("\xe9\x07", 0);
    EXPECT_NE(err.find("no catalog module \"N?[2J?\""), std::string::npos) << err;
    EXPECT_NE(err.find("no catalog module \"??\""), std::string::npos) << err;
    // A final sweep over everything captured: none of these raw bytes may appear anywhere in it.
    for (const char* raw : {"\x1b", "\x07", "\x9b"}) {
        EXPECT_EQ(err.find(raw), std::string::npos) << err;
    }
    // Clearing LC_ALL lets later tests run under the environment's own locale.
    unsetenv("LC_ALL");
}

// A null buffer makes CatalogGetText return 0, both for a number the module has and for one it
// lacks.
TEST_F(CatalogLibrary, ANullBufferIsLeftAlone) {
    select_module("TEST", 1);
    EXPECT_EQ(CatalogGetText(1601, nullptr), 0);
    EXPECT_EQ(CatalogGetText(9999, nullptr), 0);
}

// Device names are refused even with a matching .cat file present, in any case and with an
// extension or a trailing space. The failed selection leaves placeholders naming the rejected
// module. The second loop shows that near-misses remain ordinary modules.
TEST_F(CatalogLibrary, DeviceNamesAreNoModules) {
    // Windows opens these devices in any directory whatever the extension; no module has them.
    for (const char* name : {"NUL", "con", "Aux", "COM1", "lpt9", "nul.txt", "CON ", "CONOUT$"}) {
        dir_.write(std::string(name) + ".cat", "1601 device\n");
        std::string err = select_module(name, 0);
        EXPECT_NE(err.find("catalog module \"" + std::string(name) +
                           "\": the name of a device, not of a module"),
                  std::string::npos)
            << err;
        // After a failed selection, every text request returns 0 and fills the buffer with a
        // placeholder made of the module name and the number.
        EXPECT_EQ(get_text(1601, 0).first, "[missing text " + std::string(name) + " 1601]");
    }
    for (const char* name : {"COM0", "COM10", "NULL", "CONSOLE", "LPT"}) {
        dir_.write(std::string(name) + ".cat", "1601 module\n");
        select_module(name, 1);
        EXPECT_EQ(get_text(1601, 1).first, "module") << name;
    }
}

// Comment lines are added until the file exceeds kModuleFileLimit, and the whole file is then
// refused. Cut back to exactly the limit, it loads.
TEST_F(CatalogLibrary, RefusesAModuleFileOverTheLimit) {
    std::string big = "1601 Title\n";
    while (big.size() <= catalog::kModuleFileLimit) {
        big += "# " + std::string(1000, 'c') + "\n";
    }
    dir_.write("BIG.cat", big);
    std::string err = select_module("BIG", 0);
    EXPECT_NE(err.find("BIG.cat: too large for a catalog module (over 1024 KiB)"),
              std::string::npos)
        << err;
    // The cut may end inside a comment line, which is still a comment, so only text 1601 is
    // parsed.
    dir_.write("BIG.cat", big.substr(0, catalog::kModuleFileLimit));
    select_module("BIG", 1);
    EXPECT_EQ(get_text(1601, 1).first, "Title");
}

// Text 1603 was dropped for its bad escape, so asking for it gives the placeholder plus a "no
// text" message. An unknown module gives placeholders for every number.
TEST_F(CatalogLibrary, UnknownNumberOrModuleGivesAVisiblePlaceholder) {
    select_module("TEST", 1);
    auto [text, err] = get_text(1603, 0); // its line was malformed
    EXPECT_EQ(text, "[missing text TEST 1603]");
    EXPECT_NE(err.find("no text 1603 in"), std::string::npos) << err;

    err = select_module("NOPE", 0);
    EXPECT_NE(err.find("no catalog module \"NOPE\" in " + fs::path(dir_.path()).string()),
              std::string::npos)
        << err;
    EXPECT_EQ(get_text(1601, 0).first, "[missing text NOPE 1601]");
}

// The library is copied into a fresh tree at the same relative private library path, and
// DRENLIB_CATALOG is unset. The catalog can then only come from share/setupkit/catalog under the
// copy's own tree, which holds a module the fixture directories lack.
TEST(CatalogLibraryFile, WithoutTheEnvironmentReadsTheCatalogNextToTheLibrary) {
    // A copy of the library in a tree of its own must read that tree's catalog.
    scratch::Dir tree;
    fs::create_directories(fs::path(tree.path()) / SK_PRIVATE_LIBDIR);
    fs::copy_file(DRENLIB_FILE, fs::path(tree.path()) / SK_PRIVATE_LIBDIR / "libdrenlib.so");
    tree.write("share/setupkit/catalog/HERE.cat", "1601 from the copy's tree\n");
    unsetenv("DRENLIB_CATALOG");

    void* lib = dlopen((fs::path(tree.path()) / SK_PRIVATE_LIBDIR / "libdrenlib.so").c_str(),
                       RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // The entry points are fetched from this handle, so the calls go to the copy, whose location
    // decides the catalog directory.
    auto startup = reinterpret_cast<int (*)(uint32_t*)>(dlsym(lib, "CatalogStartup"));
    auto select = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "CatalogSelectModule"));
    auto get = reinterpret_cast<int (*)(uint32_t, char*)>(dlsym(lib, "CatalogGetText"));
    ASSERT_TRUE(startup && select && get);

    char buffer[CATALOG_TEXT_MAX];
    uint32_t version = 0;
    startup(&version);
    EXPECT_EQ(select("HERE"), 1);
    EXPECT_EQ(get(1601, buffer), 1);
    EXPECT_STREQ(buffer, "from the copy's tree");
    dlclose(lib);
}

} // namespace
