// continue-prompt: asks the Yes/No question of catalog module DSMSG and hands the answer to the
// caller: exit code 0 after Yes, 1 after anything else (No, or a box that could not be shown).
#include "prompt.h"

namespace {
constexpr UINT kStyle = MB_YESNO | MB_ICONINFORMATION;
} // namespace

class CPromptApp : public CWinApp {
  public:
    CPromptApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
    int ExitInstance() override;

  private:
    int m_nExitCode = 0;
};

CPromptApp theApp;

BOOL CPromptApp::InitInstance() {
    Enable3dControlsStatic();
    char szBody[kContinueBody.nBodySize];
    m_nExitCode = ShowPrompt(szBody, kContinueBody, kStyle) == IDYES ? 0 : 1;
    return FALSE;
}

int CPromptApp::ExitInstance() {
    return m_nExitCode;
}
