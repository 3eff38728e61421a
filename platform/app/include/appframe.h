// The application frame of the prompt programs: one application object per program, created as
// a static global before the entry runs, and a start path that calls its InitInstance once.
//
// A program derives its application class from CWinApp, defines one global object of it
// (`theApp`) and links sk_app, which provides WinMain. WinMain hands its arguments to
// AfxWinMain, which runs the registered application object:
//   1. InitApplication is called; when it returns FALSE the start has failed and -1 is returned.
//      Otherwise InitInstance is called, exactly once.
//   2. When it returns FALSE, ExitInstance is called and its result is returned: this becomes
//      the process exit code. When it returns TRUE, Run is called instead and its result is
//      returned; our frame has no windows and so no message loop, and CWinApp's Run simply
//      calls ExitInstance.
// No file, registry value or profile entry is read or written on the way, and no window is
// created.
#pragma once

#include "winapi.h"

class CWinApp {
  public:
    // Registers this object as the program's application object (the last one constructed
    // wins). The name is kept as given; nothing in the frame uses it.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    // Unregisters the object if it is still the registered one.
    virtual ~CWinApp();

    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Returns TRUE: the frame has no per-application setup of its own. A program whose
    // override returns FALSE ends with -1 before InitInstance.
    virtual BOOL InitApplication();
    // Returns TRUE; programs override it with their work.
    virtual BOOL InitInstance();
    // Runs when InitInstance returned TRUE; with no message loop it returns ExitInstance().
    virtual int Run();
    // Returns 0, the exit code of a program that does not override it.
    virtual int ExitInstance();

    // Returns TRUE at once: nothing rests on a 3-D look of the dialogs.
    BOOL Enable3dControlsStatic();

    LPCSTR m_pszAppName;
};

// Returns the registered application object, or nullptr when there is none.
CWinApp* AfxGetApp();

// Runs the registered application object as described at the top and returns the exit code.
// With no application object registered it writes a message on stderr and returns -1.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
