// The profile operations under their Windows names: the caller's area and its truncation, last
// errors, file names (drive letters, one file under several names), writes that wait for the
// flush, and several processes writing one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lasterror_text.h"
#include "profile_discard.h"
#include "sk/ini/document.h"
#include "sk/test/scratch.h"
#include "sk/test/spawn.h"
#include "winapi.h"

namespace {

using namespace std::string_literals;

// Fill byte for areas, so any byte a read did not write still shows as '#'.
constexpr char kUntouched = '#';

// What a read left in an area of size bytes that started out all '#'.
struct Area {
    DWORD result;
    std::string bytes;
};

// Reads into a string of size plus four '#' bytes, so a write past the declared size shows up in
// the four guard bytes. Size 5 gives 9 bytes, of which only the first 5 may change.
Area read_area(LPCSTR section, LPCSTR key, LPCSTR def, DWORD size, const std::string& file) {
    std::string area(size + 4, kUntouched);
    const DWORD result =
        GetPrivateProfileStringA(section, key, def, area.data(), size, file.c_str());
    return {result, area.substr(0, size + 4)};
}

// The default "<absent>" tells a missing key apart from an empty value. The 256-byte area becomes
// a string up to its first NUL.
std::string value(LPCSTR section, LPCSTR key, const std::string& file) {
    char area[256];
    GetPrivateProfileStringA(section, key, "<absent>", area, sizeof area, file.c_str());
    return area;
}

// The file holds sections alpha and be, and key hello, whose quotes drop on reading. The full list
// "alpha\0be\0\0" is 10 bytes and reports 9. An area of exactly 10 already counts as cut and
// reports size minus two (8), as does 9 with "be" cut to "b". A cut value reports size minus one:
// 5 bytes give "hell" and 4.
TEST(ProfileRead, FillsTheAreaAndCutsWhatDoesNotFit) {
    scratch::Dir dir;
    const std::string file = dir / "a.ini";
    scratch::write(file, "[alpha]\nhello=\"hello\"\n[be]\n");
    struct Case {
        const char* what;
        LPCSTR section, key, def;
        DWORD size;
        DWORD result;
        std::string bytes; // the whole area and four bytes past it
    };
    const std::vector<Case> cases = {
        {"list fits", nullptr, nullptr, "", 11, 9, "alpha\0be\0\0#####"s},
        {"list fills the area exactly", nullptr, nullptr, "", 10, 8, "alpha\0be\0\0####"s},
        {"list one short: last name cut", nullptr, nullptr, "", 9, 7, "alpha\0b\0\0####"s},
        {"list cut inside the first name", nullptr, nullptr, "", 5, 3, "alp\0\0####"s},
        {"list in two bytes", nullptr, nullptr, "", 2, 0, "\0\0####"s},
        {"list in one byte", nullptr, nullptr, "", 1, 0, "\0####"s},
        {"list in no byte", nullptr, nullptr, "", 0, 0, "####"},
        {"key list", "alpha", nullptr, "", 8, 6, "hello\0\0#####"s},
        {"empty key list", "be", nullptr, "", 4, 0, "\0#######"s},
        {"value fits", "alpha", "hello", "", 6, 5, "hello\0####"s},
        {"value cut", "alpha", "hello", "", 5, 4, "hell\0####"s},
        {"value in one byte", "alpha", "hello", "", 1, 0, "\0####"s},
        {"value in no byte", "alpha", "hello", "", 0, 0, "####"},
        {"default for a missing key", "alpha", "none", "dflt", 8, 4, "dflt\0#######"s},
        {"default cut", "alpha", "none", "dflt", 3, 2, "df\0####"s},
        {"null default reads empty", "alpha", "none", nullptr, 3, 0, "\0######"s},
    };
    for (const Case& c : cases) {
        const Area area = read_area(c.section, c.key, c.def, c.size, file);
        EXPECT_EQ(area.result, c.result) << c.what;
        EXPECT_EQ(area.bytes, c.bytes) << c.what;
        // Reads of an existing, readable file leave the last error at success, even when the
        // result was cut.
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << c.what;
    }
}

// Quotes drop before parsing: 0x1f reads as hex 31, and -2 comes back as the unsigned 4294967294
// (2^32 - 2). A blank value gives the default like a missing key, while a non-numeric word gives
// 0.
TEST(ProfileRead, ReadsNumbers) {
    scratch::Dir dir;
    const std::string file = dir / "n.ini";
    scratch::write(file, "[n]\nquoted=\"7\"\nhex=0x1f\nneg=-2\nblank=  \nword=abc\n");
    const std::vector<std::pair<const char*, UINT>> cases = {
        {"quoted", 7}, {"hex", 31}, {"neg", 4294967294U},
        {"blank", 99}, {"word", 0}, {"absent", 99},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(GetPrivateProfileIntA("n", key, 99, file.c_str()), expected) << key;
    }
    // A missing section also gives the default, here -5 converted to UINT.
    EXPECT_EQ(GetPrivateProfileIntA("none", "quoted", -5, file.c_str()), static_cast<UINT>(-5));
}

// A read on a file that cannot be read gives the default (or an empty list) and tells why.
TEST(ProfileRead, SetsTheLastError) {
    scratch::Dir dir;
    scratch::write(dir / "ok.ini", "[s]\nk=v\n");
    // Mode 0200 lets the owner write but not read. The case that uses it drops root, whose access
    // ignores these bits.
    scratch::write(dir / "secret.ini", "[s]\nk=v\n");
    ::chmod((dir / "secret.ini").c_str(), 0200);
    ::mkdir((dir / "folder.ini").c_str(), 0755);
    ::mkfifo((dir / "fifo.ini").c_str(), 0644);
    ASSERT_EQ(::symlink("loop.ini", (dir / "loop.ini").c_str()), 0);
    struct Case {
        const char* what;
        std::string file;
        DWORD error;
        // Set where the check depends on permission bits, so the child first gives up root.
        bool unprivileged = false;
    };
    // Only a name that does not exist is missing: whatever exists but cannot be read says why.
    const std::vector<Case> cases = {
        {"readable", dir / "ok.ini", ERROR_SUCCESS},
        {"missing file", dir / "none.ini", ERROR_FILE_NOT_FOUND},
        {"missing directory", dir / "none/a.ini", ERROR_PATH_NOT_FOUND},
        {"a file where a directory should be", dir / "ok.ini/a.ini", ERROR_PATH_NOT_FOUND},
        {"a directory", dir / "folder.ini", ERROR_DIRECTORY_NOT_SUPPORTED},
        {"a FIFO", dir / "fifo.ini", ERROR_BAD_FILE_TYPE},
        {"a device", "/dev/null", ERROR_BAD_FILE_TYPE},
        {"a symbolic link loop", dir / "loop.ini", ERROR_CANT_RESOLVE_FILENAME},
        {"a loop on the way", dir / "loop.ini/a.ini", ERROR_CANT_RESOLVE_FILENAME},
        {"a name too long", dir / std::string(NAME_MAX + 1, 'n'), ERROR_FILENAME_EXCED_RANGE},
        {"no read permission", dir / "secret.ini", ERROR_ACCESS_DENIED, true},
        {"empty name", "", ERROR_INVALID_PARAMETER},
    };
    // Each case runs in a child, so dropping root stays out of this process. The child's return
    // value counts its failed checks.
    for (const Case& c : cases) {
        const int code = spawn::in_child([&] {
            if (c.unprivileged && !spawn::drop_root()) {
                return 100;
            }
            int failures = 0;
            const bool readable = c.error == ERROR_SUCCESS;
            // Each of the three reads must give its fallback and leave the same error. That means
            // "v" or the default; the list "s" (result 2) or an empty list; and 0 for the
            // non-numeric "v" or the default 99.
            failures += value("s", "k", c.file) != (readable ? "v" : "<absent>");
            failures += GetLastError() != c.error;
            const Area list = read_area(nullptr, nullptr, "", 8, c.file);
            failures += readable ? list.result != 2 : (list.result != 0 || list.bytes[0] != '\0');
            failures += GetLastError() != c.error;
            failures += GetPrivateProfileIntA("s", "k", 99, c.file.c_str()) != (readable ? 0 : 99);
            failures += GetLastError() != c.error;
            return failures;
        });
        EXPECT_EQ(code, 0) << c.what << " (failed checks, or 100: could not drop root)";
    }
    // A null file name still copies the default, reporting 1 for "d", yet sets
    // ERROR_INVALID_PARAMETER. The integer read gives its default the same way.
    char area[8] = "#######";
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "d", area, sizeof area, nullptr), 1U);
    EXPECT_STREQ(area, "d");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetPrivateProfileIntA("s", "k", 3, nullptr), 3U);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A write with a bad argument fails with ERROR_INVALID_PARAMETER before its file is looked at. A
