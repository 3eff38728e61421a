// ini::File: reading a file from disk, noticing changes, and the locked atomic save.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "inifile/file.h"
#include "scratch.h"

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
    for (const Case& c : cases) {
        scratch::Dir dir;
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        const std::string path = dir / "sub/a.ini";
        scratch::write(path, "[s]\nk=1\n");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        if (!c.prepare(dir, path)) {
            GTEST_SKIP() << c.what << ": the scratch directory's file system (or this machine) "
                         << "cannot hold it";
        }
        const auto before = attributes(path);
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        File file(path);
        ASSERT_EQ(file.refresh(), 0);
        file.set("s", "k", "2");
        ASSERT_EQ(file.save(), 0) << c.what;
        EXPECT_EQ(scratch::read(path), "[s]\nk=2\n") << c.what;
        EXPECT_EQ(attributes(path), before) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode, old.st_mode) << c.what; // an ACL's mask shows in the group bits
    }
}

// A killed save leaves its temporary file; the next save of that file removes such leftovers,
// and nothing else.
TEST(FileSave, RemovesWhatKilledSavesLeft) {
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "d").c_str(), 0755), 0);
    const std::string path = dir / "d/a.ini";
    scratch::write(path, "[s]\nk=1\n");
    const std::vector<std::string> kept = {
        ".a.ini.AbC12",  ".a.ini.AbC1234", ".a.ini.AbC-23", ".a.ini.Dir123",  ".a.ini.Lnk123",
        ".b.ini.XyZ987", "a.ini.XyZ987",   ".a.ini",        ".a.inix.XyZ987",
    };
    for (const std::string& name : kept) {
        if (name == ".a.ini.Dir123") {
            ASSERT_EQ(::mkdir((dir / "d/" + name).c_str(), 0755), 0);
        } else if (name == ".a.ini.Lnk123") {
            ASSERT_EQ(::symlink("a.ini", (dir / "d/" + name).c_str()), 0);
        } else {
            scratch::write(dir / "d/" + name, "x");
        }
    }
    scratch::write(dir / "d/.a.ini.AbC123", "[half");
    scratch::write(dir / "d/.a.ini.zz09ZZ", "");
    File file(path);
    ASSERT_EQ(file.refresh(), 0);
    file.set("s", "k", "2");
    ASSERT_EQ(file.save(), 0);
    std::vector<std::string> expected = {"d"};
    for (const std::string& name : kept) {
        expected.push_back("d/" + name);
    }
    expected.push_back("d/a.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.names(), expected);
    EXPECT_EQ(scratch::read(path), "[s]\nk=2\n");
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
        ASSERT_EQ(file.refresh(), 0);
        EXPECT_EQ(file.set("s", "k", "2"), Edit::changed);
        EXPECT_TRUE(file.pending());
        EXPECT_EQ(scratch::read(path), "; comment\n[s]\nk=1\n") << "written before the save";
        ASSERT_EQ(file.save(), 0);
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

// A user who may write a group-writable file of someone else's becomes its owner (only root
// gives files away), but the group stays when the user belongs to it: its members keep access.
TEST(FileSave, AnotherUsersSaveKeepsTheGroup) {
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
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const int code = scratch::in_child([&] {
        const gid_t nobody = 65534;
        if (::setgroups(1, &group) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            return 100;
        }
        File file(path);
        file.refresh();
        file.set("s", "k", "2");
        return file.save();
    });
    ASSERT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534U);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0664U);
    EXPECT_EQ(scratch::read(path), "[s]\nk=2\n");
}

