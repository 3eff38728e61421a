// ini::File: reading a file from disk, noticing changes, and the locked atomic save.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sk/base/error.h"
#include "sk/base/replace_file.h"
#include "sk/ini/file.h"
#include "sk/test/inode_flags.h"
#include "sk/test/scratch.h"
#include "sk/test/skipped_cases.h"
#include "sk/test/spawn.h"

namespace {

using ini::Edit;
using ini::File;

std::string value(const File& file, const char* section, const char* key) {
    const auto found = file.document().get(section, key);
    return found ? std::string(*found) : "<absent>";
}

// Every extended attribute of a file (ACLs included) and its value.
std::map<std::string, std::string> attributes(const std::string& path) {
    std::map<std::string, std::string> out;
    std::string names(::llistxattr(path.c_str(), nullptr, 0), '\0');
    names.resize(static_cast<std::size_t>(::llistxattr(path.c_str(), names.data(), names.size())));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        std::string value(
            static_cast<std::size_t>(::lgetxattr(path.c_str(), name.c_str(), nullptr, 0)), '\0');
        value.resize(static_cast<std::size_t>(
            ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size())));
        out[name] = value;
    }
    return out;
}

bool set_attribute(const std::string& path, const std::string& name, const std::string& value) {
    return ::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

bool run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The replace makes a new file: it must carry the old one's extended attributes and ACL, and
// nothing the old one did not have (such as an ACL inherited from the directory's default).
TEST(FileSave, KeepsExtendedAttributesAndTheAcl) {
    struct Case {
        const char* what;
        std::function<bool(const scratch::Dir&, const std::string&)> prepare;
    };
    const std::vector<Case> cases = {
        {"user attributes, one of them binary and one empty",
         [](const scratch::Dir&, const std::string& file) {
             return set_attribute(file, "user.origin", "update 2.1") &&
                    set_attribute(file, "user.blob", std::string("\0\xff\n", 3)) &&
                    set_attribute(file, "user.empty", "");
         }},
        {"an ACL grant to another user",
         [](const scratch::Dir&, const std::string& file) {
             return run("setfacl -m u:nobody:rw,g:nogroup:r '" + file + "'");
         }},
        {"a default ACL the file does not have",
         [](const scratch::Dir& dir, const std::string&) {
             return run("setfacl -d -m u:nobody:rwx '" + dir / "sub" + "'");
         }},
        {"no attributes at all", [](const scratch::Dir&, const std::string&) { return true; }},
    };
    table::SkippedCases skipped;
    for (const Case& c : cases) {
        scratch::Dir dir;
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        const std::string path = dir / "sub/a.ini";
        scratch::write(path, "[s]\nk=1\n");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        if (!c.prepare(dir, path)) {
            skipped.add(c.what,
                        "the scratch directory's file system (or this machine) cannot hold it");
            continue;
        }
        const auto before = attributes(path);
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        File file(path);
        ASSERT_EQ(file.refresh(), std::error_code());
        file.set("s", "k", "2");
        ASSERT_EQ(file.save(), std::error_code()) << c.what;
        EXPECT_EQ(scratch::read(path), "[s]\nk=2\n") << c.what;
        EXPECT_EQ(attributes(path), before) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode, old.st_mode) << c.what; // an ACL's mask shows in the group bits
    }
    if (skipped.report(cases.size())) {
        GTEST_SKIP() << "no case of this table can be set up here";
    }
}

