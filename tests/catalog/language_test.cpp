// The catalog's choice of language: gettext's rules as a table of environments, then the same
// environments through the library's C interface against a small catalog with a full, a
// partial and a modifier translation, where each message falls back on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "catalog.h"
#include "language.h"
#include "module.h"
#include "sk/test/scratch.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Each name expands to the forms tried for it, most specific first: the codeset after the dot is
// dropped, then the modifier and the territory come off in turn. So "sr_RS.UTF-8@latin" gives
// sr_RS@latin, sr_RS, sr@latin and sr. C, C.UTF-8, POSIX and the empty name give nothing to try,
// and so do names with a slash or two modifiers.
TEST(LanguageRules, VariantsOfOneName) {
    const std::pair<const char*, Names> cases[] = {
        {"de", {"de"}},
        {"de_DE", {"de_DE", "de"}},
        {"de_DE.UTF-8", {"de_DE", "de"}},
        {"sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
        {"sr@latin", {"sr@latin", "sr"}},
        {"pt_BR", {"pt_BR", "pt"}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
        {"../etc", {}},
        {"de/DE", {}},
        {"de_DE@a@b", {}},
    };
    for (const auto& [name, variants] : cases) {
        EXPECT_EQ(catalog::language_variants(name), variants) << name;
    }
}

// The locale for messages is the first non-empty of LC_ALL, LC_MESSAGES and LANG, and its variants
// form the list. A non-empty LANGUAGE replaces that list only while such a locale exists and is
// not C, C.UTF-8 or POSIX, as the rows with LANG=C, LC_ALL=POSIX or no locale show. Worked:
// "de_DE:de:de_AT" expands to de_DE, de, de, de_AT, de, and dropping the repeats leaves de_DE, de,
// de_AT.
TEST(LanguageRules, ListFromTheEnvironmentAsGettextReadsIt) {
    struct Case {
        catalog::LanguageEnvironment env; // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        Names list;
    } cases[] = {
        {{}, {}},
        {{nullptr, nullptr, nullptr, "de_DE.UTF-8"}, {"de_DE", "de"}},
        {{nullptr, nullptr, "fr_FR", "de_DE"}, {"fr_FR", "fr"}},
        {{nullptr, "ja_JP.UTF-8", "fr_FR", "de_DE"}, {"ja_JP", "ja"}},
        {{nullptr, "", "", "de_DE"}, {"de_DE", "de"}}, // empty ones are passed over
        // LANGUAGE is a priority list, used unless the locale for messages is C or POSIX.
        {{"fr:de_AT", nullptr, nullptr, "es_ES.UTF-8"}, {"fr", "de_AT", "de"}},
        {{"fr::de", nullptr, nullptr, "es_ES"}, {"fr", "de"}},
        {{"de", nullptr, nullptr, "C"}, {}},
        {{"de", "POSIX", nullptr, "es_ES"}, {}},
        {{"de", "C.UTF-8", nullptr, "es_ES"}, {}},
        {{"de", nullptr, nullptr, nullptr}, {}},
        {{"", nullptr, nullptr, "es_ES"}, {"es_ES", "es"}},
        {{":", nullptr, nullptr, "es_ES"}, {"es_ES", "es"}},
        // "C" in the list ends it; repeated names are tried once.
        {{"fr:C:de", nullptr, nullptr, "es_ES"}, {"fr"}},
        {{"de_DE:de:de_AT", nullptr, nullptr, "es_ES"}, {"de_DE", "de", "de_AT"}},
    };
    // Only LANGUAGE and LANG are printed, with "-" for an unset one.
    for (const Case& c : cases) {
        EXPECT_EQ(catalog::languages_from_environment(c.env), c.list)
            << (c.env.language ? c.env.language : "-") << " " << (c.env.lang ? c.env.lang : "-");
    }
}

// A catalog with translations, and the library pointed at it.
class TranslatedCatalog : public ::testing::Test {
  protected:
    // The French file is spelt in another case, so finding it shows that file names match without
    // regard to case. The four variables are cleared only after CatalogStartup, yet the cases set
    // them later and expect a change, so CatalogSelectModule reads the environment on each call.
    void SetUp() override {
        write("TEST.cat", "1601 Title\n1602 One\n1603 Two\n1604 Three\n");
        write("de/TEST.cat", "1601 Titel\n1602 Eins\n1603 Zwei\n1604 Drei\n");
        write("fr/test.CAT", "1601 Titre\n1602 Un\n"); // partial, and spelt otherwise
        write("sr@latin/TEST.cat", "1602 Jedan\n");
        write("pt_BR/TEST.cat", "1602 Um\n1603 Dois\n");
        write("es/OTHER.cat", "1601 Otro\n"); // a language without this module
        setenv("DRENLIB_CATALOG", dir_.c_str(), 1);
        CatalogStartup(nullptr);
        for (const char* name : kVariables) {
            unsetenv(name);
        }
    }
    // Nothing a case sets outlives the fixture, so later tests in the same process start without
    // these variables.
    void TearDown() override {
        unsetenv("DRENLIB_CATALOG");
        for (const char* name : kVariables) {
            unsetenv(name);
        }
    }
    void write(const std::string& name, const std::string& content) const {
        scratch_.write(name, content);
    }
    // Reads a text of the module selected last into a buffer of the size the C interface allows.
    static std::string text(catalog_dword number) {
        char buffer[CATALOG_TEXT_MAX];
        CatalogGetText(number, buffer);
        return buffer;
    }

    static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    scratch::Dir scratch_;
    // Declared after scratch_, and members are built in declaration order, so the directory exists
    // when its path is taken.
    fs::path dir_ = scratch_.path();
};

// Each number is looked for in the listed languages in order, then in the base, message by
// message. Worked: with LANGUAGE=pt_BR:fr:de, 1601 is missing from pt_BR and comes from fr as
// "Titre", 1602 and 1603 come from pt_BR, and only de has 1604. pt_PT finds nothing, since pt_BR
// is no variant of it.
TEST_F(TranslatedCatalog, EachMessageComesFromTheFirstLanguageThatHasIt) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        std::string texts; // 1601 to 1604, joined by '|'
    } cases[] = {
        {{}, "Title|One|Two|Three"},
        {{{"LANG", "de_DE.UTF-8"}}, "Titel|Eins|Zwei|Drei"},
        {{{"LANG", "de_AT.UTF-8"}}, "Titel|Eins|Zwei|Drei"},
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "Title|One|Two|Three"},
        {{{"LANGUAGE", "de"}, {"LANG", "C"}}, "Title|One|Two|Three"},
        {{{"LANGUAGE", "de"}}, "Title|One|Two|Three"}, // no locale is the C locale
        // A partial translation: the numbers it lacks come from the base.
        {{{"LANG", "fr_FR.UTF-8"}}, "Titre|Un|Two|Three"},
        // ... or from the next language of the list.
        {{{"LANGUAGE", "fr:de"}, {"LANG", "es_ES.UTF-8"}}, "Titre|Un|Zwei|Drei"},
        {{{"LANGUAGE", "pt_BR:fr:de"}, {"LANG", "es_ES"}}, "Titre|Um|Dois|Drei"},
        {{{"LANGUAGE", "fr:C:de"}, {"LANG", "es_ES"}}, "Titre|Un|Two|Three"},
        {{{"LANGUAGE", "es:xx:de"}, {"LC_MESSAGES", "fr_FR"}}, "Titel|Eins|Zwei|Drei"},
        {{{"LC_MESSAGES", "pt_BR.UTF-8"}, {"LANG", "de_DE"}}, "Title|Um|Dois|Three"},
        {{{"LANG", "pt_PT.UTF-8"}}, "Title|One|Two|Three"},
        {{{"LANG", "sr_RS.UTF-8@latin"}}, "Title|Jedan|Two|Three"},
        {{{"LANG", "sr_RS.UTF-8"}}, "Title|One|Two|Three"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& [name, value] : c.env) {
            setenv(name, value, 1);
            label += std::string(name) + "=" + value + " ";
        }
        ::testing::internal::CaptureStderr();
        // Selection returns 1 whether a translation or only the base serves, and stderr stays
        // empty even when a listed language has no folder or no file for the module, as es and xx
        // show.
        EXPECT_EQ(CatalogSelectModule("TEST"), 1) << label;
        const std::string texts =
            text(1601) + "|" + text(1602) + "|" + text(1603) + "|" + text(1604);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << label;
        EXPECT_EQ(texts, c.texts) << label;
        // Each case removes its own variables, so the next one starts from none set.
        for (const auto& [name, value] : c.env) {
            unsetenv(name);
        }
    }
}

