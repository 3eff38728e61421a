/*
 * Changes the inode flags of a file or directory by reading them, setting or clearing the given
 * bits, and writing them back; the result is false if the open or either ioctl fails.
 */
#include "sk/test/inode_flags.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace scratch {

bool set_inode_flags(const std::string& path, int flags, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int current = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
    if (done) {
        current = on ? (current | flags) : (current & ~flags);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
    }
    // The descriptor is closed whether or not the ioctls succeeded.
    if (fd >= 0) {
        ::close(fd);
    }
    return done;
}

} // namespace scratch
