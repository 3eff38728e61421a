// The GTK message box itself, as the helper program shows it.
#pragma once

#include <functional>
#include <string>

namespace sk::gtk {

struct Box {
    std::string caption;  // 8-bit text, shown as sk::text::display_text makes it
    std::string text;     // the same, line feeds kept
    bool yes_no = false;  // Yes and No with Yes the default; else OK alone
    std::string icon;     // the icon theme's name, empty for none
    unsigned timeout = 0; // seconds from the window's showing until it closes itself; 0: never
};

enum class Outcome { no_display, chosen, dismissed, timed_out };

// Opens the display, shows the box and blocks until it is answered: chosen is Yes (or OK),
// dismissed any other way out (No, Escape, the window closed), timed_out the time-out's end.
// `shown` is called once, when the window is on the screen. If the display connection dies,
// GDK ends the process.
Outcome run_dialog(const Box& box, const std::function<void()>& shown);

} // namespace sk::gtk