// good write to an unusable target fails with a reason particular to that target.
TEST(ProfileWrite, RefusesAndFailsWithAReason) {
    scratch::Dir dir;
    const std::string ok = dir / "ok.ini";
    scratch::write(ok, "[s]\nk=v\n");
    ::mkdir((dir / "folder.ini").c_str(), 0755);
    ::mkfifo((dir / "fifo.ini").c_str(), 0644);
    ASSERT_EQ(::symlink("loop.ini", (dir / "loop.ini").c_str()), 0);
    struct Case {
        const char* what;
        LPCSTR section, key, value;
        std::string file;
        DWORD error;
    };
    const std::vector<Case> cases = {
        {"no section", nullptr, "k", "v", ok, ERROR_INVALID_PARAMETER},
        {"section with ]", "a]", "k", "v", ok, ERROR_INVALID_PARAMETER},
        {"key with =", "s", "a=b", "v", ok, ERROR_INVALID_PARAMETER},
        {"key starting with ;", "s", ";k", "v", ok, ERROR_INVALID_PARAMETER},
        {"value with a line break", "s", "k", "a\nb", ok, ERROR_INVALID_PARAMETER},
        {"removing a section named by nothing", "", nullptr, nullptr, ok, ERROR_INVALID_PARAMETER},
        // Refused before any other failure the file would meet.
        {"value with a line break, in a missing directory", "s", "k", "a\nb", dir / "none/a.ini",
         ERROR_INVALID_PARAMETER},
        {"section with ], for a directory", "a]", "k", "v", dir / "folder.ini",
         ERROR_INVALID_PARAMETER},
        {"removing a section named by nothing, in a missing directory", "", nullptr, nullptr,
         dir / "none/a.ini", ERROR_INVALID_PARAMETER},
        {"key with =, where the kernel makes the files", "s", "a=b", "v", "/proc/self/none.ini",
         ERROR_INVALID_PARAMETER},
        {"empty file name", "s", "k", "v", "", ERROR_INVALID_PARAMETER},
        {"missing directory", "s", "k", "v", dir / "none/a.ini", kErrorNoSuchDirectory},
        {"a directory", "s", "k", "v", dir / "folder.ini", ERROR_DIRECTORY_NOT_SUPPORTED},
        {"a FIFO", "s", "k", "v", dir / "fifo.ini", ERROR_BAD_FILE_TYPE},
        {"a device", "s", "k", "v", "/dev/null", ERROR_BAD_FILE_TYPE},
        {"a device that is always full", "s", "k", "v", "/dev/full", ERROR_BAD_FILE_TYPE},
        {"a symbolic link loop", "s", "k", "v", dir / "loop.ini", ERROR_CANT_RESOLVE_FILENAME},
        {"a name too long", "s", "k", "v", dir / std::string(NAME_MAX + 1, 'n'),
         ERROR_FILENAME_EXCED_RANGE},
    };
    // Every case must fail at the call itself, not later at a flush.
    for (const Case& c : cases) {
        EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, c.file.c_str()), FALSE)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // A null file name is refused, for a removal and for a flush alike.
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", nullptr, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // All three names null with a file flushes its pending edits. With none pending it succeeds
    // and the file keeps its bytes.
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, ok.c_str()), TRUE);
    EXPECT_EQ(scratch::read(ok), "[s]\nk=v\n") << "a refused write changed the file";

    // Removing what is not there succeeds and makes no file.
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", nullptr, (dir / "none.ini").c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("s", nullptr, nullptr, (dir / "none.ini").c_str()), TRUE);
    // A missing directory is no failure for a removal, unlike the write case above that gives
    // kErrorNoSuchDirectory.
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", nullptr, (dir / "none/a.ini").c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, (dir / "none.ini").c_str()),
              TRUE);
    EXPECT_FALSE(scratch::exists(dir / "none.ini"));
}