// What a save killed after its temporary file got a name leaves: a file under the kit's own
// partial name, marked with its own device and inode.
std::string leftover_name(const std::string& name, const std::string& tail = "0a1b2c3d4e5f") {
    return "." + name.substr(0, NAME_MAX - 1 - 18 - 12) + ".setupkit-partial-" + tail;
}
bool mark(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           set_attribute(path, "user.setupkit.partial",
                         std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
}

// The clean-up under the lock removes only what it can prove a killed save of this file made:
// files of a user's or another tool's that look alike stay, whatever their names.
TEST(FileSave, CleanUpRemovesOnlyWhatItCanProveItMade) {
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "d").c_str(), 0755), 0);
    const std::string path = dir / "d/a.ini";
    scratch::write(path, "[s]\nk=1\n");
    const std::string marked = "d/" + leftover_name("a.ini");
    scratch::write(dir / marked, "[half");
    if (!mark(dir / marked)) {
        GTEST_SKIP() << "the scratch directory's file system holds no user attributes";
    }
    struct Kept {
        const char* what;
        std::string name; // in d/
        std::function<bool(const std::string&)> make;
    };
    const auto plain = [](const std::string& p) {
        scratch::write(p, "x");
        return true;
    };
    const auto marked_file = [](const std::string& p) {
        scratch::write(p, "x");
        return mark(p);
    };
    const std::vector<Kept> kept = {
        {"a user's backup", ".a.ini.backup", plain},
        {"a user's dated copy", ".a.ini.202612", plain},
        {"another tool's temporary file", ".a.ini.AbC123", plain},
        {"our name without the mark", leftover_name("a.ini", "aaaaaaaaaaaa"), plain},
        {"a copy of a marked file (another inode)", leftover_name("a.ini", "bbbbbbbbbbbb"),
         [&](const std::string& p) {
             scratch::write(p, "x");
             struct stat st {};
             ::stat((dir / marked).c_str(), &st);
             return set_attribute(p, "user.setupkit.partial",
                                  std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
         }},
        {"a marked file of another user", leftover_name("a.ini", "cccccccccccc"),
         [&](const std::string& p) {
             return ::geteuid() == 0 && marked_file(p) && ::chown(p.c_str(), 65534, 65534) == 0;
         }},
        {"a marked file of another file's save", leftover_name("b.ini"), marked_file},
        {"a directory", leftover_name("a.ini", "dddddddddddd"),
         [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
        {"a link", leftover_name("a.ini", "eeeeeeeeeeee"),
         [](const std::string& p) { return ::symlink("a.ini", p.c_str()) == 0; }},
        {"a marked file this process has open (a file it was given)",
         leftover_name("a.ini", "ffffffffffff"), marked_file},
    };
    std::vector<std::string> expected = {"d", "d/a.ini"};
    table::SkippedCases skipped;
    for (const Kept& k : kept) {
        if (k.make(dir / "d/" + k.name)) {
            expected.push_back("d/" + k.name);
        } else {
            skipped.add(k.what, "not set up here (needs root and a file system with it)");
        }
    }
    std::sort(expected.begin(), expected.end());
    File given(dir / "d/" + kept.back().name);
    ASSERT_EQ(given.refresh(), std::error_code());
    File file(path);
    ASSERT_EQ(file.refresh(), std::error_code());
    file.set("s", "k", "2");
    ASSERT_EQ(file.save(), std::error_code());
    EXPECT_EQ(dir.names(), expected);
    EXPECT_EQ(scratch::read(path), "[s]\nk=2\n");
    EXPECT_EQ(attributes(path).count("user.setupkit.partial"), 0U) << "the new file kept the mark";
    if (skipped.report(kept.size())) {
        GTEST_SKIP() << "no case of this table can be set up here";
    }
}

// Leftovers are found wherever they stand in a directory too large to be listed at one go.
TEST(FileSave, CleanUpSeesTheWholeOfALargeDirectory) {
    scratch::Dir dir;
    const std::string path = dir / "a.ini";
    scratch::write(path, "[s]\nk=1\n");
    for (int i = 0; i < 4000; ++i) {
        scratch::write(dir / ("other-file-of-the-directory-" + std::to_string(i)), "");
    }
    for (const char* tail : {"aaaaaaaaaaaa", "bbbbbbbbbbbb", "cccccccccccc", "dddddddddddd",
                             "eeeeeeeeeeee", "ffffffffffff", "gggggggggggg", "hhhhhhhhhhhh"}) {
        const std::string leftover = dir / leftover_name("a.ini", tail);
        scratch::write(leftover, "[half");
        if (!mark(leftover)) {
            GTEST_SKIP() << "the scratch directory's file system holds no user attributes";
        }
    }
    File file(path);
    ASSERT_EQ(file.refresh(), std::error_code());
    file.set("s", "k", "2");
    ASSERT_EQ(file.save(), std::error_code());
    const std::vector<std::string> names = dir.names();
    EXPECT_EQ(names.size(), 4001U);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.rfind(".a.ini", 0) == 0; }),
              0);
}

