// Word from the kernel that a file may have changed, so that a profile call can trust the file it
// read without a system call of its own (profile.cpp's Watch).
//
// One inotify instance per process, made at the first watch(), raises SIGURG (F_SETSIG) in the
// thread that made it whenever an event is queued on it: while that thread's write, rename or
// unlink runs, for a change this process makes; before the other process's call returns, for a
// change another process makes, so that it is handled here at the latest when this thread next
// returns from the kernel. The handler only counts. While the count has not moved, no watched file
// has been written, truncated, renamed or linked over, removed, or had its attributes changed
// since the count was read.
//
// Only that thread, in the process that made the instance (not a child of fork), may rely on the
// count (reliable()); the others ask the file itself. A program that takes SIGURG for its own
// use before the first watch gets no watches; one that blocks it in the thread that made the
// instance, or takes it afterwards, must not rely on the count.
#pragma once

namespace profile::notice {

// Starts watching the file open as fd (O_PATH is enough). Returns true when from now on every
// change to it moves count(): inotify is at hand, SIGURG is free, and the file lies on a local file
// system whose every change inotify reports (ext2/3/4, XFS, Btrfs, F2FS, tmpfs). Writes through a
// shared memory mapping are never reported; nor are they seen reliably by stat() (the times change
// only at the first write to a page).
bool watch(int fd);

// Whether the calling thread may rely on count().
bool reliable();

// The number of events so far. When it moved since the last call, the queued events are read and
// dropped first, so that the queue never fills (a full queue would drop later events unsaid).
unsigned long count();

} // namespace profile::notice