// Runs unprivileged in a child, since root would pass every permission check.
TEST(ProfileWrite, FailsOnFilesItCannotReadOrReplace) {
    scratch::Dir dir;
    scratch::write(dir / "secret.ini", "[s]\nk=v\n");
    ::chmod((dir / "secret.ini").c_str(), 0200);
    ::mkdir((dir / "ro").c_str(), 0755);
    scratch::write(dir / "ro/a.ini", "[s]\nk=v\n");
    ::chmod((dir / "ro/a.ini").c_str(), 0666);
    ::chmod((dir / "ro").c_str(), 0555);
    // Writable but not readable: the flush could not sync it.
    ::mkdir((dir / "wx").c_str(), 0755);
    scratch::write(dir / "wx/a.ini", "[s]\nk=v\n");
    ::chmod((dir / "wx/a.ini").c_str(), 0666);
    ::chmod((dir / "wx").c_str(), 0333);
    const int code = spawn::in_child([&] {
        if (!spawn::drop_root()) {
            return 100;
        }
        int failures = 0;
        // Unreadable: the read's reason; the others: the directory the new file goes in.
        failures +=
            WritePrivateProfileStringA("s", "k", "new", (dir / "secret.ini").c_str()) != FALSE;
        failures += GetLastError() != ERROR_ACCESS_DENIED;
        // The files are mode 0666, so only their directories' modes, 0555 and 0333, make these
        // writes fail. A new file in ro fails the same way.
        for (const std::string& file : {dir / "ro/a.ini", dir / "ro/new.ini", dir / "wx/a.ini"}) {
            failures += WritePrivateProfileStringA("s", "k", "new", file.c_str()) != FALSE;
            failures += GetLastError() != kErrorDirectoryNotWritable;
        }
        // Writing what is already there needs no access.
        failures += WritePrivateProfileStringA("s", "k", "v", (dir / "ro/a.ini").c_str()) != TRUE;
        return failures;
    });
    EXPECT_EQ(code, 0);
}

