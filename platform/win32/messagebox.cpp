// MessageBoxA on Windows: the system's own box, with the kit's two ways of answering it without
// the user. SETUPKIT_ANSWER answers before any box is made. SETUPKIT_TIMEOUT arms a timer of this
// thread before the box is shown; the box's own modal loop runs the timer's procedure, which
// finds the box among this thread's windows and ends it as a dialog: the box goes away as if
// answered, on the one thread the program has, and leaves no window behind. Text and caption
// are shown by the kit's display rule (box_text.h); a box the system cannot show (no desktop to
// show it on) is said on stderr, as on POSIX.
#include <cstring>

#include "box_text.h"
#include "prompt_timeout.h"
#include "unattended.h"
#include "winapi.h"

namespace {

// The class of the system's dialog windows, the message box among them.
constexpr char kDialogClass[] = "#32770";

// While the box is up a box is looked for this often until found: the timer can run before
// the box has made its window.
constexpr UINT kRetryMs = 100;

// The box being timed: one at a time, on the program's one thread.
struct Timing {
    int dismissed = IDNO; // what the ended box returns
    bool timed_out = false;
};
Timing g_timing;

BOOL CALLBACK end_if_box(HWND window, LPARAM) {
    char name[sizeof kDialogClass + 1] = {};
    if (GetClassNameA(window, name, sizeof name) == 0 || std::strcmp(name, kDialogClass) != 0 ||
        !IsWindowVisible(window)) {
        return TRUE; // not it: go on
    }
    EndDialog(window, g_timing.dismissed);
    g_timing.timed_out = true;
    return FALSE;
}

void CALLBACK on_time_out(HWND, UINT, UINT_PTR timer, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), end_if_box, 0);
    if (g_timing.timed_out) {
        KillTimer(nullptr, timer);
    } else {
        SetTimer(nullptr, timer, kRetryMs, on_time_out);
    }
}

// The system's box with the text and caption by the display rule; 0 when it could not be shown
// (the system's failure, and Wine's -1 without a display, alike).
int show_box(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    const std::wstring shown_text = sk::box_text(text != nullptr ? text : "");
    const std::wstring shown_caption = sk::box_text(caption != nullptr ? caption : "");
    const int answer = MessageBoxW(owner, shown_text.c_str(), shown_caption.c_str(), style);
    return answer > 0 ? answer : sk::not_shown_answer(caption);
}

} // namespace

extern "C" int WINAPI MessageBoxWithAnswers(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption,
                                            UINT uType) {
    if (int answer = 0; sk::unattended_answer(lpCaption, uType, &answer)) {
        return answer;
    }
    const unsigned seconds = sk::prompt_timeout_seconds();
    if (seconds == 0) {
        return show_box(hWnd, lpText, lpCaption, uType);
    }
    g_timing = Timing{(uType & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK, false};
    const UINT_PTR timer = SetTimer(nullptr, 0, seconds * 1000U, on_time_out);
    const int answer = show_box(hWnd, lpText, lpCaption, uType);
    KillTimer(nullptr, timer);
    return g_timing.timed_out ? sk::timed_out_answer(lpCaption, uType) : answer;
}