// The temporary file's name is made from the file's: a name near the longest a directory can
// hold must still leave room for it, and what a killed save of it left is still found.
TEST(FileSave, SavesAFileWithTheLongestName) {
    scratch::Dir dir;
    const std::string path = dir / std::string(NAME_MAX, 'n');
    scratch::write(path, "[s]\nk=1\n");
    // What a killed save of it left, under the same shortened name.
    scratch::write(dir / ("." + std::string(NAME_MAX - 8, 'n') + ".Ab12Cd"), "[s");
    File file(path);
    ASSERT_EQ(file.refresh(), 0);
    file.set("s", "k", "2");
    EXPECT_EQ(file.save(), 0);
    EXPECT_EQ(scratch::read(path), "[s]\nk=2\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{std::string(NAME_MAX, 'n')});
}

TEST(FileSave, CreatesANewFileWithTheUmaskMode) {
    scratch::Dir dir;
    const std::string path = dir / "new.ini";
    const mode_t old = ::umask(027);
    File file(path);
    EXPECT_EQ(file.refresh(), ENOENT);
    file.set("s", "k", "v");
    const int saved = file.save();
    ::umask(old);
    ASSERT_EQ(saved, 0);
    EXPECT_EQ(scratch::read(path), "[s]\nk=v\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
}

TEST(FileSave, UpdatesTheFileALinkPointsTo) {
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    scratch::write(dir / "real/target.ini", "[s]\nk=1\n");
    ASSERT_EQ(::symlink("real/target.ini", (dir / "link.ini").c_str()), 0);
    ASSERT_EQ(::symlink("real/none.ini", (dir / "dangling.ini").c_str()), 0);

    File linked(dir / "link.ini");
    ASSERT_EQ(linked.refresh(), 0);
    EXPECT_EQ(value(linked, "s", "k"), "1");
    linked.set("s", "k", "2");
    ASSERT_EQ(linked.save(), 0);
    EXPECT_EQ(scratch::read(dir / "real/target.ini"), "[s]\nk=2\n");

    File dangling(dir / "dangling.ini");
    EXPECT_EQ(dangling.refresh(), ENOENT);
    dangling.set("s", "k", "3");
    ASSERT_EQ(dangling.save(), 0);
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
        int expected;
    };
    const std::string original = "[s]\nk=1\n";
    const std::vector<Failure> cases = {
        {"past the file-size limit", "a.ini", nullptr,
         [] {
             const rlimit limit{16, 16};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         EFBIG},
        {"directory not writable", "ro/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "ro").c_str(), 0755);
             scratch::write(d / "ro/a.ini", "[s]\nk=1\n");
             ::chmod((d / "ro/a.ini").c_str(), 0666);
             return ::chmod((d / "ro").c_str(), 0555) == 0;
         },
         scratch::drop_root, EACCES},
        // Written and renamed, but then the directory cannot be opened to sync it: that must be
        // found out before the file is replaced.
        {"directory not readable", "wx/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "wx").c_str(), 0755);
             scratch::write(d / "wx/a.ini", "[s]\nk=1\n");
             ::chmod((d / "wx/a.ini").c_str(), 0666);
             return ::chmod((d / "wx").c_str(), 0333) == 0;
         },
         scratch::drop_root, EACCES},
        // A temporary file could be made there but neither renamed nor removed again.
        {"append-only directory", "ap/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "ap").c_str(), 0755);
             scratch::write(d / "ap/a.ini", "[s]\nk=1\n");
             return scratch::set_directory_flags(d / "ap", FS_APPEND_FL, true);
         },
         nullptr, EPERM},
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
         scratch::drop_root, EPERM},
        {"a directory in the file's place", "sub",
         [](const scratch::Dir& d) { return ::mkdir((d / "sub").c_str(), 0755) == 0; }, nullptr,
         EISDIR},
        {"missing directory", "missing/a.ini", nullptr, nullptr, ENOENT},
    };
    for (const Failure& c : cases) {
        scratch::Dir dir;
        const std::string path = dir / c.name;
        if (c.prepare) {
            if (!c.prepare(dir)) {
                std::cout << "skipped \"" << c.what << "\": needs root and a file system with it\n";
                continue;
            }
        } else if (c.name == "a.ini") {
            scratch::write(path, original);
        }
        const std::vector<std::string> before = dir.names();
        const int code = scratch::in_child([&] {
            if (c.in_child && !c.in_child()) {
                return 100;
            }
            File file(path);
            file.refresh();
            file.set("s", "k", std::string(100, 'x'));
            const int error = file.save();
            return error == c.expected && file.pending() ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << c.what;
        EXPECT_EQ(dir.names(), before) << c.what;
        if (scratch::exists(path) && c.expected != EISDIR) {
            EXPECT_EQ(scratch::read(path), original) << c.what;
        }
    }
}

TEST(FileSave, MergesWithWhatAnotherWriterSavedMeanwhile) {
    scratch::Dir dir;
    const std::string path = dir / "shared.ini";
    scratch::write(path, "[a]\nk=0\n[b]\nk=0\n");
    File first(path);
    File second(path);
    ASSERT_EQ(first.refresh(), 0);
    ASSERT_EQ(second.refresh(), 0);
    first.set("a", "k", "1");
    first.set("a", "new", "1");
    second.set("b", "k", "2");
    second.remove("a", "new"); // absent when this writer looked: no change of its own
    ASSERT_EQ(first.save(), 0);
    ASSERT_EQ(second.save(), 0);
    EXPECT_EQ(scratch::read(path), "[a]\nk=1\nnew=1\n[b]\nk=2\n")
        << "the second save re-read the file and applied its edits again";
    EXPECT_EQ(value(second, "a", "k"), "1") << "the saving writer reads what it saved";
}

TEST(FileSave, EditsThatChangeNothingWriteNothing) {
    scratch::Dir dir;
    File missing(dir / "missing.ini");
    EXPECT_EQ(missing.refresh(), ENOENT);
    EXPECT_EQ(missing.remove("s", "k"), Edit::unchanged);
    EXPECT_EQ(missing.save(), 0);
    EXPECT_FALSE(scratch::exists(dir / "missing.ini"));

    const std::string path = dir / "same.ini";
    scratch::write(path, "[s]\nk=v\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    File same(path);
    ASSERT_EQ(same.refresh(), 0);
    EXPECT_EQ(same.set("s", "k", "v"), Edit::unchanged);
    EXPECT_EQ(same.save(), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
}

// A file too large for the engine is refused from its size, before any of it is read: under a
// memory limit far below its size, reading it whole would fail another way (or end the process).
TEST(FileRefresh, RefusesAFileOf4GiBBeforeReadingIt) {
    scratch::Dir dir;
    const std::string path = dir / "huge.ini";
    scratch::write(path, "[s]\nk=1\n");
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 32), 0); // sparse: no disk space taken
    const int code = scratch::in_child([&] {
        const rlimit limit{off_t{1} << 30, off_t{1} << 30};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            return 100;
        }
        File file(path);
        int failures = file.refresh() != EFBIG;
        file.set("s", "k", "2");
        failures += file.save() != EFBIG;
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
    ASSERT_EQ(file.refresh(), 0);
    file.set("mine", "k", "m");

    scratch::write(path, "[s]\nk=22\n");
    EXPECT_EQ(file.refresh(), 0);
    EXPECT_EQ(value(file, "s", "k"), "22");
    EXPECT_EQ(value(file, "mine", "k"), "m");

    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(file.refresh(), ENOENT);
    EXPECT_EQ(value(file, "s", "k"), "<absent>");
    EXPECT_EQ(value(file, "mine", "k"), "m");

    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(file.refresh(), EISDIR);
}

} // namespace
