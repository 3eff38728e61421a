// The small helpers shared across the tree, on the cases where they could go wrong: bytes
// above 0x7F under case folding, several spellings of one name, short writes and long links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sk/base/ascii.h"
#include "sk/base/dir_lookup.h"
#include "sk/base/error.h"
#include "sk/base/read_link.h"
#include "sk/base/write_all.h"
#include "sk/test/scratch.h"

namespace {

TEST(Ascii, FoldsAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Tulex.INI", "tulex.ini", true},
        {"", "", true},
        {"a", "ab", false},
        {"[", "{", false},               // 0x5B and 0x7B differ by the case bit but are no letters
        {"@", "`", false},               // so do 0x40 and 0x60
        {"\xC4", "\xE4", false},         // Latin-1 A/a umlaut: not ASCII, never folded
        {"\xC3\x84", "\xC3\xA4", false}, // the same in UTF-8
        {"Z\xFF", "z\xFF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(sk::ascii::equal_ignoring_case(c.a, c.b), c.equal);
        EXPECT_EQ(sk::ascii::equal_ignoring_case(c.b, c.a), c.equal);
    }
}

TEST(DirLookup, ListsEverySpellingInByteOrder) {
    const scratch::Dir dir;
    for (const char* name : {"foo.CAT", "Foo.cat", "FOO.cat", "bar.cat", "f\xC3\xB3o.cat"}) {
        std::ofstream(dir / name) << "x";
    }
    ::mkdir((dir / "Sub").c_str(), 0755);
    struct Case {
        const char* name;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"foo.cat", {"FOO.cat", "Foo.cat", "foo.CAT"}},
        {"BAR.CAT", {"bar.cat"}},
        {"sub", {"Sub"}},       // a directory is a name like any other
        {"F\xC3\x93O.cat", {}}, // non-ASCII letters keep their case
        {"missing.cat", {}},
        {"foo", {}}, // whole names only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found{"stale"};
        EXPECT_EQ(sk::names_ignoring_case(dir.path(), c.name, found), std::error_code());
        EXPECT_EQ(found, c.found);
    }
}

TEST(DirLookup, SaysWhyTheDirectoryCannotBeRead) {
    const scratch::Dir dir;
    std::ofstream(dir / "file") << "x";
    std::vector<std::string> found{"stale"};
    EXPECT_EQ(sk::names_ignoring_case(dir / "none", "a", found), sk::from_errno(ENOENT));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(sk::names_ignoring_case(dir / "file", "a", found), sk::from_errno(ENOTDIR));
}

TEST(WriteAll, WritesEveryByteThroughShortWrites) {
    // More than a pipe holds: the writer blocks and its writes come back short.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    std::string got;
    std::thread reader([&] {
        char buf[1000]; // odd-sized reads, so the pipe drains in pieces
        ssize_t n = 0;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) {
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    EXPECT_EQ(sk::write_all(fds[1], bytes), std::error_code());
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(got, bytes);
}

TEST(WriteAll, ReturnsTheErrorOfTheFailedWrite) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    EXPECT_EQ(sk::write_all(fds[1], "lost"), sk::from_errno(EPIPE));
    sigaction(SIGPIPE, &old, nullptr);
    close(fds[1]);
    EXPECT_EQ(sk::write_all(fds[1], "closed"), sk::from_errno(EBADF));
    EXPECT_EQ(sk::write_all(fds[1], ""), std::error_code()); // nothing to write: no write at all
}

TEST(ReadLink, ReadsTargetsOfAnyLengthWhole) {
    const scratch::Dir dir;
    // Around the first area (256) and its doublings, up to the longest target Linux keeps.
    for (std::size_t length : {1U, 255U, 256U, 257U, 511U, 512U, 4095U}) {
        SCOPED_TRACE(length);
        std::string target(length, 'x');
        for (std::size_t i = 1; i < length; i += 100) {
            target[i] = '/';
        }
        const std::string link = dir / ("link" + std::to_string(length));
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        std::string got = "stale";
        EXPECT_EQ(sk::read_link(link, got), std::error_code());
        EXPECT_EQ(got, target);
    }
    std::ofstream(dir / "plain") << "x";
    std::string got;
    EXPECT_EQ(sk::read_link(dir / "plain", got), sk::from_errno(EINVAL));
    EXPECT_EQ(sk::read_link(dir / "none", got), sk::from_errno(ENOENT));
}

} // namespace
