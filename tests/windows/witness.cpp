// witness: a window of the test session that records the end-of-session messages it receives,
// so a test can see that a shutdown request reached the session. Each message is appended as a
// line to the file named by SK_WITNESS_LOG ("ready" once the window is up, then
// "WM_QUERYENDSESSION" and "WM_ENDSESSION <wParam>").
#include <windows.h>

#include <string>

namespace {

std::string g_log;

void record(const std::string& line) {
    HANDLE file = CreateFileA(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        record("WM_QUERYENDSESSION");
        return TRUE;
    case WM_ENDSESSION:
        record("WM_ENDSESSION " + std::to_string(wParam));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    char log[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("SK_WITNESS_LOG", log, sizeof log);
    if (n == 0 || n >= sizeof log) {
        return 2;
    }
    g_log.assign(log, n);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = "SetupkitWitness";
    RegisterClassA(&window_class);
    HWND window = CreateWindowA("SetupkitWitness", "setupkit witness", WS_OVERLAPPEDWINDOW, 0, 0,
                                200, 100, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 3;
    }
    ShowWindow(window, SW_SHOW);
    record("ready");
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