// A write stays pending in this process until a flush. No file appears, yet reads here see the
// value and report success.
TEST(ProfileWrite, WaitsForTheFlush) {
    scratch::Dir dir;
    const std::string file = dir / "a.ini";
    ASSERT_EQ(WritePrivateProfileStringA("s", "k", "v", file.c_str()), TRUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(scratch::exists(file));
    EXPECT_EQ(value("s", "k", file), "v");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a file made by this process reads as there";
    // The flush creates the file holding the pending section.
    ASSERT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()), TRUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(scratch::read(file), "[s]\nk=v\n");

    ASSERT_EQ(WritePrivateProfileStringA("t", "k", "w", file.c_str()), TRUE);
    // Section names match ignoring case. Removing "S" drops [s] from this process's view while the
    // disk keeps it, until the flush rewrites the file with [t] alone.
    ASSERT_EQ(WritePrivateProfileStringA("S", nullptr, nullptr, file.c_str()), TRUE);
    EXPECT_EQ(value("s", "k", file), "<absent>");
    EXPECT_EQ(scratch::read(file), "[s]\nk=v\n");
    ASSERT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()), TRUE);
    EXPECT_EQ(scratch::read(file), "[t]\nk=w\n");
}

// In a child limited to 16-byte files, the pending value makes the file 21 bytes. The write
// succeeds, but the flush fails with the file-too-large text.
TEST(ProfileWrite, FlushFailureIsReportedAndLeavesTheFile) {
    scratch::Dir dir;
    const std::string file = dir / "a.ini";
    scratch::write(file, "[s]\nk=1\n");
    const int code = spawn::in_child([&] {
        const rlimit limit{16, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 100;
        }
        int failures = 0;
        failures += WritePrivateProfileStringA("s", "k", "a longer value", file.c_str()) != TRUE;
        failures += WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()) != FALSE;
        failures += last_error_text(GetLastError()) !=
                    "file too large (over the file system's limit or the process's, ulimit -f)";
        // Still pending: with the limit lifted, the next flush puts it on disk.
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &none);
        // The edit survived the failed flush, so once the limit is lifted the retry writes it.
        failures += WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()) != TRUE;
        return failures;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scratch::read(file), "[s]\nk=a longer value\n");
    // The failed flush left no other file beside a.ini.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.ini"});
}

