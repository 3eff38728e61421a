/*
 * Registers one application object in a file-local pointer, which the constructor sets and the
 * destructor clears. AfxWinMain drives that object through InitApplication, InitInstance, then Run
 * or ExitInstance, and returns its exit code.
 */
#include "appframe.h"
#include "sk/base/diag.h"

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    // When an earlier object is destroyed, a later one stays registered.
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

int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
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
