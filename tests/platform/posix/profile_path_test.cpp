// How the profile operations turn file names into paths: drive letters under the drives root,
// names matched ignoring case, and resolution through symbolic links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "profile_path.h"
#include "sk/base/error.h"
#include "sk/test/scratch.h"

namespace {

TEST(ProfilePath, MapsDriveNamesUnderTheDrivesRoot) {
    scratch::Dir dir;
    std::filesystem::create_directories(dir / "drives/c/Windows");
    // Both spellings exist, and uppercase letters sort before lowercase in byte order, so
    // TULEX.INI is what every other spelling reaches.
    scratch::write(dir / "drives/c/Windows/TULEX.INI", "");
    scratch::write(dir / "drives/c/Windows/tulex.INI", ""); // the first match in byte order wins
    // The last argument 1 overwrites any value already set, so the drives root is this scratch
    // directory until the unsetenv below.
    ASSERT_EQ(::setenv("SETUPKIT_DRIVES", (dir / "drives").c_str(), 1), 0);
    const std::string c = dir / "drives/c";
    struct Case {
        const char* name;
        std::string path;
    };
    // A missing last component keeps its own spelling (new.ini). Doubled separators and "." drop
    // out. ".." stops at the drive, so c:\..\..\x.ini lands at c/x.ini. A drive with no directory
    // still maps, lowercased, to d. "1:" and a bare "c" are not drive names and come back
    // unchanged.
    const std::vector<Case> cases = {
        {"c:\\windows\\tulex.ini", c + "/Windows/TULEX.INI"},
        {"C:/WINDOWS/Tulex.Ini", c + "/Windows/TULEX.INI"},
        {"c:\\Windows\\tulex.INI", c + "/Windows/tulex.INI"}, // an exact name is itself
        {"c:\\windows\\new.ini", c + "/Windows/new.ini"},
        {"c:windows\\\\.\\tulex.ini", c + "/Windows/TULEX.INI"},
        {"c:\\none\\..\\windows", c + "/Windows"},
        {"c:\\..\\..\\x.ini", c + "/x.ini"},
        {"D:\\x.ini", dir / "drives/d/x.ini"},
        {"plain/a.ini", "plain/a.ini"},
        {"1:\\x.ini", "1:\\x.ini"},
        {"c", "c"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(profile::posix_path(k.name), k.path) << k.name;
    }
    ::unsetenv("SETUPKIT_DRIVES");
    // With the variable unset, the root falls back to /var/lib/setupkit/drives. Only that prefix
    // is checked: rfind from position 0 returns 0 just when the string starts with it.
    const std::string fallback = profile::posix_path("c:\\x.ini");
    EXPECT_EQ(fallback.rfind("/var/lib/setupkit/drives/", 0), 0U) << fallback;
}

// resolve follows every link, "." and ".." to a canonical path. It succeeds even when only the
// last component is missing (none.ini, or the target of a dangling link), and otherwise returns
// the errno-based error.
TEST(ProfilePath, ResolvesThroughLinks) {
    scratch::Dir dir;
    // The scratch directory may itself sit behind a link, so expected paths start from its
    // canonical form. realpath with a null buffer allocates, hence the free.
    char* real = ::realpath(dir.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string root = real;
    std::free(real);
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    scratch::write(dir / "real/a.ini", "");
    ASSERT_EQ(::symlink("real/a.ini", (dir / "link.ini").c_str()), 0);
    ASSERT_EQ(::symlink("link.ini", (dir / "chain.ini").c_str()), 0);
    ASSERT_EQ(::symlink("real/new.ini", (dir / "dangling.ini").c_str()), 0);
    ASSERT_EQ(::symlink("loop.ini", (dir / "loop.ini").c_str()), 0);
    // Targets longer than a first guess at their length: read whole, never cut.
    std::string long_way;
    for (int i = 0; i < 300; ++i) {
        long_way += "./";
    }
    // Each of the 300 "./" is a no-op, so these 600-byte targets still end at real/a.ini and at
    // the missing real/b.ini.
    ASSERT_EQ(::symlink((long_way + "real/a.ini").c_str(), (dir / "long.ini").c_str()), 0);
    ASSERT_EQ(::symlink((long_way + "real/b.ini").c_str(), (dir / "long-new.ini").c_str()), 0);
    struct Case {
        std::string name;
        int error;
        std::string path; // when resolved
    };
    const std::vector<Case> cases = {
        {dir / "real/a.ini", 0, root + "/real/a.ini"},
        {dir / "real/../real/./a.ini", 0, root + "/real/a.ini"},
        {dir / "link.ini", 0, root + "/real/a.ini"},
        {dir / "chain.ini", 0, root + "/real/a.ini"},
        {dir / "real/none.ini", 0, root + "/real/none.ini"},
        {dir / "dangling.ini", 0, root + "/real/new.ini"},
        {dir / "long.ini", 0, root + "/real/a.ini"},
        {dir / "long-new.ini", 0, root + "/real/b.ini"},
        {dir / "missing/a.ini", ENOENT, ""},
        {dir / "real/a.ini/x.ini", ENOTDIR, ""},
        {dir / "loop.ini", ELOOP, ""},
        {dir / "loop.ini/x.ini", ELOOP, ""},
        {dir / std::string(NAME_MAX + 1, 'n'), ENAMETOOLONG, ""},
        {dir / "real/..", 0, root},
    };
    for (const Case& k : cases) {
        std::string out;
        EXPECT_EQ(profile::resolve(k.name, out), sk::from_errno(k.error)) << k.name;
        // out is compared only on success; from_errno(0) is the success value.
        if (k.error == 0) {
            EXPECT_EQ(out, k.path) << k.name;
        }
    }
}

} // namespace