// The flush and the discard reach the pending edits through the name they were made under,
// also when that name no longer resolves (its directory went away meanwhile).
TEST(ProfileWrite, FlushAndDiscardFindEditsWhoseDirectoryWentAway) {
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "gone").c_str(), 0755), 0);
    const std::string file = dir / "gone/a.ini";
    // The true argument is the one stderr_of_child passes for a child that leaves through exit(),
    // where pending edits would be flushed.
    const int code = spawn::in_child(
        [&] {
            int failures = 0;
            failures += WritePrivateProfileStringA("s", "k", "v", file.c_str()) != TRUE;
            failures += ::rmdir((dir / "gone").c_str()) != 0;
            failures +=
                WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()) != FALSE;
            // With the directory removed, the flush cannot resolve the name and fails with
            // ERROR_PATH_NOT_FOUND.
            failures += GetLastError() != ERROR_PATH_NOT_FOUND;
            // Dropped, the edits are not tried again at exit even when the directory is back.
            failures += discard_profile_changes(file.c_str()) != TRUE;
            failures += ::mkdir((dir / "gone").c_str(), 0755) != 0;
            return failures;
        },
        true);
    EXPECT_EQ(code, 0);
    // The directory is back when the child exits, yet no file appears, so the discarded edits were
    // never flushed.
    EXPECT_FALSE(scratch::exists(file));
}

// Reads stderr of a child that runs body and leaves through exit().
std::string stderr_of_child(const std::function<int()>& body, int& code) {
    // capture hands back both the child's return code and what it wrote to stderr.
    const spawn::Outcome outcome = spawn::capture(body, true);
    code = outcome.code;
    return outcome.err;
}

