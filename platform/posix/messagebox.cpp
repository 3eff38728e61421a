// MessageBoxA on POSIX: decode the call, then let the frontend table show it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messagebox_frontend.h"
#include "sk/base/diag.h"
#include "unattended.h"
#include "winapi.h"

namespace sk::mbox {

namespace {

// The low four style bits pick the buttons and the next four the icon, each switched on
// separately: MB_YESNO | MB_ICONINFORMATION, 0x44, gives 0x4 for yes_no and 0x40 for information.
constexpr UINT kButtonMask = 0x0000000FU;
constexpr UINT kIconMask = 0x000000F0U;

// show_auto tries these in this order, and none_present always returns true, so an automatic
// choice that reaches none stops there.
constexpr Frontend kBuiltin[] = {
    {"gtk", gtk_present, gtk_show},
    {"tty", tty_present, tty_show},
    {"none", none_present, none_show},
};

// Exact, case-sensitive comparison; nullptr makes choose_and_show fall back to the automatic
// choice.
const Frontend* find(std::span<const Frontend> table, const char* name) {
    for (const Frontend& f : table) {
        if (std::strcmp(f.name, name) == 0) {
            return &f;
        }
    }
    return nullptr;
}

// For the built-in table this gives "gtk, tty, none".
std::string known_names(std::span<const Frontend> table) {
    std::string names;
    for (const Frontend& f : table) {
        names += names.empty() ? "" : ", ";
        names += f.name;
    }
    return names;
}

int show_forced(const Request& request, const Frontend& f) {
    std::string why;
    // A frontend that is not present is never asked to show; either failure leaves why set for the
    // report, and no other frontend is tried.
    if (const Answer answer = f.present(why) ? f.show(request, why) : std::nullopt) {
        return *answer;
    }
    report(std::string("SETUPKIT_FRONTEND=") + f.name + ": cannot show the message box: " + why);
    return 0;
}

int show_auto(const Request& request, std::span<const Frontend> table) {
    for (const Frontend& f : table) {
        std::string why;
        if (!f.present(why)) {
            continue; // not applicable here (no display, no terminal): nothing to report
        }
        // Any answer ends the search, 0 and kTimedOut included; only std::nullopt moves on.
        if (const Answer answer = f.show(request, why)) {
            return *answer;
        }
        report(std::string(f.name) + " message box: " + why + "; trying the next frontend");
    }
    // With the built-in table this is not reached, since none_show answers first.
    return 0;
}

int choose_and_show(const Request& request, const char* forced, std::span<const Frontend> table) {
    // An empty SETUPKIT_FRONTEND counts as unset.
    if (forced != nullptr && *forced != '\0') {
        if (const Frontend* f = find(table, forced)) {
            return show_forced(request, *f);
        }
        report(std::string("SETUPKIT_FRONTEND=") + forced + " is not one of " + known_names(table) +
               "; choosing automatically");
    }
    return show_auto(request, table);
}

} // namespace

bool none_present(std::string& /*why*/) {
    return true;
}

Answer none_show(const Request& request, std::string& /*why*/) {
    report("cannot show the message box \"" + request.caption +
           "\" (no display and no terminal, or SETUPKIT_FRONTEND=none)");
    // 0 rather than std::nullopt, so show_auto stops at this entry.
    return 0;
}

bool decode_request(LPCSTR text, LPCSTR caption, UINT style, Request& out) {
    switch (style & kButtonMask) {
    case MB_OK:
        out.buttons = Buttons::ok;
        break;
    case MB_YESNO:
        out.buttons = Buttons::yes_no;
        break;
    default:
        return false;
    }
    switch (style & kIconMask) {
    case 0x10U:
        out.icon = Icon::error;
        break;
    case 0x20U:
        out.icon = Icon::question;
        break;
    case 0x30U:
        out.icon = Icon::warning;
        break;
    case MB_ICONINFORMATION:
        out.icon = Icon::information;
        break;
    // Icon bits with no case here, 0x50 for instance, show no icon instead of failing.
    default:
        out.icon = Icon::none;
        break;
    }
    out.text = text != nullptr ? text : "";
    out.caption = caption != nullptr ? caption : "";
    return true;
}

int dismissed_answer(const Request& request) {
    return request.buttons == Buttons::yes_no ? IDNO : IDOK;
}

std::span<const Frontend> builtin_frontends() {
    return kBuiltin;
}

int show(const Request& request, const char* forced, std::span<const Frontend> table) {
    const int answer = choose_and_show(request, forced, table);
    // Only kTimedOut is turned into the dismissed answer; 0 and real answers pass through
    // unchanged.
    if (answer != kTimedOut) {
        return answer;
    }
    return timed_out_answer(request.caption.c_str(),
                            request.buttons == Buttons::yes_no ? MB_YESNO : MB_OK);
}

} // namespace sk::mbox

extern "C" int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    sk::mbox::Request request;
    if (!sk::mbox::decode_request(lpText, lpCaption, uType, request)) {
        // Enough room for "0x" and the eight hex digits of a 32-bit UINT plus the NUL.
        char style[16];
        std::snprintf(style, sizeof style, "0x%X", uType);
        sk::report(std::string("message box style ") + style + " has buttons we do not offer");
        return 0;
    }
    // Decoding comes first, so an unsupported button set answers 0 even when an unattended answer
    // exists; otherwise an unattended answer skips every frontend.
    if (int answer = 0; sk::unattended_answer(lpCaption, uType, &answer)) {
        return answer;
    }
    // SETUPKIT_FRONTEND is read again on every call.
    return sk::mbox::show(request, std::getenv("SETUPKIT_FRONTEND"), sk::mbox::builtin_frontends());
}