TEST(FileSave, KeepsModeAndOwnerAndLeavesNoTemporaryFile) {
    // Setuid and setgid bits too: a change of owner clears them, so they must be set after it.
    for (const mode_t mode : {0640, 06750}) {
        scratch::Dir dir;
        const std::string path = dir / "a.ini";
        scratch::write(path, "; comment\n[s]\nk=1\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        }
        File file(path);
        ASSERT_EQ(file.refresh(), std::error_code());
        EXPECT_EQ(file.set("s", "k", "2"), Edit::changed);
        EXPECT_TRUE(file.pending());
        EXPECT_EQ(scratch::read(path), "; comment\n[s]\nk=1\n") << "written before the save";
        ASSERT_EQ(file.save(), std::error_code());
        EXPECT_FALSE(file.pending());
        EXPECT_EQ(scratch::read(path), "; comment\n[s]\nk=2\n");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        if (root) {
            EXPECT_EQ(st.st_uid, 4321U);
            EXPECT_EQ(st.st_gid, 4322U);
        }
        EXPECT_EQ(dir.names(), std::vector<std::string>{"a.ini"});
    }
}

// A user who may write a group-writable file of someone else's cannot give the new file its
// owner (only root gives files away): the save is refused rather than taking the file over,
// which could take its owner's access away.
TEST(FileSave, AnotherUsersSaveIsRefusedRatherThanTakingTheFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to set up a file of another user";
    }
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "shared").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 0777), 0);
    const std::string path = dir / "shared/a.ini";
    scratch::write(path, "[s]\nk=1\n");
    const gid_t group = 4322;
    ASSERT_EQ(::chown(path.c_str(), 4321, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    const int code = spawn::in_child([&] {
        const gid_t nobody = 65534;
        if (::setgroups(1, &group) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            return 100;
        }
        File file(path);
        file.refresh();
        file.set("s", "k", "2");
        return file.save() == sk::replace_error::not_owner && file.pending() ? 0 : 1;
    });
    ASSERT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321U);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0660U);
    EXPECT_EQ(scratch::read(path), "[s]\nk=1\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"shared", "shared/a.ini"}));
}

