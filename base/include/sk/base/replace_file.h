// Replacing a file safely: the one way the kit changes a file it does not own.
//
//   sk::FileReplacement replace;       (ReplaceFile is a Windows macro)
//   replace.lock(path);                  // one writer per file, however the file is named
//   replace.create_temporary(true);      // beside it, provably the kit's, the file's content in it
//   ... write the temporary (write_name() for operations that take a name) ...
//   replace.commit();                    // attributes kept, synced, renamed over the file
//
// Whatever is not committed is removed when the object goes, and only that: the kit deletes a
// file only through a handle on it after proving that it made it. A writer that is killed leaves
// either nothing or a temporary that the next writer into the same directory can prove to be a
// killed writer's, and removes.
//
// Each system has its twin (posix/replace_file.cpp, win32/replace_file.cpp). Errors are the
// system's own codes (errno values on POSIX, GetLastError() values on Windows, both through
// std::system_category()), and the two outcomes of replace_error below, which no system code
// says.
//
// POSIX: lock() opens the name through the kernel (its checks on links apply) and locks the file
// found (flock), or, when none stands there, its directory, so that a look-up and a creation
// under the lock are one step; it gives up with EBUSY. The temporary is unnamed (O_TMPFILE,
// mode 0666 so the umask and a default ACL apply), write_name() a /proc/self/fd name for it;
// where the file system has no unnamed files it is ".<name>.setupkit-partial-<random>", and the
// proof of origin the extended attribute user.setupkit.partial holding its own device and
// inode. SETUPKIT_LOCK_WAIT_MS shortens the wait, for the kit's tests.
//
// Windows: lock() takes a named mutex keyed by the volume and file index of the file's directory
// (opened by handle) and the name that directory holds for the file (its long name, upper-cased),
// so short 8.3 names, other drive spellings and "\\?\" meet; it gives up with
// ERROR_SHARING_VIOLATION, and takes SETUPKIT_LOCK_WAIT_MS too. The temporary is
// "~setupkit-<id>.tmp" (write_name() names it for the system's profile operations) and its proof
// of origin "~setupkit-<id>.origin", which records the volume and the file indexes of both; both
// are created delete-pending until set up, and the proof is held open without delete sharing
// while its writer lives. The commit renames the temporary through its handle; not_owner never
// happens, not_durable neither (a directory flush, where the system allows one, is a best effort).
#pragma once

#include <memory>
#include <string>
#include <system_error>

namespace sk {

// How long lock() waits for another writer of the same file before it gives up, and after how
// long it says on stderr that it waits.
inline constexpr unsigned kLockWaitSeconds = 60;
inline constexpr unsigned kLockNoticeMilliseconds = 1000;

// Outcomes no system code says (replace_category()).
enum class replace_error {
    // commit(): the file is in place, but could not be made durable afterwards (on POSIX: its
    // directory could not be synced): the change may not survive a power cut.
    not_durable = 1,
    // commit(): the file belongs to another user and this one cannot give the new file that
    // owner; replacing it would take the file over (and maybe its owner's access away).
    not_owner,
};
const std::error_category& replace_category();
std::error_code make_error_code(replace_error e);

class FileReplacement {
  public:
    FileReplacement();
    ~FileReplacement(); // removes an uncommitted temporary, releases the lock
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Locks the file that path names (it need not exist yet) by what it is, not by how path
    // spells it. Waits for another writer of it, saying so on stderr ("<program>: <path>: waiting
    // for another process that is writing it") after kLockNoticeMilliseconds; gives up after
    // kLockWaitSeconds with the system's "file in use" code. path is the name as the user gave it
    // (system encoding); it is what messages show.
    std::error_code lock(const std::string& path);

    // Creates the temporary beside the file: holding the file's content when copy_content is set
    // and the file exists, empty otherwise. Needs the lock.
    std::error_code create_temporary(bool copy_content);

    // The temporary's name, for the system operations that write a file by name.
    const std::string& write_name() const;

    // Gives the temporary the file's attributes, makes it durable and puts it in the file's place
    // in one step. On failure the file is as it was. A temporary left empty for a file that did
    // not exist creates nothing; without a temporary, nothing happens. On POSIX,
    // sk::race_error::file_changed when another file took the locked file's name meanwhile (put
    // there by a writer that takes no lock): it stays, and the caller starts over on it.
    std::error_code commit();

    // Removes the temporaries that killed writers left in the file's directory, each only after
    // proving it is one (never the file named keep, when not empty). Needs the lock.
    void remove_leftovers(const std::string& keep);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace sk

template <> struct std::is_error_code_enum<sk::replace_error> : std::true_type {};
