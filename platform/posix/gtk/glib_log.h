// What GLib and GTK have to say, in the kit's one-line form.
#pragma once

#include <string>
#include <string_view>

namespace sk::gtk {

// How bad a GLib message is, as far as the user is concerned.
enum class Severity { debug, note, warning };

// The line to report for one GLib message (domain, severity, text), without the program's
// name; empty when it says nothing to the user of a message box (debugging notes, the missing
// accessibility bus of a desktop without assistive tools). Several lines become one; the known
// ones are said in the kit's words. `locale` names the locale the environment asks for
// ("LANG=he_IL.UTF-8"), for the message saying it is not installed.
std::string glib_line(std::string_view domain, Severity severity, std::string_view message,
                      std::string_view locale);

// Sends every GLib message of this process through glib_line to stderr, under the program's
// name. Call once, before GTK starts.
void route_glib_messages();

} // namespace sk::gtk