// The temporary file's name is made from the file's: a name near the longest a directory can
// hold must still leave room for it, and what a killed save of it left is still found.
TEST(FileSave, SavesAFileWithTheLongestName) {
    scratch::Dir dir;
    const std::string path = dir / std::string(NAME_MAX, 'n');
    scratch::write(path, "[s]\nk=1\n");
    // What a killed save of it left, under the same shortened name.
    const std::string leftover = dir / leftover_name(std::string(NAME_MAX, 'n'));
    scratch::write(leftover, "[s");
    if (!mark(leftover)) {
        GTEST_SKIP() << "the scratch directory's file system holds no user attributes";
    }
    File file(path);
    ASSERT_EQ(file.refresh(), std::error_code());
    file.set("s", "k", "2");
    EXPECT_EQ(file.save(), std::error_code());
    EXPECT_EQ(scratch::read(path), "[s]\nk=2\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{std::string(NAME_MAX, 'n')});
}

TEST(FileSave, CreatesANewFileWithTheUmaskMode) {
    scratch::Dir dir;
    const std::string path = dir / "new.ini";
    const mode_t old = ::umask(027);
    File file(path);
    EXPECT_EQ(file.refresh(), sk::from_errno(ENOENT));
    file.set("s", "k", "v");
    const std::error_code saved = file.save();
    ::umask(old);
    ASSERT_EQ(saved, std::error_code());
    EXPECT_EQ(scratch::read(path), "[s]\nk=v\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// A new file is made the way the kernel makes any: mode 0666 through the directory's default ACL
// (or the umask), so it grants what a file another program creates there grants.
TEST(FileSave, ANewFileGetsWhatTheDirectorysDefaultAclGives) {
    scratch::Dir dir;
    if (!run("setfacl -d -m u:nobody:rwx,g::rw,o::r '" + dir.path() + "'")) {
        GTEST_SKIP() << "the scratch directory's file system holds no ACLs";
    }
    const int fd = ::open((dir / "made-by-open").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    File file(dir / "new.ini");
    file.refresh();
    file.set("s", "k", "v");
    ASSERT_EQ(file.save(), std::error_code());
    EXPECT_EQ(attributes(dir / "new.ini"), attributes(dir / "made-by-open"));
    struct stat made {};
    struct stat saved {};
    ASSERT_EQ(::stat((dir / "made-by-open").c_str(), &made), 0);
    ASSERT_EQ(::stat((dir / "new.ini").c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode, made.st_mode) << std::oct << saved.st_mode; // the mask: rw-
}

// The inode flags a file's owner may set stay with the file through a save, as its other
// attributes do.
TEST(FileSave, KeepsTheInodeFlagsItsOwnerSet) {
    struct Case {
        const char* letter;
        int flag;
    };
    const std::vector<Case> cases = {
        {"d", FS_NODUMP_FL}, {"A", FS_NOATIME_FL}, {"s", FS_SECRM_FL}, {"u", FS_UNRM_FL},
        {"S", FS_SYNC_FL},   {"c", FS_COMPR_FL},   {"C", FS_NOCOW_FL}, {"m", FS_NOCOMP_FL},
    };
    const auto flags_of = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = -1;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            flags = -1;
        }
        ::close(fd);
        return flags;
    };
    table::SkippedCases skipped;
    for (const Case& c : cases) {
        scratch::Dir dir;
        const std::string path = dir / "a.ini";
        scratch::write(path, "[s]\nk=1\n");
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= c.flag, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) &&
                         (flags_of(path) & c.flag) != 0;
        ::close(fd);
        if (!set) {
            skipped.add(std::string("chattr +") + c.letter,
                        "the scratch directory's file system does not keep it");
            continue;
        }
        File file(path);
        ASSERT_EQ(file.refresh(), std::error_code());
        file.set("s", "k", "2");
        ASSERT_EQ(file.save(), std::error_code()) << c.letter;
        EXPECT_EQ(scratch::read(path), "[s]\nk=2\n") << c.letter;
        EXPECT_NE(flags_of(path) & c.flag, 0) << "chattr +" << c.letter << " lost";
    }
    if (skipped.report(cases.size())) {
        GTEST_SKIP() << "the scratch directory's file system keeps none of these flags";
    }
}

// The kernel refuses to follow a link another user planted in a sticky world-writable directory
// (fs.protected_symlinks); a save must not follow it either, to an existing file or to a new one.
TEST(FileSave, FollowsLinksOnlyWhereTheKernelWould) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to plant a link as another user";
    }
    if (scratch::read("/proc/sys/fs/protected_symlinks") != "1\n") {
        GTEST_SKIP() << "fs.protected_symlinks is off here: the kernel follows such links itself";
    }
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 01777), 0);
    ASSERT_EQ(::chmod((dir / "tmp").c_str(), 01777), 0);
    const std::string victim = dir / "victim.ini";
    scratch::write(victim, "[s]\nk=1\n");
    const int planted = spawn::in_child([&] {
        return spawn::drop_root() && ::symlink(victim.c_str(), (dir / "tmp/x.ini").c_str()) == 0 &&
                       ::symlink((dir / "made.ini").c_str(), (dir / "tmp/new.ini").c_str()) == 0
                   ? 0
                   : 1;
    });
    ASSERT_EQ(planted, 0);
    for (const char* name : {"tmp/x.ini", "tmp/new.ini"}) {
        File file(dir / name);
        file.refresh();
        file.set("s", "k", "2");
        EXPECT_EQ(file.save(), sk::from_errno(EACCES)) << name;
    }
    EXPECT_EQ(scratch::read(victim), "[s]\nk=1\n");
    EXPECT_FALSE(scratch::exists(dir / "made.ini"));
}

