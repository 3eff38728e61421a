// Replacing a file safely: the file found through the kernel and kept by what it is (an open
// descriptor and the directory it lives in), a lock on the file itself with a bounded wait, a
// temporary file that leaves nothing behind when the process is killed (or, where the file
// system cannot make an unnamed one, is provably ours), a commit by rename, a sync.
//
// One shape for every system: open_target, lock, Temporary::create, commit_over / commit_new,
// remove_leftovers. Results are std::error_code: errno values in the generic category, the
// conditions below in replace_category().
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace sk {

enum class replace_error {
    // The lock stayed with another process for the whole wait.
    file_in_use = 1,
    // The new file is in place, but its directory could not be synced afterwards: the change
    // may not survive a power cut.
    not_durable,
    // The file changed under us (made, replaced, renamed): look it up again and start over.
    start_over,
};
const std::error_category& replace_category();
std::error_code make_error_code(replace_error e);

// Owns a file descriptor.
class Fd {
  public:
    Fd() noexcept = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const noexcept { return fd_; }
    int release() noexcept;
    void reset(int fd = -1) noexcept;

  private:
    int fd_ = -1;
};

// The file a name stands for, found the way the kernel finds it (with its checks on links,
// fs.protected_symlinks among them): the directory it is in (open) and its entry there, and
// the file itself, open for reading, when one stands there.
struct Target {
    Fd dir;
    std::string name;  // the entry in dir
    std::string where; // dir's path as the kernel reports it, for messages and look-ups
    Fd file;           // -1 when no file stands there yet
    struct stat st {}; // of file, when open
};

// Finds path: opens it (every link followed by the kernel), then the directory the file is in;
// when nothing stands there, the directory the name (or the dangling link it is) would create
// it in. Returns 0 or an errno value (ENOENT for a missing directory, EACCES where the kernel
// refuses a link, ELOOP, ENAMETOOLONG, ENOTDIR); a name that no longer names its file (deleted
// while open) gives ENOENT.
std::error_code open_target(const std::string& path, Target& out);

// True while the entry name of the directory open as dir is the file st describes.
bool still_named(int dir, const std::string& name, const struct stat& st);

// How long a lock is waited for, and what is said meanwhile.
struct LockWait {
    std::chrono::milliseconds notice_after{1000};
    std::chrono::milliseconds give_up_after{60000};
    std::function<void()> notice; // called once, when the wait passes notice_after
};
// The wait every lock of the kit uses: 60 s, or SETUPKIT_LOCK_WAIT_MS (an internal knob for the
// kit's tests), noticing after a second (or half the limit, when that is shorter).
LockWait default_lock_wait(std::function<void()> notice);

// Takes an exclusive lock on the file (or directory) open as fd, waiting as wait says.
// replace_error::file_in_use when it stayed taken.
std::error_code lock(int fd, const LockWait& wait);

// A new file in a directory, meant to replace (or become) one of its entries. Made unnamed
// (O_TMPFILE) where the file system can, so a process killed before the commit leaves nothing;
// elsewhere under a name no one else would choose, ".<name>.setupkit-partial-<random>", marked
// as ours (an extended attribute naming the file's own device and inode), so that
// remove_leftovers can tell it from anything else. Created with mode 0666, so that the umask and
// the directory's default ACL apply as to any new file. Removed when destroyed uncommitted.
class Temporary {
  public:
    static std::error_code create(int dir, const std::string& name, Temporary& out);
    Temporary() = default;
    Temporary(Temporary&&) = default;
    Temporary& operator=(Temporary&&) = default;
    ~Temporary();

    int fd() const { return fd_.get(); }
    // The extended attribute that marks it, which copying attributes onto it must leave alone.
    static const char* marker();

    // Syncs the file and renames it over the entry; then syncs the directory. After success
    // fd() stays open on the file now in place. replace_error::not_durable when only the
    // directory sync failed (the file is in place).
    std::error_code commit_over();
    // Syncs the file and gives it the entry, only where none stands (replace_error::start_over
    // when one appeared); then syncs the directory, as commit_over does.
    std::error_code commit_new();
    int release() { return fd_.release(); }

  private:
    std::error_code put(bool replace);
    int dir_ = -1;
    std::string name_;  // the entry to replace or make
    std::string named_; // the temporary's own name; empty while it has none
    Fd fd_;
    bool committed_ = false;
};

// Removes from the directory open as dir what saves of its entry name, killed before they
// finished, left: files named and marked as Temporary makes them, owned by this user, that no
// descriptor of this process holds open (so never a file this process was given). Call it with
// the file locked. What remains: another process that may write the directory can, between our
// last check and the unlink, put a file of its own under the leftover's name; that file goes.
void remove_leftovers(int dir, std::string_view name);

} // namespace sk

template <> struct std::is_error_code_enum<sk::replace_error> : std::true_type {};
