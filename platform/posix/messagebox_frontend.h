// The message box behind MessageBoxA on POSIX: a request decoded from the caller's arguments,
// and a table of frontends that can show it (a GTK dialog, the terminal, none), tried in order.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "winapi.h"

namespace sk::mbox {

enum class Buttons { ok, yes_no };
enum class Icon { none, error, question, warning, information };

// What one call asks for, decoupled from the Windows argument types.
struct Request {
    std::string caption;
    std::string text;
    Buttons buttons = Buttons::ok;
    Icon icon = Icon::none;
};

// Fills out from MessageBoxA's arguments. A null text or caption counts as empty; the
// icon bits pick the icon (unknown values show none); default-button and modality bits are
// ignored. Returns false when the button set is one we do not offer (only OK and Yes/No).
bool decode_request(LPCSTR text, LPCSTR caption, UINT style, Request& out);

// The answer a box gives when the user dismissed it without choosing Yes: OK boxes report
// OK, Yes/No boxes report No.
int dismissed_answer(const Request& request);

// An answer meaning "the box was up and nobody answered it within SETUPKIT_TIMEOUT
// (prompt_timeout.h)": the frontend has closed it; show() says so and answers as dismissed.
inline constexpr int kTimedOut = -2;

// What a frontend's show() came to: the box's answer (IDOK, IDYES or IDNO; 0 when the box was
// up but ended without an answer, its display gone; kTimedOut), or std::nullopt when the box
// could not be shown after all: try the next frontend.
using Answer = std::optional<int>;

// One way of showing the box.
//   present: a cheap test whether the frontend applies at all (a display named, a terminal
//            there). Returns false and sets why when it does not.
//   show:    shows the box and blocks until it is answered; std::nullopt, with why set, when
//            it turned out it could not be shown after all.
struct Frontend {
    const char* name;
    bool (*present)(std::string& why);
    Answer (*show)(const Request& request, std::string& why);
};

// The built-in table, in the order of preference: gtk, tty, none.
std::span<const Frontend> builtin_frontends();

// Shows `request` with the frontend named by `forced` (the SETUPKIT_FRONTEND value; null or
// empty for automatic) or else the first one in `table` that can show it. Notes about
// frontends that failed, and a forced frontend's failure, go to stderr. Returns the frontend's
// answer, or 0 when no box could be shown; a box that timed out is said on stderr and gives
// dismissed_answer(). A forced frontend that cannot show gives 0 (no
// fallback); an unknown forced name is reported and the choice is made automatically.
int show(const Request& request, const char* forced, std::span<const Frontend> table);

// The frontends themselves (messagebox_gtk_loader.cpp, messagebox_tty.cpp, messagebox.cpp).
// The none frontend is always present; it shows nothing, says so on stderr with the caption,
// and answers 0.
bool gtk_present(std::string& why);
Answer gtk_show(const Request& request, std::string& why);
bool tty_present(std::string& why);
Answer tty_show(const Request& request, std::string& why);
bool none_present(std::string& why);
Answer none_show(const Request& request, std::string& why);

} // namespace sk::mbox