TEST(FileSave, UpdatesTheFileALinkPointsTo) {
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    scratch::write(dir / "real/target.ini", "[s]\nk=1\n");
    ASSERT_EQ(::symlink("real/target.ini", (dir / "link.ini").c_str()), 0);
    ASSERT_EQ(::symlink("real/none.ini", (dir / "dangling.ini").c_str()), 0);

    File linked(dir / "link.ini");
    ASSERT_EQ(linked.refresh(), std::error_code());
    EXPECT_EQ(value(linked, "s", "k"), "1");
    linked.set("s", "k", "2");
    ASSERT_EQ(linked.save(), std::error_code());
    EXPECT_EQ(scratch::read(dir / "real/target.ini"), "[s]\nk=2\n");

    File dangling(dir / "dangling.ini");
    EXPECT_EQ(dangling.refresh(), sk::from_errno(ENOENT));
    dangling.set("s", "k", "3");
    ASSERT_EQ(dangling.save(), std::error_code());
    EXPECT_EQ(scratch::read(dir / "real/none.ini"), "[s]\nk=3\n");

    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat((dir / "dangling.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Each failure leaves the file as it was, no temporary file behind, and the edit pending.
TEST(FileSave, FailureLeavesTheOriginalUntouched) {
    struct Failure {
        const char* what;
        std::string name; // in the scratch directory
        // In the test process; false when this machine cannot set the case up.
        std::function<bool(const scratch::Dir&)> prepare;
        std::function<bool()> in_child; // before the save, in the child
        std::error_code expected;
    };
    const std::string original = "[s]\nk=1\n";
    const std::vector<Failure> cases = {
        {"past the file-size limit", "a.ini", nullptr,
         [] {
             const rlimit limit{16, 16};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         sk::from_errno(EFBIG)},
        {"directory not writable", "ro/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "ro").c_str(), 0755);
             scratch::write(d / "ro/a.ini", "[s]\nk=1\n");
             ::chmod((d / "ro/a.ini").c_str(), 0666);
             return ::chmod((d / "ro").c_str(), 0555) == 0;
         },
         spawn::drop_root, sk::from_errno(EACCES)},
        // Written and renamed, but then the directory cannot be opened to sync it: that must be
        // found out before the file is replaced.
        {"directory not readable", "wx/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "wx").c_str(), 0755);
             scratch::write(d / "wx/a.ini", "[s]\nk=1\n");
             ::chmod((d / "wx/a.ini").c_str(), 0666);
             return ::chmod((d / "wx").c_str(), 0333) == 0;
         },
         spawn::drop_root, sk::from_errno(EACCES)},
        // A temporary file could be made there but neither renamed nor removed again.
        {"append-only directory", "ap/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "ap").c_str(), 0755);
             scratch::write(d / "ap/a.ini", "[s]\nk=1\n");
             return scratch::set_inode_flags(d / "ap", FS_APPEND_FL, true);
         },
         nullptr, sk::from_errno(EPERM)},
        // An attribute of the file that the saving user may not give the new one: keeping it is
        // worth more than the save. (security.capability is root's to set; it needs a valid
        // value: version 2, CAP_NET_RAW permitted.)
        {"an attribute the user may not copy", "cap/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "cap").c_str(), 0777);
             ::chmod((d / "cap").c_str(), 0777);
             scratch::write(d / "cap/a.ini", "[s]\nk=1\n");
             const std::string capability("\0\0\0\x02\0\x20\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
             return ::geteuid() == 0 && ::chown((d / "cap/a.ini").c_str(), 65534, 65534) == 0 &&
                    set_attribute(d / "cap/a.ini", "security.capability", capability);
         },
         spawn::drop_root, sk::from_errno(EPERM)},
        {"a directory in the file's place", "sub",
         [](const scratch::Dir& d) { return ::mkdir((d / "sub").c_str(), 0755) == 0; }, nullptr,
         sk::from_errno(EISDIR)},
        {"missing directory", "missing/a.ini", nullptr, nullptr, sk::from_errno(ENOENT)},
    };
    table::SkippedCases skipped;
    for (const Failure& c : cases) {
        scratch::Dir dir;
        const std::string path = dir / c.name;
        if (c.prepare) {
            if (!c.prepare(dir)) {
                skipped.add(c.what, "needs root and a file system with it");
                continue;
            }
        } else if (c.name == "a.ini") {
            scratch::write(path, original);
        }
        const std::vector<std::string> before = dir.names();
        const int code = spawn::in_child([&] {
            if (c.in_child && !c.in_child()) {
                return 100;
            }
            File file(path);
            file.refresh();
            file.set("s", "k", std::string(100, 'x'));
            const std::error_code error = file.save();
            return error == c.expected && file.pending() ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << c.what;
        EXPECT_EQ(dir.names(), before) << c.what;
        if (scratch::exists(path) && c.expected != sk::from_errno(EISDIR)) {
            EXPECT_EQ(scratch::read(path), original) << c.what;
        }
    }
    if (skipped.report(cases.size())) {
        GTEST_SKIP() << "no case of this table can be set up here";
    }
}

TEST(FileSave, MergesWithWhatAnotherWriterSavedMeanwhile) {
    scratch::Dir dir;
    const std::string path = dir / "shared.ini";
    scratch::write(path, "[a]\nk=0\n[b]\nk=0\n");
    File first(path);
    File second(path);
    ASSERT_EQ(first.refresh(), std::error_code());
    ASSERT_EQ(second.refresh(), std::error_code());
    first.set("a", "k", "1");
    first.set("a", "new", "1");
    second.set("b", "k", "2");
    second.remove("a", "new"); // absent when this writer looked: no change of its own
    ASSERT_EQ(first.save(), std::error_code());
    ASSERT_EQ(second.save(), std::error_code());
    EXPECT_EQ(scratch::read(path), "[a]\nk=1\nnew=1\n[b]\nk=2\n")
        << "the second save re-read the file and applied its edits again";
    EXPECT_EQ(value(second, "a", "k"), "1") << "the saving writer reads what it saved";
}

// Another process that takes the lock on path and holds it for ms milliseconds; returns once
// the lock is taken, with the holder's process id.
pid_t hold_lock(const std::string& path, int ms) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t pid = spawn::start([&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool locked = ::flock(fd, LOCK_EX) == 0;
        if (::write(ready[1], "x", locked ? 1 : 0) < 0) {
            return 1;
        }
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        return 0;
    });
    ::close(ready[1]);
    char c = 0;
    const bool locked = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return locked ? pid : -1;
}

// A lock another process holds is waited for, with word of it after about a second (half the
// limit when that is shorter), and for a bounded time (SETUPKIT_LOCK_WAIT_MS shortens the 60 s
// for tests): then the save gives up (EBUSY) and leaves the file as it was. A lock released
// meanwhile lets the save go ahead.
TEST(FileSave, WaitsForALockABoundedTimeAndSaysSo) {
    struct Case {
        const char* what;
        const char* limit_ms;
        int held_ms;
        std::error_code expected;
    };
    const std::vector<Case> cases = {
        {"held past the limit", "600", 3000, sk::from_errno(EBUSY)},
        {"released after the notice", "4000", 1400, {}},
    };
    for (const Case& c : cases) {
        scratch::Dir dir;
        const std::string path = dir / "a.ini";
        scratch::write(path, "[s]\nk=1\n");
        const pid_t holder = hold_lock(path, c.held_ms);
        ASSERT_GT(holder, 0);
        ::setenv("SETUPKIT_LOCK_WAIT_MS", c.limit_ms, 1);
        File file(path);
        file.refresh();
        file.set("s", "k", "2");
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.save(), c.expected) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        ::unsetenv("SETUPKIT_LOCK_WAIT_MS");
        EXPECT_NE(said.find(": " + path + ": waiting for another process that is writing it\n"),
                  std::string::npos)
            << c.what << ": " << said;
        EXPECT_EQ(scratch::read(path), !c.expected ? "[s]\nk=2\n" : "[s]\nk=1\n") << c.what;
        ::kill(holder, SIGKILL);
        spawn::finish(holder);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"a.ini"}) << c.what;
    }
}

