// See glib_log.h.
#include "glib_log.h"

#include <cstdlib>

#include <glib.h>

#include "sk/base/diag.h"

namespace sk::gtk {

namespace {

// Messages that say nothing to the user, by domain and beginning.
struct Quiet {
    std::string_view domain;
    std::string_view starts;
};
// An empty beginning matches every message of its domain, since every text starts with the empty
// one.
constexpr Quiet kQuiet[] = {
    {"dbind", ""}, // the accessibility bus, absent where no assistive tool runs
    {"Atk", "Couldn't connect to accessibility bus"},
};

// Runs of blanks, tabs and line breaks become one space, and those at either end are dropped: "
// a\n\n b \n" gives "a b".
std::string one_line(std::string_view message) {
    std::string line;
    bool blank = false;
    for (char c : message) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line += ' ';
            blank = false;
        }
        line += c;
    }
    return line;
}

// The first non-empty of the four variables as "NAME=value", or empty when none is set. The static
// string keeps the returned pointer valid after the call, and each call overwrites it.
const char* locale_asked() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') {
            static std::string asked;
            asked = std::string(name) + "=" + v;
            return asked.c_str();
        }
    }
    return "";
}

// Error, critical and warning count as warnings; debug is debug; anything else (message, info) is
// a note, which glib_line drops.
Severity severity_of(GLogLevelFlags level) {
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
        return Severity::warning;
    }
    return (level & G_LOG_LEVEL_DEBUG) != 0 ? Severity::debug : Severity::note;
}

GLogWriterOutput write_line(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    std::string_view domain;
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        std::string_view key = fields[i].key;
        // A field whose length is -1 holds NUL-terminated text; any other length marks bytes.
        if (fields[i].length >= 0 || fields[i].value == nullptr) {
            continue; // binary fields are not text
        }
        const auto* value = static_cast<const char*>(fields[i].value);
        if (key == "GLIB_DOMAIN") {
            domain = value;
        } else if (key == "MESSAGE") {
            message = value;
        }
    }
    std::string line = glib_line(domain, severity_of(level), message, locale_asked());
    if (!line.empty()) {
        report(line);
    }
    return G_LOG_WRITER_HANDLED;
}

} // namespace

std::string glib_line(std::string_view domain, Severity severity, std::string_view message,
                      std::string_view locale) {
    // Non-warnings go first, then the quiet list, then the missing-locale case, and only then the
    // generic "dialog: " line.
    if (severity != Severity::warning) {
        return "";
    }
    for (const Quiet& q : kQuiet) {
        if (domain == q.domain && message.starts_with(q.starts)) {
            return "";
        }
    }
    if (domain == "Gtk" && message.starts_with("Locale not supported by C library")) {
        return "the locale the environment asks for (" + std::string(locale) +
               ") is not installed here: the dialog's own words stay in English";
    }
    return "dialog: " + one_line(message);
}

void route_glib_messages() {
    g_log_set_writer_func(write_line, nullptr, nullptr);
}

} // namespace sk::gtk
