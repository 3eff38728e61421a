#include "recorder.h"

#include <cstring>

#include "catalog.h"
#include "prompt.h"
#include "shutdown_notice.h"

namespace {
char g_event; // its address is the recording event's handle
}

void rec::reset() {
    texts.clear();
    answer = IDNO;
    calls.clear();
    // The owner starts as a non-null value, so a later check for nullptr proves that MessageBoxA
    // overwrote it.
    owner = reinterpret_cast<HWND>(&g_event);
    body.clear();
    caption.clear();
    caption_address = nullptr;
    style = 0;
    event_args_as_expected = false;
    waited_on_created_event = false;
    std::memset(g_szPromptText, 0, sizeof g_szPromptText);
}

void sk::announce_shutdown(unsigned seconds) {
    rec::calls.push_back("announce_shutdown " + std::to_string(seconds));
}

int run_program() {
    char args[] = "";
    return WinMain(nullptr, nullptr, args, 1);
}

extern "C" {

int CatalogStartup(catalog_dword* pVersion) CATALOG_NOEXCEPT {
    rec::calls.push_back(pVersion != nullptr ? "CatalogStartup" : "CatalogStartup null");
    return 1;
}

int CatalogSelectModule(const char* pszModule) CATALOG_NOEXCEPT {
    rec::calls.push_back(std::string("CatalogSelectModule ") + pszModule);
    return 1;
}

int CatalogGetText(catalog_dword nNumber, char* pszBuffer) CATALOG_NOEXCEPT {
    rec::calls.push_back("CatalogGetText " + std::to_string(nNumber));
    auto it = rec::texts.find(nNumber);
    if (it == rec::texts.end()) {
        return 0;
    }
    const std::string& text = it->second;
    // A text of CATALOG_TEXT_MAX bytes or more is copied as exactly CATALOG_TEXT_MAX bytes with no
    // NUL. A shorter text is copied with its NUL, so "abc" writes 4 bytes.
    if (text.size() >= CATALOG_TEXT_MAX) {
        std::memcpy(pszBuffer, text.data(), CATALOG_TEXT_MAX);
    } else {
        std::memcpy(pszBuffer, text.c_str(), text.size() + 1);
    }
    return 1;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    rec::calls.push_back("MessageBoxA");
    rec::owner = hWnd;
    rec::body = lpText;
    rec::caption = lpCaption;
    rec::caption_address = lpCaption;
    rec::style = uType;
    return rec::answer;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) {
    rec::calls.push_back("CreateEventA");
    rec::event_args_as_expected =
        lpEventAttributes == nullptr && !bManualReset && !bInitialState && lpName == nullptr;
    return &g_event;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    rec::calls.push_back("WaitForSingleObject " + std::to_string(dwMilliseconds));
    rec::waited_on_created_event = hHandle == &g_event;
    // The expected Yes path continues to ExitWindowsEx after this WAIT_TIMEOUT.
    return WAIT_TIMEOUT;
}

BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
    rec::calls.push_back("ExitWindowsEx " + std::to_string(uFlags) + " " +
                         std::to_string(dwReason));
    return TRUE;
}
}
