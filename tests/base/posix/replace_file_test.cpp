// The file replacement on its own: what it puts in the file's place is only ever put over the
// file it locked, never over another file that a writer which takes no lock put there meanwhile.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sk/base/error.h"
#include "sk/base/replace_file.h"
#include "sk/test/scratch.h"

namespace {

TEST(FileReplacement, PutsTheNewFileOnlyOverTheFileItLocked) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "another file renamed over the name after the lock" : "no swap");
        scratch::Dir dir;
        const std::string file = dir.write("a.ini", "[s]\nk=old\n");
        {
            sk::FileReplacement replace;
            ASSERT_FALSE(replace.lock(file));
            ASSERT_FALSE(replace.create_temporary(false));
            scratch::write(replace.write_name(), "[s]\nk=new\n");
            if (swapped) {
                const std::string other = dir.write("other.ini", "[s]\nk=theirs\n");
                ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
            }
            const std::error_code error = replace.commit();
            if (swapped) {
                EXPECT_EQ(error, sk::race_error::file_changed);
            } else {
                EXPECT_FALSE(error) << error.message();
            }
        }
        EXPECT_EQ(scratch::read(file), swapped ? "[s]\nk=theirs\n" : "[s]\nk=new\n");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"a.ini"}); // no temporary left
    }
}

} // namespace
