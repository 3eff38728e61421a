// Every errno value a user can cause on the POSIX paths (the profile operations, the catalog)
// reaches a message as words, the same words Windows gives where it has the same reason.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "errno_error.h"
#include "lasterror_text.h"

namespace {

TEST(ErrnoWords, EachReasonAUserCanCauseInWords) {
    struct Case {
        int error;
        const char* words;
    };
    const Case cases[] = {
        {ENOENT, "file not found"},
        {ENOTDIR, "path not found"},
        {EACCES, "access denied"},
        {EPERM, "access denied"},
        {EROFS, "read-only file system"},
        {ENOSPC, "not enough space on the disk"},
        {EDQUOT, "disk quota exceeded"},
        {EFBIG, "file too large (over the file system's limit or the process's, ulimit -f)"},
        {EISDIR, "is a directory"},
        {ELOOP, "too many levels of symbolic links"},
        {ENAMETOOLONG, "name too long"},
        {EMFILE, "too many open files (the process's limit, ulimit -n, is too low)"},
        {ENFILE, "too many open files in the system"},
        {EIO, "input/output error (the disk or the file system reported a fault)"},
        {ETXTBSY, "file in use by another process"},
        {EBUSY, "file in use by another process"},
        {EWOULDBLOCK, "file in use by another process"},
        {EXDEV, "on another file system, where the new file cannot be moved"},
        {ENXIO, "no such device"},
        {ENODEV, "no such device"},
        {EOPNOTSUPP, "not supported"},
        {ENOMEM, "not enough memory"},
        // No last-error value of its own: the C library's words, in lower case.
        {ESTALE, "stale file handle"},
        {ENOLCK, "no locks available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(errno_text(c.error), c.words);
        EXPECT_EQ(last_error_text(last_error_from_errno(c.error)), c.words);
    }
}

TEST(ErrnoWords, NoErrnoValueEndsAsANumber) {
    // Every value the C library knows, whether listed above or not.
    for (int error = 1; error < 200; ++error) {
        const std::string library = std::strerror(error);
        if (library.starts_with("Unknown error")) {
            continue;
        }
        SCOPED_TRACE(library);
        const std::string words = errno_text(error);
        EXPECT_FALSE(words.empty());
        EXPECT_FALSE(words.starts_with("error ")) << words;
        EXPECT_EQ(words.find("nknown error"), std::string::npos) << words;
    }
}

} // namespace
