// DRENLIB.dll as the prompt programs bind it (by ordinal, through its import library): where it
// finds its catalog, and the module text handed over in the ANSI code page.
#include <gtest/gtest.h>

#include <windows.h>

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

TEST(Drenlib, ReadsTheCatalogBesideItsOwnDirectoryByDefault) {
    // bin\DRENLIB.dll finds share\setupkit\catalog, where the build puts the sample modules;
    // LANGUAGE=C asks for the base modules whatever language the session has.
    _putenv("DRENLIB_CATALOG=");
    _putenv("LANGUAGE=C");
    catalog_dword version = 0;
    CatalogStartup(&version);
    EXPECT_EQ(CatalogSelectModule("insnote"), 1) << "module names ignore case";
    EXPECT_EQ(text_of(1601), "Tulex Setup");
}

TEST(Drenlib, HandsUtf8AndWindows1252TextOverInTheAnsiCodePage) {
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the expected bytes are those of code page 1252; this system uses "
                     << GetACP();
    }
    const scratch::Dir dir;
    dir.write("TEXTS.cat", "1601 caf\xc3\xa9\n"    // UTF-8 e acute
                           "1602 caf\xe9\n"        // a Windows-1252 byte: not UTF-8, taken as it is
                           "1603 \xe2\x82\xac 5\n" // UTF-8 euro sign, 0x80 in 1252
                           "1604 \xce\xa9 \\x41\n" // UTF-8 omega, not in 1252; an escaped byte
                           "1605 plain\\ttext\n");
    _putenv(("DRENLIB_CATALOG=" + dir.path()).c_str());
    catalog_dword version = 0;
    CatalogStartup(&version);
    ASSERT_EQ(CatalogSelectModule("TEXTS"), 1);
    EXPECT_EQ(text_of(1601), "caf\xe9");
    EXPECT_EQ(text_of(1602), "caf\xe9");
    EXPECT_EQ(text_of(1603), "\x80 5");
    EXPECT_EQ(text_of(1604), "? A");
    EXPECT_EQ(text_of(1605), "plain\ttext");
    _putenv("DRENLIB_CATALOG=");
}

TEST(Drenlib, DeviceNamesAreNoModulesAndANullBufferIsLeftAlone) {
    _putenv("DRENLIB_CATALOG=");
    catalog_dword version = 0;
    CatalogStartup(&version);
    for (const char* device : {"NUL", "con", "COM1", "aux", "nul.txt"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CatalogSelectModule(device), 0) << device;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("the name of a device, not of a module"), std::string::npos) << err;
    }
    EXPECT_EQ(CatalogSelectModule("DSMSG"), 1);
    EXPECT_EQ(CatalogGetText(1601, nullptr), 0);
}

} // namespace
