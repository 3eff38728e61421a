// The pieces of the GTK frontend (messagebox_gtk.cpp) that do not start a dialog.
#pragma once

#include <string>

#include "messagebox_frontend.h"

namespace sk::mbox {

// decode_gtk_reply's answer for a box that closed itself at its time-out (SETUPKIT_TIMEOUT).
inline constexpr int kGtkTimedOut = -2;

// The icon theme's name for the icon, empty for none.
std::string gtk_icon_name(Icon icon);

// The answer a complete reply from the dialog helper (messagebox_gtk_helper.h) stands for, the
// helper having ended with wait status `status`. std::nullopt, with why set, when the helper
// could not show the box, kGtkTimedOut when nobody answered it in time.
Answer decode_gtk_reply(const std::string& reply, int status, const Request& request,
                        std::string& why);

} // namespace sk::mbox
