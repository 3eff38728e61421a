// See unattended.h.
#include "unattended.h"

#include <cstdlib>
#include <string>

#include "prompt_timeout.h"
#include "sk/base/ascii.h"
#include "sk/base/diag.h"

namespace sk {

namespace {

// The low four bits of a MessageBoxA style select its buttons. Only MB_YESNO counts as a Yes/No
// box, so MB_YESNOCANCEL and others answer OK.
constexpr UINT kButtonMask = 0x0000000FU;

bool is_yes_no(UINT style) {
    return (style & kButtonMask) == MB_YESNO;
}

// A null caption is quoted as empty, giving "": before the message.
std::string quoted(LPCSTR caption) {
    return std::string("\"") + (caption != nullptr ? caption : "") + "\": ";
}

} // namespace

bool unattended_answer(LPCSTR caption, UINT style, int* answer) {
    const char* value = std::getenv("SETUPKIT_ANSWER");
    if (value == nullptr || *value == '\0') {
        return false;
    }
    const bool yes_no = is_yes_no(style);
    const bool yes = ascii::equal_ignoring_case(value, "yes");
    const bool no = ascii::equal_ignoring_case(value, "no");
    const std::string title = quoted(caption);
    // Any other value, such as "y", still keeps the box hidden: it answers No for a Yes/No box and
    // OK for any other, and the reason is reported.
    if (!yes && !no) {
        *answer = yes_no ? IDNO : IDOK;
        report(title + "not shown and taken as " + (yes_no ? "No" : "OK") +
               ": SETUPKIT_ANSWER=" + value + " is neither yes nor no");
        return true;
    }
    *answer = !yes_no ? IDOK : yes ? IDYES : IDNO;
    const char* word = *answer == IDYES ? "Yes" : *answer == IDNO ? "No" : "OK";
    report(title + "answered " + word + " without showing the box (SETUPKIT_ANSWER=" + value + ")");
    return true;
}

int timed_out_answer(LPCSTR caption, UINT style) {
    const bool yes_no = is_yes_no(style);
    const unsigned seconds = prompt_timeout_seconds();
    report(quoted(caption) + "closed unanswered after " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds") + " (SETUPKIT_TIMEOUT), taken as " +
           (yes_no ? "No" : "OK"));
    return yes_no ? IDNO : IDOK;
}

int not_shown_answer(LPCSTR caption) {
    report(std::string("cannot show the message box \"") + (caption != nullptr ? caption : "") +
           "\": no display to show it on (SETUPKIT_ANSWER=yes or no answers it without one)");
    // 0 matches neither IDYES nor IDOK.
    return 0;
}

} // namespace sk