TEST(FileSave, EditsThatChangeNothingWriteNothing) {
    scratch::Dir dir;
    File missing(dir / "missing.ini");
    EXPECT_EQ(missing.refresh(), sk::from_errno(ENOENT));
    EXPECT_EQ(missing.remove("s", "k"), Edit::unchanged);
    EXPECT_EQ(missing.save(), std::error_code());
    EXPECT_FALSE(scratch::exists(dir / "missing.ini"));

    const std::string path = dir / "same.ini";
    scratch::write(path, "[s]\nk=v\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    File same(path);
    ASSERT_EQ(same.refresh(), std::error_code());
    EXPECT_EQ(same.set("s", "k", "v"), Edit::unchanged);
    EXPECT_EQ(same.save(), std::error_code());
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
}

// A file too large for the engine is refused from its size, before any of it is read: under a
// memory limit far below its size, reading it whole would fail another way (or end the process).
// The profile layer saves what is pending from an exit handler, registered before any error
// code is made: the codes' categories must still answer then, after the static objects made
// later are gone. Each category is first used in the child, after its handler is registered
// (each test runs in a process of its own, so no earlier test has used one).
std::error_code (*g_make)() = nullptr;
std::error_code g_at_exit;
std::string g_at_exit_message;

TEST(ErrorCodes, StillAnswerInAnExitHandler) {
    using Make = std::error_code (*)();
    const Make makes[] = {
        [] { return std::error_code(sk::race_error::file_changed); },
        [] { return std::error_code(sk::replace_error::not_durable); },
        [] { return std::error_code(ini::file_error::not_regular_file); },
    };
    for (const Make make : makes) {
        g_make = make;
        const int status = spawn::in_child(
            [] {
                std::atexit([] {
                    const bool same = g_at_exit.message() == g_at_exit_message &&
                                      g_at_exit != std::errc::no_such_file_or_directory;
                    ::_exit(same ? 0 : 1);
                });
                g_at_exit = g_make();
                g_at_exit_message = g_at_exit.message();
                return 0;
            },
            true);
        EXPECT_EQ(status, 0) << g_make().category().name();
    }
}

TEST(FileRefresh, RefusesAFileOf4GiBBeforeReadingIt) {
    scratch::Dir dir;
    const std::string path = dir / "huge.ini";
    scratch::write(path, "[s]\nk=1\n");
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 32), 0); // sparse: no disk space taken
    const int code = spawn::in_child([&] {
        const rlimit limit{off_t{1} << 30, off_t{1} << 30};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            return 100;
        }
        File file(path);
        int failures = file.refresh() != sk::from_errno(EFBIG);
        file.set("s", "k", "2");
        failures += file.save() != sk::from_errno(EFBIG);
        return failures;
    });
    EXPECT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t{1} << 32);
}

