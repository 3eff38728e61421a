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
// std::system_category()).
#pragma once

#include <memory>
#include <string>
#include <system_error>

namespace sk {

// How long lock() waits for another writer of the same file before it gives up, and after how
// long it says on stderr that it waits.
inline constexpr unsigned kLockWaitSeconds = 60;
inline constexpr unsigned kLockNoticeMilliseconds = 1000;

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
    // not exist creates nothing; without a temporary, nothing happens.
    std::error_code commit();

    // Removes the temporaries that killed writers left in the file's directory, each only after
    // proving it is one (never the file named keep, when not empty). Needs the lock.
    void remove_leftovers(const std::string& keep);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace sk
