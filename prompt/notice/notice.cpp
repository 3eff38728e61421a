// notice-prompt: tells the user something from catalog module INSNOTE under an OK button.
// The answer changes nothing: the exit code is the frame's 0.
#include "prompt.h"

namespace {
constexpr LPCSTR kModule = "INSNOTE";
constexpr PromptPart kBody[] = {{1602, "\n\n"}, {1603, ""}};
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
    char szBody[2000];
    ShowPrompt(szBody, kModule, kBody, kStyle);
    return FALSE;
}