// Discarding under another spelling of the name, dir/./a.ini, still drops both pending edits. The
// exit flush then has nothing to write and prints nothing.
TEST(ProfileWrite, DiscardedEditsNeverReachTheFile) {
    scratch::Dir dir;
    const std::string file = dir / "a.ini";
    scratch::write(file, "[s]\nk=1\n");
    int code = -1;
    // The child leaves through exit(), where pending edits would be flushed.
    const std::string errors = stderr_of_child(
        [&] {
            int failures = 0;
            failures += WritePrivateProfileStringA("s", "k", "2", file.c_str()) != TRUE;
            failures += WritePrivateProfileStringA("new", "k", "v", file.c_str()) != TRUE;
            failures += discard_profile_changes((dir / "./a.ini").c_str()) != TRUE;
            failures += value("s", "k", file) != "1"; // reads see the disk again
            failures += value("new", "k", file) != "<absent>";
            failures += WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()) != TRUE;
            return failures;
        },
        code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(scratch::read(file), "[s]\nk=1\n");
    // An empty name is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(discard_profile_changes(""), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Edits the caller never flushed are saved when the child exits. A save that fails there is
// reported on stderr, while the exit code stays the body's return.
TEST(ProfileWrite, PendingEditsAreFlushedAtExit) {
    scratch::Dir dir;
    const std::string good = dir / "good.ini";
    const std::string big = dir / "big.ini";
    scratch::write(big, "[s]\nk=1\n");
    int code = -1;
    std::string errors = stderr_of_child(
        [&] { return WritePrivateProfileStringA("s", "k", "v", good.c_str()) ? 0 : 1; }, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(scratch::read(good), "[s]\nk=v\n");

    errors = stderr_of_child(
        [&] {
            // Both limits are 16 bytes and the new content needs 21, so the save at exit fails and
            // big.ini keeps its 8 bytes.
            const rlimit limit{16, 16};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return WritePrivateProfileStringA("s", "k", "a longer value", big.c_str()) ? 0 : 1;
        },
        code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(errors.find("cannot save " + big + ": file too large"), std::string::npos) << errors;
    EXPECT_EQ(scratch::read(big), "[s]\nk=1\n");
}

// Five spellings of one file (relative, with "." and "..", absolute, and through a link) share one
// set of pending edits.
TEST(ProfileNames, OneFileUnderEveryNameOfIt) {
    scratch::Dir dir;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    scratch::write(dir / "sub/a.ini", "[s]\nk=0\n");
    ASSERT_EQ(::symlink("sub/a.ini", (dir / "link.ini").c_str()), 0);
    const std::string cwd = std::filesystem::current_path();
    // Relative names resolve against the current directory, which is restored before the disk
    // check.
    std::filesystem::current_path(dir.path());
    const std::vector<std::string> names = {"sub/a.ini", "./sub/a.ini", "sub/../sub/a.ini",
                                            dir / "sub/a.ini", "link.ini"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(WritePrivateProfileStringA("s", ("k" + std::to_string(i)).c_str(), "v",
                                             names[i].c_str()),
                  TRUE)
            << names[i];
    }
    // Every name reads every pending edit, and one flush writes them all.
    for (const std::string& name : names) {
        // k4, written last and through the link, is visible under every spelling.
        EXPECT_EQ(value("s", ("k" + std::to_string(names.size() - 1)).c_str(), name), "v") << name;
    }
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "./sub/a.ini"), TRUE);
    std::filesystem::current_path(cwd);
    // New keys follow the existing k=0 in the order they were written.
    EXPECT_EQ(scratch::read(dir / "sub/a.ini"), "[s]\nk=0\nk0=v\nk1=v\nk2=v\nk3=v\nk4=v\n");
}

// A result of 1 means the name reached the file; 99 is the default, given on a miss.
TEST(ProfileNames, MapsDriveLettersUnderTheDrivesRoot) {
    scratch::Dir dir;
    ASSERT_EQ(::setenv("SETUPKIT_DRIVES", (dir / "drives").c_str(), 1), 0);
    std::filesystem::create_directories(dir / "drives/c/Windows");
    // tuw exists but holds no tulex.ini, so names reaching it read the default.
    std::filesystem::create_directories(dir / "drives/c/tuw");
    scratch::write(dir / "drives/c/Windows/TULEX.INI", "[INSTALL]\nSuccess=1\n");
    // Files that ".." must not reach: beside the drives root and beside the drive.
    scratch::write(dir / "outside.ini", "[INSTALL]\nSuccess=1\n");
    scratch::write(dir / "drives/beside.ini", "[INSTALL]\nSuccess=1\n");
    struct Case {
        const char* name;
        UINT expected;
    };
    // c:windows without a backslash still starts at the drive root. ".." clamps at c, so
    // c:\..\..\outside.ini looks for c/outside.ini and misses outside.ini and drives/beside.ini
    // alike.
    const std::vector<Case> cases = {
        {"c:\\windows\\tulex.ini", 1},
        {"C:\\WINDOWS\\Tulex.Ini", 1},
        {"c:/windows/tulex.ini", 1},
        {"c:\\\\windows\\.\\tulex.ini", 1},
        {"c:windows\\tulex.ini", 1},
        {"c:\\tuw\\tulex.ini", 99},
        {"d:\\windows\\tulex.ini", 99},
        // ".." goes up one directory, never above the drive, and needs no directory to exist.
        {"c:\\tuw\\..\\windows\\tulex.ini", 1},
        {"c:\\nosuch\\..\\windows\\tulex.ini", 1},
        {"c:\\..\\windows\\tulex.ini", 1},
        {"c:\\..\\..\\outside.ini", 99},
        {"c:\\windows\\..\\..\\..\\outside.ini", 99},
        {"c:..\\beside.ini", 99},
        {"c:\\..\\beside.ini", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPrivateProfileIntA("INSTALL", "Success", 99, c.name), c.expected) << c.name;
    }
    // A drive with no directory under the root reads as a missing path, not a missing file.
    EXPECT_EQ(GetPrivateProfileIntA("INSTALL", "Success", 99, "d:\\x.ini"), 99U);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A new file goes into the directory that exists, whatever the case it was named in.
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", "C:\\WINDOWS\\new.ini"), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "C:\\WINDOWS\\new.ini"), TRUE);
    // Nor does a write leave the drive.
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", "c:\\..\\..\\escaped.ini"), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "c:\\..\\..\\escaped.ini"),
              TRUE);
    ::unsetenv("SETUPKIT_DRIVES");
    // The variable was cleared after the last drive-letter call; these checks go by real paths.
    EXPECT_EQ(scratch::read(dir / "drives/c/Windows/new.ini"), "[s]\nk=v\n");
    // The escaping name landed inside the drive, not beside the scratch root.
    EXPECT_EQ(scratch::read(dir / "drives/c/escaped.ini"), "[s]\nk=v\n");
    EXPECT_FALSE(scratch::exists(dir / "escaped.ini"));
}

