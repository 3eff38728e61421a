// MessageBoxA on Windows: the system's own box, with the kit's two ways of answering it without
// the user. SETUPKIT_ANSWER answers before any box is made. SETUPKIT_TIMEOUT arms a timer of this
// thread before the box is shown; the box's own modal loop runs the timer's procedure, which
// finds the box among this thread's windows and ends it as a dialog: the box goes away as if
// answered, on the one thread the program has, and leaves no window behind.
#include <cstring>

#include "prompt_timeout.h"
#include "unattended.h"
#include "winapi.h"

#undef MessageBoxA // from here on the system's own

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

} // namespace

extern "C" int WINAPI MessageBoxWithAnswers(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption,
                                            UINT uType) {
    if (int answer = 0; sk::unattended_answer(lpCaption, uType, &answer)) {
        return answer;
    }
    const unsigned seconds = sk::prompt_timeout_seconds();
    if (seconds == 0) {
        return MessageBoxA(hWnd, lpText, lpCaption, uType);
    }
    g_timing = Timing{(uType & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK, false};
    const UINT_PTR timer = SetTimer(nullptr, 0, seconds * 1000U, on_time_out);
    const int answer = MessageBoxA(hWnd, lpText, lpCaption, uType);
    KillTimer(nullptr, timer);
    return g_timing.timed_out ? sk::timed_out_answer(lpCaption, uType) : answer;
}