TEST(FileRefresh, ReadsChangesOnDiskAndKeepsPendingEdits) {
    scratch::Dir dir;
    const std::string path = dir / "a.ini";
    scratch::write(path, "[s]\nk=1\n");
    File file(path);
    ASSERT_EQ(file.refresh(), std::error_code());
    file.set("mine", "k", "m");

    scratch::write(path, "[s]\nk=22\n");
    EXPECT_EQ(file.refresh(), std::error_code());
    EXPECT_EQ(value(file, "s", "k"), "22");
    EXPECT_EQ(value(file, "mine", "k"), "m");

    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(file.refresh(), sk::from_errno(ENOENT));
    EXPECT_EQ(value(file, "s", "k"), "<absent>");
    EXPECT_EQ(value(file, "mine", "k"), "m");

    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(file.refresh(), sk::from_errno(EISDIR));
}

// An edit's texts may be views of the document it edits (a name it lists, a value read from it)
// that the edit itself frees: they are kept as given, and applied again as given when the file
// changed on disk.
TEST(FileRefresh, EditsGivenTextsOfTheDocumentItselfApplyAgainAsGiven) {
    scratch::Dir dir;
    const std::string path = dir / "a.ini";
    scratch::write(path, "[s]\nthe first key=1\nj=2\n");
    File file(path);
    ASSERT_EQ(file.refresh(), std::error_code());
    // Long enough that each rewritten line has memory of its own, which a rewrite frees.
    ASSERT_EQ(file.set("s", "the first key", "a first value"), Edit::changed);
    ASSERT_EQ(file.set("s", file.document().keys("s")[0], "a second value"), Edit::changed);
    ASSERT_EQ(file.set("s", "j", *file.document().get("s", "the first key")), Edit::changed);
    ASSERT_EQ(file.set("s", "the first key", file.document().keys("s")[0]), Edit::changed);
    const std::string edited = "[s]\nthe first key=the first key\nj=a second value\n";
    EXPECT_EQ(file.document().serialize(), edited);

    scratch::write(path, "[s]\nthe first key=1\nj=2\n[t]\n");
    ASSERT_EQ(file.refresh(), std::error_code());
    EXPECT_EQ(file.document().serialize(), edited + "[t]\n");
}

} // namespace
