// The catalog library when memory runs out: every allocation from the n-th on fails, for each
// n until a run needs no more. Nothing may escape the C interface (an exception there ends the
// process), each failure is one line "...: not enough memory", and the library works again once
// memory is back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "catalog.h"
#include "sk/test/scratch.h"

namespace {
long g_allocations_left = -1; // -1: no limit
bool g_refused = false;       // an allocation was refused
} // namespace

void* operator new(std::size_t size) {
    if (g_allocations_left == 0) {
        g_refused = true;
        throw std::bad_alloc();
    }
    if (g_allocations_left > 0) {
        --g_allocations_left;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(CatalogMemory, RunningOutEndsInAMessageNeverAnException) {
    const scratch::Dir dir;
    dir.write("TEST.cat", "1601 Title\n1602 One\n1603 Two\n");
    dir.write("de/TEST.cat", "1601 Titel\n1602 Eins\n");
    setenv("DRENLIB_CATALOG", dir.path().c_str(), 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");

    bool completed = false;
    for (long n = 0; n < 10000 && !completed; ++n) {
        char title[CATALOG_TEXT_MAX] = "untouched";
        char two[CATALOG_TEXT_MAX] = "untouched";
        ::testing::internal::CaptureStderr();
        g_refused = false;
        g_allocations_left = n;
        const int started = CatalogStartup(nullptr);
        const int selected = CatalogSelectModule("TEST");
        const int got_title = CatalogGetText(1601, title);
        const int got_two = CatalogGetText(1603, two);
        completed = !g_refused;
        g_allocations_left = -1;
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(started, 1) << n;
        if (completed) {
            EXPECT_EQ(selected, 1);
            EXPECT_STREQ(title, "Titel");
            EXPECT_STREQ(two, "Two");
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(": not enough memory\n"), std::string::npos) << n << ": " << err;
            // A text is the right one, or a placeholder, or empty: never a stale or foreign one.
            for (const std::string text : {title, two}) {
                EXPECT_TRUE(text == "Titel" || text == "Two" || text.empty() ||
                            text.rfind("[missing text TEST ", 0) == 0)
                    << n << ": " << text;
            }
            EXPECT_TRUE(got_title == 0 || std::string(title) == "Titel") << n;
            EXPECT_TRUE(got_two == 0 || std::string(two) == "Two") << n;
        }
    }
    EXPECT_TRUE(completed);

    char title[CATALOG_TEXT_MAX];
    EXPECT_EQ(CatalogSelectModule("TEST"), 1);
    EXPECT_EQ(CatalogGetText(1601, title), 1);
    EXPECT_STREQ(title, "Titel");
}

} // namespace