// The base holds no OTHER.cat, so the missing module is reported with the directory; selection
// still returns 1 and serves the Spanish file, found for the lower-case name asked.
TEST_F(TranslatedCatalog, ModuleOnlyTranslatedIsFoundWithoutItsBase) {
    setenv("LANG", "es_ES.UTF-8", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CatalogSelectModule("other"), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no catalog module \"other\" in " + dir_.string()), std::string::npos)
        << err;
    EXPECT_EQ(text(1601), "Otro");
}

// The French file becomes a directory of its name, and the German file's second line gets an
// unknown escape. Both are reported with their paths. The German first line still serves 1601,
// while 1602 falls past the broken line to the base.
TEST_F(TranslatedCatalog, ABrokenTranslationIsSaidAndTheRestStillServes) {
    write("de/TEST.cat", "1601 Titel\n1602 Eins\\q\n");
    fs::remove(dir_ / "fr/test.CAT");
    fs::create_directories(dir_ / "fr/TEST.cat");
    setenv("LANGUAGE", "fr:de", 1);
    setenv("LANG", "de_DE", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CatalogSelectModule("TEST"), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find((dir_ / "fr/TEST.cat").string() + " is a directory"), std::string::npos)
        << err;
    EXPECT_NE(err.find((dir_ / "de/TEST.cat").string() + ":2: unknown escape"), std::string::npos)
        << err;
    EXPECT_EQ(text(1601) + "|" + text(1602), "Titel|One");
}

} // namespace

