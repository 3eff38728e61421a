// Closed standard descriptors are held on /dev/null, so that nothing opened later takes them.
#include <initializer_list>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sk/base/standard_fds.h"
#include "sk/test/spawn.h"

namespace {

bool is_dev_null(int fd) {
    struct stat st {};
    struct stat null {};
    return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == null.st_rdev;
}

// Runs hold_standard_fds in a child with the given descriptors closed; the exit status tells
// what it found: 0 when held and each closed one is now /dev/null and the next open file
// takes a number above 2, otherwise a code naming the first fault.
int run_with_closed(const std::vector<int>& closed) {
    return spawn::in_child([&] {
        for (int fd : closed) {
            close(fd);
        }
        if (!sk::hold_standard_fds()) {
            return 10;
        }
        for (int fd : closed) {
            if (!is_dev_null(fd)) {
                return 20 + fd;
            }
        }
        return open("/dev/null", O_RDONLY) > STDERR_FILENO ? 0 : 30;
    });
}

TEST(StandardFds, ClosedOnesAreHeldOnDevNull) {
    for (const std::vector<int>& closed :
         std::initializer_list<std::vector<int>>{{}, {0}, {1}, {2}, {1, 2}, {0, 2}, {0, 1, 2}}) {
        std::string name;
        for (int fd : closed) {
            name += std::to_string(fd) + " ";
        }
        EXPECT_EQ(run_with_closed(closed), 0) << "closed: " << name;
    }
}

} // namespace
