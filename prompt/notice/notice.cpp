// notice-prompt: tells the user something from catalog module INSNOTE under an OK button.
// The answer changes nothing: the exit code is the frame's 0.
#include "prompt.h"

namespace {
constexpr UINT kStyle = MB_OK | MB_ICONINFORMATION;
} // namespace

class CPromptApp : public CWinApp {
  public:
    CPromptApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
};

CPromptApp theApp;

BOOL CPromptApp::InitInstance() {
    Enable3dControlsStatic();
    char szBody[kNoticeBody.nBodySize];
    ShowPrompt(szBody, kNoticeBody, kStyle);
    return FALSE;
}
