// The text of the system's message box: the display rule the POSIX frontends apply, on the
// caller's ANSI code page text (the rows both systems share).
#include <windows.h>

#include <gtest/gtest.h>

#include "box_text.h"
#include "sk/base/wide.h"
#include "sk/test/box_text_rows.h"

namespace {

TEST(BoxText, ControlCharactersShowAsOnLinux) {
    // The rows spell their letters in Windows-1252, the test run's code page.
    ASSERT_EQ(GetACP(), 1252U);
    for (const sk::test::BoxTextRow& row : sk::test::kBoxTextRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sk::box_text(row.text), sk::widen(row.shown, sk::Encoding::utf8));
    }
}

} // namespace
