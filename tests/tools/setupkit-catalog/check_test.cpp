// setupkit-catalog check: a clean catalog with translations in several scripts gives nothing;
// each planted fault gives its own line, naming the file (and line where there is one), and
// nothing else. Also the language to Windows code page table and the PO name rule.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "codepage.h"
#include "language_name.h"
#include "module.h"
#include "module_writer.h"
#include "sk/test/scratch.h"

namespace fs = std::filesystem;

namespace {

// A base catalog and three translations that hold no fault: umlauts (1252), Japanese (932),
// Hebrew (1255); the Japanese one is partial.
const std::map<std::string, std::string> kClean = {
    {"INSNOTE.cat", "# notice\n1601 Setup\n1602 Installed.\n1603 Settings are kept.\n"},
    {"DSMSG.cat", "1601 Setup\n1602 Found.\n1603 Replaces.\n1604 Close.\n1605 Go on?\n"
                  "1606 Yes or No.\n"},
    {"INSSD.cat", "1601 Setup\n1602 Installed.\n1603 Restart.\n1604 Shut down now?\n"},
    {"de/INSNOTE.cat", "1601 Einrichtung\n1602 Installiert.\n1603 Einstellungen bleiben "
                       "erhalten: \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xE2\x82\xAC.\n"},
    {"de/DSMSG.cat", "1601 Einrichtung\n1605 Weiter?\n"},
    {"ja/INSSD.cat", "1601 \xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3"
                     "\x83\x97\n1604 \xE4\xBB\x8A\xE3\x81\x99\xE3\x81\x90\xE7\xB5\x82\xE4"
                     "\xBA\x86\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x81\x8B?\n"},
    {"he/INSSD.cat", "1601 \xD7\x94\xD7\xAA\xD7\xA7\xD7\xA0\xD7\x94\n"},
};

// Builds texts of an exact byte count, so each size limit below is crossed by a known amount, such
// as 1028 bytes against the 1027 allowed.
std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// Writing every file of kClean into a fresh directory must give an empty list: a line here would
// mean the checker flags one of the scripts or the partial Japanese translation.
TEST(CatalogCheck, CleanCatalogGivesNothing) {
    scratch::Dir catalog;
    for (const auto& [name, content] : kClean) {
        catalog.write(name, content);
    }
    EXPECT_EQ(catalog_tool::check_catalog(catalog.path()), std::vector<std::string>{});
}

// Each case starts from the clean catalog, plants one fault and expects exactly its lines; the
// body case also expects a line for the German translation, which overflows its buffer on the
// base's long texts.
TEST(CatalogCheck, EachPlantedFaultGivesItsLine) {
    const std::string k1000 = repeat('a', 1000);
    struct Case {
        // Shown beside a failed expectation, so the report names the case that broke.
        const char* fault;
        std::map<std::string, std::string> files; // written over the clean catalog, "" removed
        std::vector<std::string> lines;           // "$" stands for the catalog directory
    } cases[] = {
        {"malformed line",
         {{"INSNOTE.cat", "1601 Setup\n1602 Installed.\n1603 Kept.\n12x y\n"}},
         {"$/INSNOTE.cat:4: a single space must follow the message number; line ignored"}},
        {"number the base lacks",
         {{"de/DSMSG.cat", "1601 Einrichtung\n# extra\n1607 Mehr\n"}},
         {"$/de/DSMSG.cat:3: message 1607 is not in the base module $/DSMSG.cat"}},
        {"text over 1,027 bytes",
         {{"INSSD.cat", "1601 Setup\n1602 " + repeat('x', 1028) + "\n1603 R\n1604 S?\n"}},
         {"$/INSSD.cat:2: message 1602 is 1028 bytes long: the prompts cut it to at most 1027"}},
        {"body over 4,000 bytes: five 1,000-byte parts",
         {{"DSMSG.cat", "1601 Setup\n1602 " + k1000 + "\n1603 " + k1000 + "\n1604 " + k1000 +
                            "\n1605 " + k1000 + "\n1606 " + k1000 + "\n"}},
         // The German translation has a short 1605 of its own, the rest from the base.
         {"$/DSMSG.cat: the body of continue-prompt is 5010 bytes, over the 3999 its buffer "
          "holds: message 1605 loses its last 7 of 1000 bytes, message 1606 is left out",
          "$/de/DSMSG.cat: the body of continue-prompt is 4017 bytes, over the 3999 its "
          "buffer holds: message 1606 loses its last 17 of 1000 bytes"}},
        {"translated body over 2,000 bytes with the base's text",
         {{"INSNOTE.cat", "1601 Setup\n1602 Installed.\n1603 " + k1000 + "\n"},
          {"de/INSNOTE.cat", "1602 " + k1000 + "\n"}},
         {"$/de/INSNOTE.cat: the body of notice-prompt is 2002 bytes, over the 1999 its buffer "
          "holds: message 1603 loses its last 3 of 1000 bytes"}},
        {"invalid UTF-8",
         {{"INSNOTE.cat", "1601 Setup\n1602 caf\xE9\n1603 Kept.\n"}},
         {"$/INSNOTE.cat:2: not UTF-8 at byte 9 of the line (the catalog reads such bytes as "
          "Windows-1252)"}},
        {"byte order mark",
         {{"he/INSSD.cat", "\xEF\xBB\xBF# hebrew\n1601 \xD7\x94\n"}},
         {"$/he/INSSD.cat:1: starts with a byte order mark (EF BB BF): module files are UTF-8 "
          "without one"}},
        {"character the code page lacks: Polish in German",
         {{"de/DSMSG.cat", "1601 Einrichtung\n1605 Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87?\n"}},
         {"$/de/DSMSG.cat:2: message 1605: \"\xC5\xBC\" (U+017C) is not in Windows code page "
          "1252, the one of de: Windows passes this translation over"}},
        {"Korean in Japanese",
         {{"ja/INSSD.cat", "1601 \xED\x95\x9C\n"}},
         {"$/ja/INSSD.cat:1: message 1601: \"\xED\x95\x9C\" (U+D55C) is not in Windows code "
          "page 932, the one of ja: Windows passes this translation over"}},
        {"Latin Serbian in the Cyrillic folder, not in the Latin one",
         {{"sr/INSSD.cat", "1601 \xC4\x8D\n"}, {"sr@latin/INSSD.cat", "1601 \xC4\x8D\n"}},
         {"$/sr/INSSD.cat:1: message 1601: \"\xC4\x8D\" (U+010D) is not in Windows code page "
          "1251, the one of sr: Windows passes this translation over"}},
        {"base lacks a text its prompt shows",
         {{"INSSD.cat", "1601 Setup\n1602 Installed.\n1604 Shut down now?\n"}},
         {"$/INSSD.cat: message 1603 is missing: shutdown-prompt shows a placeholder in its "
          "place"}},
        {"translation without a base",
         {{"de/EXTRA.cat", "1 Mehr\n"}},
         {"$/de/EXTRA.cat: there is no base module EXTRA.cat in $"}},
        {"two spellings of one module",
         {{"insnote.cat", "1601 Other\n"}},
         {"$/insnote.cat: another spelling of module INSNOTE, never read: the catalog reads "
          "$/INSNOTE.cat"}},
    };
    // A fresh scratch directory per case keeps one case's planted files out of the next case's
    // catalog.
    for (const Case& c : cases) {
        scratch::Dir catalog;
        for (const auto& [name, content] : kClean) {
            catalog.write(name, content);
        }
        // A case's file replaces the clean one of the same name or adds a new one, as the Serbian
        // folders and the lower-case insnote.cat do.
        for (const auto& [name, content] : c.files) {
            if (content.empty()) {
                fs::remove(catalog / name);
            } else {
                catalog.write(name, content);
            }
        }
        // Every "$" is replaced, not only the first: "$/de/EXTRA.cat: there is no base module
        // EXTRA.cat in $" gets the path twice.
        std::vector<std::string> expected;
        for (std::string line : c.lines) {
            for (std::size_t at; (at = line.find('$')) != std::string::npos;) {
                line.replace(at, 1, catalog.path());
            }
            expected.push_back(line);
        }
        // The vectors must match in order as well as content, so the base-before-translation order
        // of the body case's two lines is part of what is tested.
        EXPECT_EQ(catalog_tool::check_catalog(catalog.path()), expected) << c.fault;
    }
}

// An empty folder gives one fixed line; for a folder that does not exist only the prefix is
// compared, since the reason after it comes from the system.
TEST(CatalogCheck, EmptyOrMissingCatalogIsAProblem) {
    scratch::Dir catalog;
    EXPECT_EQ(catalog_tool::check_catalog(catalog.path()),
              std::vector<std::string>{catalog.path() + ": no module files (MODULE.cat) in the "
                                                        "catalog"});
    const std::vector<std::string> missing = catalog_tool::check_catalog(catalog.path() + "/none");
    ASSERT_EQ(missing.size(), 1U);
    // rfind from position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(missing[0].rfind(catalog.path() + "/none: cannot read the folder: ", 0), 0U)
        << missing[0];
}

// Region, encoding and modifier suffixes are part of the inputs: ru_RU.UTF-8 still yields 1251,
// sr@latin yields 1250 against 1251 for plain sr, and hi and vi expect 0.
TEST(CatalogCodePage, LanguagesMapToTheirWindowsCodePage) {
    const std::map<std::string, unsigned> cases = {
        {"de", 1252},   {"de_AT", 1252},       {"pt_BR", 1252},
        {"pl", 1250},   {"sr@latin", 1250},    {"sr_RS@latin", 1250},
        {"sr", 1251},   {"ru_RU.UTF-8", 1251}, {"el", 1253},
        {"tr", 1254},   {"he", 1255},          {"ar_EG", 1256},
        {"lt", 1257},   {"th", 874},           {"ja_JP", 932},
        {"zh_CN", 936}, {"zh", 936},           {"ko", 949},
        {"zh_TW", 950}, {"zh_HK", 950},        {"hi", 0},
        {"vi", 0},
    };
    // The language goes with each failure, so one bad mapping names itself among the 22.
    for (const auto& [language, code_page] : cases) {
        EXPECT_EQ(catalog_tool::windows_code_page(language), code_page) << language;
    }
}

// The result is the offending character's UTF-8 bytes, or "" when every character fits; in the
// second call the character after the one that fits is returned and the one following it is not,
// so the first lacking character wins.
TEST(CatalogCodePage, FindsTheFirstCharacterACodePageLacks) {
    EXPECT_EQ(catalog_tool::first_unrepresentable("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", 1252), "");
    EXPECT_EQ(catalog_tool::first_unrepresentable("a\xC3\xBC\xC5\x82\xC4\x87", 1252), "\xC5\x82");
    EXPECT_EQ(catalog_tool::first_unrepresentable("\xE6\x97\xA5\xE6\x9C\xAC", 932), "");
    EXPECT_EQ(catalog_tool::first_unrepresentable("\xE6\x97\xA5\xE6\x9C\xAC", 1251),
              "\xE6\x97\xA5");
}

// Accepted names include a three-letter language and a numeric region; rejected ones include
// capitals, a lower-case region, an encoding suffix, an empty modifier, path separators and "C".
TEST(CatalogPo, LanguageNames) {
    for (const char* good : {"de", "pt_BR", "sr@latin", "es_419", "ast", "zh_TW"}) {
        EXPECT_TRUE(catalog_tool::is_language_name(good)) << good;
    }
    for (const char* bad : {"", "d", "DE", "de_de", "de.UTF-8", "de@", "../de", "de/x", "C"}) {
        EXPECT_FALSE(catalog_tool::is_language_name(bad)) << bad;
    }
}

// A line the writer makes reads back as the same text, whatever bytes the text holds.
TEST(CatalogPo, ModuleLinesReadBackAsTheirText) {
    // Each text holds something a line could misread: empty text, edge spaces, backslashes, a
    // newline, tab, carriage return and control bytes, non-ASCII bytes beside "#", and a literal
    // backslash-x sequence.
    const std::string texts[] = {
        "",
        "plain",
        "  leading and trailing  ",
        "a\\b\\\\n",
        "two\nlines\ttab",
        "cr\r and \x01\x1F\x7F",
        "\xC3\xA9\xE6\x97\xA5 # not a comment",
        "\\x41 stays",
    };
    for (const std::string& text : texts) {
        std::vector<std::string> diagnostics;
        // A round trip through module_line and parse_module must give back message 1601 with the
        // exact text and add no diagnostic.
        const catalog::Texts read =
            catalog::parse_module(catalog_tool::module_line(1601, text), "m.cat", diagnostics);
        EXPECT_EQ(read, (catalog::Texts{{1601, text}})) << text;
        EXPECT_EQ(diagnostics, std::vector<std::string>{}) << text;
    }
}

} // namespace
