// DRENLIB.dll choosing the language as Windows reports it, under Wine: run once with
// LANG=de_DE.UTF-8 (German user interface, ANSI code page 1252) and once with ja_JP.UTF-8
// (Japanese, code page 932), each against the sample catalog beside the DLL. The ctest entries
// pick the tests for their locale with a filter; each first checks that Wine gave the locale.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "catalog.h"
#include "sk/test/scratch.h"

namespace {

std::string text_of(catalog_dword number) {
    char buffer[CATALOG_TEXT_MAX] = "";
    CatalogGetText(number, buffer);
    return buffer;
}

// Selects a module of the catalog in dir ("" for the sample catalog); returns its stderr.
std::string select(const std::string& dir, const char* module, const char* language = "") {
    _putenv(("DRENLIB_CATALOG=" + dir).c_str());
    _putenv((std::string("LANGUAGE=") + language).c_str());
    catalog_dword version = 0;
    CatalogStartup(&version);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CatalogSelectModule(module), 1) << module;
    return ::testing::internal::GetCapturedStderr();
}

TEST(German, TheUserInterfaceLanguageChoosesTheTranslation) {
    ASSERT_EQ(GetACP(), 1252U) << "LANG=de_DE.UTF-8 (a generated locale) gives code page 1252";
    ASSERT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()), LANG_GERMAN);
    EXPECT_EQ(select("", "DSMSG"), "");
    EXPECT_EQ(text_of(1601), "Tulex-Setup");
    EXPECT_EQ(text_of(1604), "Bitte schlie\xdf"
                             "en Sie alle Tulex-Fenster, bevor Sie fortfahren.");
}

TEST(German, LanguageIsHonouredAsWindowsPortsOfGettextDo) {
    EXPECT_EQ(select("", "INSNOTE", "fr:de"), "");
    EXPECT_EQ(text_of(1602), "Tulex a \xe9t\xe9 install\xe9 avec succ\xe8s.");
}

TEST(German, AJapaneseTranslationFallsBackOnThisCodePage) {
    // Code page 1252 cannot show Japanese: the translation is passed over, with one line, for
    // the next language, never shown as question marks.
    ASSERT_EQ(GetACP(), 1252U);
    const std::string err = select("", "DSMSG", "ja:de");
    EXPECT_NE(err.find("ja\\DSMSG.cat: the system's code page cannot show text 1601; skipped for "
                       "the next language\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(text_of(1601), "Tulex-Setup");
    EXPECT_NE(select("", "DSMSG", "ja"), ""); // said again, and then the base
    EXPECT_EQ(text_of(1601), "Tulex Setup");
}

TEST(Japanese, TheUserInterfaceLanguageChoosesTheTranslation) {
    ASSERT_EQ(GetACP(), 932U) << "LANG=ja_JP.UTF-8 (a generated locale) gives code page 932";
    EXPECT_EQ(select("", "DSMSG"), "");
    EXPECT_EQ(text_of(1601), "Tulex \x83\x5a\x83\x62\x83\x67\x83\x41\x83\x62\x83\x76");
    EXPECT_EQ(text_of(1605), "\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b\x82\xf0\x91\xb1"
                             "\x8d\x73\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48");
}

TEST(Japanese, ALongTextIsCutBetweenDoubleByteCharacters) {
    ASSERT_EQ(GetACP(), 932U);
    scratch::Dir catalog;
    // 1,026 bytes, then a character of two bytes in code page 932 that would end at byte 1,028.
    catalog.write("LONG.cat", "1601 " + std::string(1026, 'x') + "\xe3\x82\xbb\n" + "1602 " +
                                  std::string(1025, 'x') + "\xe3\x82\xbb\n");
    const std::string err = select(catalog.path(), "LONG");
    EXPECT_EQ(err, "");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(text_of(1601), std::string(1026, 'x'));
    EXPECT_EQ(text_of(1602), std::string(1025, 'x') + "\x83\x5a");
    const std::string cut = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(cut.find("has 1028 bytes; cut to 1026"), std::string::npos) << cut;
}

} // namespace