// Gives path the access and modification times of like: a replacement that only its inode (or
// link count) tells apart.
void copy_times(const std::string& like, const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(like.c_str(), &st), 0);
    // Flags 0 follow links, and both times are copied to the nanosecond, so size and times no
    // longer tell the two files apart.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Every way another process can change the file between two calls is seen by the next call,
// also a replacement of the same size and times.
TEST(ProfileRead, SeesChangesMadeByOthers) {
    struct Case {
        const char* what;
        std::function<void(const scratch::Dir&, const std::string&)> change;
        const char* expected;
    };
    // The last two replacements keep the 8-byte size of "[s]\nk=1\n" and copy its times. The third
    // also keeps the old file alive under old.ini, so its inode stays in use.
    const std::vector<Case> cases = {
        {"rewritten in place", [](auto&, auto& file) { scratch::write(file, "[s]\nk=22\n"); },
         "22"},
        {"another file renamed over it",
         [](auto& dir, auto& file) {
             scratch::write(dir / "new.ini", "[s]\nk=2\n");
             copy_times(file, dir / "new.ini");
             ASSERT_EQ(::rename((dir / "new.ini").c_str(), file.c_str()), 0);
         },
         "2"},
        {"another file renamed over it, the old one kept under a second name",
         [](auto& dir, auto& file) {
             ASSERT_EQ(::link(file.c_str(), (dir / "old.ini").c_str()), 0);
             scratch::write(dir / "new.ini", "[s]\nk=3\n");
             copy_times(file, dir / "new.ini");
             ASSERT_EQ(::rename((dir / "new.ini").c_str(), file.c_str()), 0);
         },
         "3"},
        {"removed", [](auto&, auto& file) { ASSERT_EQ(::unlink(file.c_str()), 0); }, "<absent>"},
    };
    for (const Case& c : cases) {
        // Each case runs twice in a fresh directory: once by the file's own name, once through a
        // symlink to it, reading before and after the change.
        for (const bool by_link : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (by_link ? ", read through a link" : ""));
            scratch::Dir dir;
            const std::string file = dir / "a.ini";
            scratch::write(file, "[s]\nk=1\n");
            const std::string name = by_link ? dir / "link.ini" : file;
            if (by_link) {
                ASSERT_EQ(::symlink("a.ini", name.c_str()), 0);
            }
            EXPECT_EQ(value("s", "k", name), "1");
            c.change(dir, file);
            EXPECT_EQ(value("s", "k", name), c.expected);
            // Only the removal, whose expected text starts with '<', should read as a missing
            // file.
            EXPECT_EQ(GetLastError(), c.expected[0] == '<' ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
        }
    }
    // A link pointed at another file of the same size and times.
    scratch::Dir dir;
    scratch::write(dir / "a.ini", "[s]\nk=1\n");
    scratch::write(dir / "b.ini", "[s]\nk=2\n");
    copy_times(dir / "a.ini", dir / "b.ini");
    // The link is swapped by renaming a new link over it. Its target is the only difference, so
    // what the first read learned must not be reused.
    ASSERT_EQ(::symlink("a.ini", (dir / "link.ini").c_str()), 0);
    EXPECT_EQ(value("s", "k", dir / "link.ini"), "1");
    ASSERT_EQ(::symlink("b.ini", (dir / "next.ini").c_str()), 0);
    ASSERT_EQ(::rename((dir / "next.ini").c_str(), (dir / "link.ini").c_str()), 0);
    EXPECT_EQ(value("s", "k", dir / "link.ini"), "2");
}

