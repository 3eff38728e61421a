// shutdown-prompt: asks the Yes/No question of catalog module INSSD; after Yes it pauses three
// seconds and asks the system to shut down. The exit code is the frame's 0 either way.
#include "prompt.h"
#include "shutdown_notice.h"
#include "shutdown_request.h"

namespace {
constexpr UINT kStyle = MB_YESNO | MB_ICONINFORMATION;
constexpr DWORD kPauseMs = 3000;
} // namespace

class CPromptApp : public CWinApp {
  public:
    CPromptApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
};

CPromptApp theApp;

BOOL CPromptApp::InitInstance() {
    Enable3dControlsStatic();
    char szBody[kShutdownBody.nBodySize];
    if (ShowPrompt(szBody, kShutdownBody, kStyle) == IDYES) {
        // The pause is a wait on an event that nothing signals; no result is looked at. The
        // user is told first, so that it is not a silent one.
        sk::announce_shutdown(kPauseMs / 1000);
        HANDLE hPause = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        WaitForSingleObject(hPause, kPauseMs);
        request_shutdown(EWX_SHUTDOWN, 0);
    }
    return FALSE;
}
