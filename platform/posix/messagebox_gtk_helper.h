// How the program and the GTK dialog helper (lib/setupkit/messagebox-gtk, a program of its own)
// talk. The program starts the helper with posix_spawn, so GTK never enters the program's
// process and a display that dies under the dialog (GDK then ends its process) ends the helper
// alone.
//
// Arguments, all of them always given:
//   argv[0]  the program's name: the helper's messages on stderr go under it
//   argv[1]  the program's process id: the helper ends when the program has gone
//   argv[2]  kYesNo or kOk: the buttons
//   argv[3]  the icon's name in the icon theme, empty for none
//   argv[4]  seconds after which the dialog closes unanswered, 0 for never
//   argv[5]  the caption, 8-bit text shown as sk::text::display_text makes it
//   argv[6]  the body, the same, line feeds kept
// Reply, written to descriptor kReplyFd:
//   kNoDisplay text   no display could be opened (text says which)
//   kShown            the window is on the screen; then one of
//   kChosen | kDismissed | kTimedOut
//                     Yes (or OK) | anything else (No, Escape, closed) | nobody answered in time
// A reply that stops after kShown means the helper died with its display: no answer.
#pragma once

namespace sk::mbox::helper {

inline constexpr int kArgc = 7;
inline constexpr int kReplyFd = 3;
inline constexpr const char* kYesNo = "yes-no";
inline constexpr const char* kOk = "ok";

inline constexpr char kNoDisplay = 'U';
inline constexpr char kShown = 'S';
inline constexpr char kChosen = '1';
inline constexpr char kDismissed = '0';
inline constexpr char kTimedOut = 'T';

} // namespace sk::mbox::helper
