// ini::File: reading a file from disk, noticing changes, and the locked atomic save.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <functional>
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

// The temporary file's name is made from the file's: a name near the longest a directory can
// hold must still leave room for it.
TEST(FileSave, SavesAFileWithTheLongestName) {
    scratch::Dir dir;
    const std::string path = dir / std::string(NAME_MAX, 'n');
    scratch::write(path, "[s]\nk=1\n");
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
        std::string name;                                 // in the scratch directory
        std::function<void(const scratch::Dir&)> prepare; // in the test process
        std::function<bool()> in_child;                   // before the save, in the child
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
             ::chmod((d / "ro").c_str(), 0555);
         },
         scratch::drop_root, EACCES},
        // Written and renamed, but then the directory cannot be opened to sync it: that must be
        // found out before the file is replaced.
        {"directory not readable", "wx/a.ini",
         [](const scratch::Dir& d) {
             ::mkdir((d / "wx").c_str(), 0755);
             scratch::write(d / "wx/a.ini", "[s]\nk=1\n");
             ::chmod((d / "wx/a.ini").c_str(), 0666);
             ::chmod((d / "wx").c_str(), 0333);
         },
         scratch::drop_root, EACCES},
        {"a directory in the file's place", "sub",
         [](const scratch::Dir& d) { ::mkdir((d / "sub").c_str(), 0755); }, nullptr, EISDIR},
        {"missing directory", "missing/a.ini", nullptr, nullptr, ENOENT},
    };
    for (const Failure& c : cases) {
        scratch::Dir dir;
        const std::string path = dir / c.name;
        if (c.prepare) {
            c.prepare(dir);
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
