// The editor tests' main: starts the toolkit (without its main loop; the
// tests pump events themselves) and the engine the way the editor does, runs
// every test, then stops both in the editor's order.
#include <gtest/gtest.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "core/assert.h"
#include "editorapp.h"
#include "support/testsupport.h"

namespace {

class CEditorTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void RecordMessageBox(const char* text, const char* /*title*/)
{
    FatalRecorder::Texts().push_back(text);
}

// Toolkit assertions would open a dialog; here each one fails the running test.
void FailOnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                         const wxString& message)
{
    ADD_FAILURE() << "wxWidgets assertion " << condition << " in " << function << " (" << file << ":" << line
                  << "): " << message;
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CEditorTestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnToolkitAssert);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "editor_test: the toolkit cannot start (is there an X display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    // Each test installs a configuration file of its own; none is made up in the user's home.
    wxConfigBase::DontCreateOnDemand();
    SetFatalMessageBoxHandler(RecordMessageBox);
    if (!EditorApp_StartEngine())
        return 1;

    // The tests dispatch events themselves through this loop (see PumpUntil).
    wxGUIEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    const int result = RUN_ALL_TESTS();
    wxEventLoopBase::SetActive(nullptr);

    EditorApp_StopEngine();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
