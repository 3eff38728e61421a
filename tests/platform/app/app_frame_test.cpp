// The application frame: registration of the application object and the start path.
#include <gtest/gtest.h>

#include <string>

#include "appframe.h"

namespace {

// Each overridden step appends its name and a space here. The test clears it after constructing
// the app and compares the whole string, so a single comparison checks both the order of the calls
// and how many were made.
std::string g_trace;

class TraceApp : public CWinApp {
  public:
    // Stores the three values the overrides return, so that one class can steer the start path
    // down each of its branches.
    TraceApp(BOOL init_application, BOOL init_instance, int exit_code)
        : init_application_(init_application), init_instance_(init_instance),
          exit_code_(exit_code) {}
    BOOL InitApplication() override {
        g_trace += "InitApplication ";
        return init_application_;
    }
    BOOL InitInstance() override {
        g_trace += "InitInstance ";
        return init_instance_;
    }
    int Run() override {
        g_trace += "Run ";
        return CWinApp::Run();
    }
    int ExitInstance() override {
        g_trace += "ExitInstance ";
        return exit_code_;
    }

  private:
    BOOL init_application_;
    BOOL init_instance_;
    int exit_code_;
};

// The table expects three outcomes. If InitApplication returns FALSE, the path stops there with -1
// and nothing else runs. If InitInstance returns FALSE, Run is skipped and ExitInstance's code is
// returned. If both return TRUE, Run runs and ExitInstance's code is still the result.
TEST(AppFrame, StartPathCallsInitInstanceOnceAndEndsWithExitInstance) {
    struct Case {
        BOOL init_application;
        BOOL init_instance;
        int exit_code;
        int result;
        const char* trace;
    } cases[] = {
        {TRUE, FALSE, 7, 7, "InitApplication InitInstance ExitInstance "},
        {TRUE, FALSE, -3, -3, "InitApplication InitInstance ExitInstance "},
        // With no message loop, Run goes straight to ExitInstance.
        {TRUE, TRUE, 5, 5, "InitApplication InitInstance Run ExitInstance "},
        {FALSE, FALSE, 5, -1, "InitApplication "},
    };
    for (const Case& c : cases) {
        // Constructing the object is what makes it the application the start path finds, as the
        // last test but one shows.
        TraceApp app(c.init_application, c.init_instance, c.exit_code);
        // Cleared after the constructor runs, so the trace holds only the calls that WinMain
        // makes.
        g_trace.clear();
        char args[] = "ignored arguments";
        EXPECT_EQ(WinMain(nullptr, nullptr, args, 1), c.result);
        EXPECT_EQ(g_trace, c.trace);
    }
}

TEST(AppFrame, BaseMembersKeepToTheirDefaults) {
    CWinApp app;
    EXPECT_EQ(app.m_pszAppName, nullptr);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(app.Enable3dControlsStatic());
    // The base InitInstance returns TRUE, so the start path takes Run, which ends with 0.
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, 1), 0);
}

// The registration is one slot, not a stack. When the inner object is destroyed, no application is
// left, even though the outer one still lives.
TEST(AppFrame, LastConstructedObjectIsTheAppUntilItIsDestroyed) {
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        CWinApp first;
        EXPECT_EQ(AfxGetApp(), &first);
        {
            CWinApp second("second");
            EXPECT_EQ(AfxGetApp(), &second);
        }
        EXPECT_EQ(AfxGetApp(), nullptr);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

// No CWinApp is alive here. The test only searches the captured stderr for the phrase, so any
// prefix or wording around it does not matter.
TEST(AppFrame, NoApplicationObjectIsReportedOnStderr) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, 1), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no application object"),
              std::string::npos);
}

} // namespace
