// One INI file on disk: its parsed Document, this process's edits waiting to be saved, and the
// save that puts them on disk in one atomic replace.
//
// Edits go to the document at once and are also recorded, so that a save which finds the file
// changed on disk (another process saved it meanwhile) re-reads it and applies the recorded edits
// again on top: processes editing different keys of one file lose nothing.
//
// Failures are returned as error codes (empty for success), for the caller to translate: errno
// values in std::system_category(), sk::replace_error for what a replace says beyond them, and
// ini::file_error below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sk/ini/document.h"

struct stat;

namespace sk {
class FileReplacement;
}

namespace ini {

// What no errno value says (file_category()).
enum class file_error {
    // A name that is neither a regular file nor a directory (a FIFO, a device).
    not_regular_file = 1,
};
const std::error_category& file_category();
std::error_code make_error_code(file_error e);

class File {
  public:
    // path names the file; the kernel resolves it at every use (links followed with its
    // checks), and a save replaces the file it finds there. Nothing is read until refresh().
    explicit File(std::string path);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    const std::string& path() const { return path_; }

    // For a name whose last part is matched ignoring ASCII case (a drive-letter name): a save
    // that creates the file first looks, under a lock on the directory, for an entry of another
    // spelling, and saves into that one when there is one.
    void set_case_blind(bool on) { case_blind_ = on; }

    // Brings the document up to date with the disk, re-reading the file when it changed since it
    // was last read (or was never read) and applying the pending edits again on top.
    // Succeeds when the file was read or is unchanged; fails with ENOENT (or ENOTDIR) when it
    // does not exist; EISDIR when it is a directory, file_error::not_regular_file when it is
    // some other non-regular file, or the errno value of the failed open or read (ELOOP,
    // ENAMETOOLONG, EACCES, ...). After a failure the document holds the pending edits alone, on
    // an empty file.
    std::error_code refresh();

    // True when st (from stat() of any name of the file) describes the file exactly as the
    // document last read or wrote it: refresh() would read nothing.
    bool unchanged(const struct stat& st) const { return stamp_.matches(st); }

    // The document as of the last refresh() and the edits since.
    const Document& document() const { return document_; }

    // Edit the document as Document's functions of the same names do, and record the edit for
    // save() when it changed the document (an edit that changed nothing is no edit of ours to
    // apply again over another process's). Return what the edit did.
    Edit set(std::string_view section, std::string_view key, std::string_view value);
    Edit remove(std::string_view section, std::string_view key);
    Edit remove_section(std::string_view section);

    // True when edits were made since the last successful save().
    bool pending() const { return !log_.empty(); }

    // Drops the pending edits: the document goes back to the file as it is on disk at the next
    // refresh(), and save() has nothing to write.
    void discard();

    // Puts the pending edits on disk (through sk::FileReplacement). Opens the file through the
    // kernel and locks it (an exclusive flock; waiting at most 60 s, with a line on stderr after
    // about one), re-reads it if it changed since it was read and applies the pending edits
    // again; then writes a new file in the same directory (unnamed until it is complete where
    // the file system can make one), gives it the original's owner, inode flags (chattr d A c s u S
    // C m t), extended attributes (ACLs among them) and mode, syncs it, renames it over the file
    // and syncs the directory. Under the lock it first removes what saves of the file killed before
    // they finished left, when it can prove they did. A file that does not exist is created as
    // the kernel creates a new file (mode 0666 less the umask, or the directory's default ACL)
    // only if no other process created it meanwhile; otherwise the save starts over on that
    // file. A failed save leaves no file of its own behind (an append-only directory, where one
    // could not be removed, is refused before one is made: EPERM).
    // Edits that change nothing write nothing: a delete on a missing file creates no file.
    // Succeeds when the file on disk holds every pending edit (or none was pending);
    // sk::replace_error::not_durable when it does but the directory sync failed (the edits count
    // as saved: it may not survive a power cut); else the file is as it was, the edits stay
    // pending, and the result says why: EBUSY when another process held the lock throughout,
    // sk::replace_error::not_owner (the file belongs to another user whom this one cannot give
    // the new file: the save would take the file over), file_error::not_regular_file, ENOMEM, or
    // the errno value of the step that failed (ENOENT for a missing directory, EACCES, EPERM for
    // an attribute the user may not give the new file, ENOSPC, EFBIG, EIO, ...).
    // Writes past the process's file-size limit fail with EFBIG (SIGXFSZ is ignored meanwhile).
    std::error_code save();

  private:
    // A recorded edit; its texts (section, key, value, one after another) are in log_text_.
    struct Op {
        enum class Kind : std::uint8_t { set, remove, remove_section } kind;
        std::size_t at, section, key, value; // offset and lengths of the texts
    };
    struct Stamp {
        bool known = false;    // false: read the file at the next refresh
        std::error_code error; // the stat() failure last seen, none when the file existed
        std::uint64_t dev = 0, ino = 0, size = 0;
        std::int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;

        static Stamp of(const struct stat& st);
        static Stamp failed(std::error_code error);
        // True when st describes the file this stamp was taken of, unchanged.
        bool matches(const struct stat& st) const;
    };

    // Keeps fd, open on the file the document now reads as, and its stamp. Holding the file open
    // also keeps its inode number from going to another file, so an equal stamp means the same
    // file.
    void hold(int fd, const struct stat& st);
    // Closes the held file and clears the stamp: the next refresh() reads the file.
    void forget();
    Edit apply(const Op& op);
    // Applies the edit and records it when it changed the document.
    Edit record(Op::Kind kind, std::string_view section, std::string_view key,
                std::string_view value);
    void clear_log();
    // Reads the file open as fd, described by st, and rebuilds the document from it; EFBIG for
    // 4 GiB or more, found from st before anything is read.
    std::error_code load(int fd, const struct stat& st);
    // Makes document, with the pending edits applied, the document.
    void rebuild(Document document);
    void replay();
    // Forgets the file after error (it is missing or unreadable): the document becomes the
    // pending edits on an empty file. Returns error.
    std::error_code lose(std::error_code error);
    // One attempt at save(), which may ask to start over (sk::race_error: the file changed
    // under it); save_document() its last part, with the file locked.
    std::error_code save_once();
    std::error_code save_document(sk::FileReplacement& replace);
    // The edits are on disk; written, when not -1, is the file now there, open.
    void saved(int written);

    std::string path_;
    Document document_;
    std::vector<Op> log_;
    std::string log_text_; // one buffer for the texts of every edit in the log
    Stamp stamp_;
    bool unsaved_ = false; // the document differs from the file last read or written
    int held_ = -1;        // the file last read or written, open
    bool case_blind_ = false;
};

} // namespace ini

template <> struct std::is_error_code_enum<ini::file_error> : std::true_type {};