namespace {

// Each of three modules is loaded with only the folder's language. It must read without
// diagnostics, give two files with the translation first, and hold the same numbers in the same
// order as the file after it.
TEST(SampleCatalog, EveryTranslationHoldsEveryTextOfItsBaseAndReadsCleanly) {
    const fs::path catalog_dir = SK_SAMPLE_CATALOG;
    int translations = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(catalog_dir)) {
        if (!folder.is_directory()) {
            continue;
        }
        const std::string language = folder.path().filename().string();
        for (const char* module : {"DSMSG", "INSNOTE", "INSSD"}) {
            std::vector<std::string> diagnostics;
            const catalog::ModuleTexts texts =
                catalog::load_module(catalog_dir.string(), module, {language}, diagnostics);
            EXPECT_EQ(diagnostics, std::vector<std::string>{}) << language << " " << module;
            ASSERT_EQ(texts.files.size(), 2U) << language << " " << module;
            EXPECT_EQ(texts.files[0].language, language);
            std::vector<std::uint32_t> numbers[2];
            for (int i = 0; i < 2; ++i) {
                for (const auto& entry : texts.files[i].texts) {
                    numbers[i].push_back(entry.first);
                }
            }
            EXPECT_EQ(numbers[0], numbers[1]) << language << " " << module;
            ++translations;
        }
    }
    EXPECT_GE(translations, 3 * 8); // de, es, fr, he, ja, pt_BR, ru, zh_CN
}

} // namespace
