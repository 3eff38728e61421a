#include "appframe.h"
#include "sk/base/diag.h"
#include "sk/base/standard_option.h"

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    return 0;
}

BOOL CWinApp::Enable3dControlsStatic() {
    return TRUE;
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    // The prompts take no arguments; --help and --version are answered before any box.
    if (const auto answered = sk::answer_standard_option(
            lpCmdLine != nullptr ? lpCmdLine : "", "",
            "Shows this installer prompt, its texts from the message catalog; the exit code is the "
            "answer (see its manual page).")) {
        return *answered;
    }
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) {
        sk::report("this program has no application object");
        return -1;
    }
    if (!pApp->InitApplication()) {
        return -1;
    }
    if (!pApp->InitInstance()) {
        return pApp->ExitInstance();
    }
    return pApp->Run();
}