// A change is seen by the next call whichever process or thread makes it and whichever reads
// next: what one process or thread knows of a file proves nothing to a child of fork or another
// thread, which share the files in memory.
TEST(ProfileRead, SeesChangesFromEveryProcessAndThread) {
    const auto change = [](const std::string& file) { scratch::write(file, "[s]\nk=2\n"); };
    const auto sees = [](const std::string& file) { return value("s", "k", file) == "2"; };
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> change_and_read;
    };
    const std::vector<Case> cases = {
        {"changed by another process",
         [&](auto& file) {
             // Each case has already read "1" in this process, so the forked child starts out
             // knowing that. The comma operator returns 0 after the change.
             return spawn::in_child([&] { return change(file), 0; }) == 0 && sees(file);
         }},
        {"changed and read in a child process",
         [&](auto& file) {
             return spawn::in_child([&] { return change(file), sees(file) ? 0 : 1; }) == 0;
         }},
        {"changed and read in another thread",
         [&](auto& file) {
             bool seen = false;
             // The thread shares this process's memory, including what the earlier read learned.
             std::thread([&] { change(file), seen = sees(file); }).join();
             return seen;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Dir dir;
        const std::string file = dir / "a.ini";
        scratch::write(file, "[s]\nk=1\n");
        EXPECT_EQ(value("s", "k", file), "1");
        EXPECT_TRUE(c.change_and_read(file));
    }
}

// Processes writing their own sections of one file at once, flushing as they go: nothing lost.
TEST(ProfileWrite, ConcurrentWritersLoseNothing) {
    scratch::Dir dir;
    const std::string file = dir / "shared.ini";
    scratch::write(file, "; shared\n");
    // Each writer flushes after every fifth key (k4, k9, ... k24). That makes five flushes per
    // writer racing the others, with all 25 keys flushed inside the loop.
    constexpr int kWriters = 6;
    constexpr int kKeys = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        children.push_back(spawn::start([&] {
            const std::string section = "writer" + std::to_string(w);
            int failures = 0;
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "k" + std::to_string(k);
                failures +=
                    !WritePrivateProfileStringA(section.c_str(), key.c_str(), "v", file.c_str());
                if (k % 5 == 4) {
                    failures +=
                        !WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
                }
            }
            return failures;
        }));
    }
    for (const pid_t pid : children) {
        // finish gives back each writer's count of failed calls, which must be 0.
        EXPECT_EQ(spawn::finish(pid), 0);
    }
    const ini::Document merged(scratch::read(file));
    // Expects exactly one section per writer, each with all 25 keys, and the leading comment still
    // first.
    EXPECT_EQ(merged.sections().size(), static_cast<std::size_t>(kWriters));
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(merged.keys("writer" + std::to_string(w)).size(), static_cast<std::size_t>(kKeys))
            << w;
    }
    EXPECT_EQ(scratch::read(file).rfind("; shared\n", 0), 0U);
}

} // namespace
