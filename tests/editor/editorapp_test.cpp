// What the application installs around the engine: the toolkit's assertion
// handler, the fatal-error message box and the console's clipboard.
#include <SDL/SDL.h>

#include <wx/clipbrd.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "core/assert.h"
#include "core/console.h"
#include "editorapp.h"
#include "editortest.h"
#include "support/testsupport.h"

namespace {

// Saves the handlers that were installed before the test and puts them back afterwards, so the
// editor's handlers never outlive a test.
class EditorAppTest : public CEditorTest {
protected:
    void SetUp() override
    {
        CEditorTest::SetUp();
        // Setting a handler returns the one it replaces; setting it straight back reads the
        // current handler without changing it.
        m_previousFatal = SetFatalMessageBoxHandler(nullptr);
        SetFatalMessageBoxHandler(m_previousFatal);
        m_previousAssert = wxSetAssertHandler(nullptr);
        wxSetAssertHandler(m_previousAssert);
    }
    void TearDown() override
    {
        // Back to the test program's handlers.
        wxSetAssertHandler(m_previousAssert);
        SetFatalMessageBoxHandler(m_previousFatal);
        CEditorTest::TearDown();
    }
    // Installs both the toolkit's assertion handler and the fatal-error box handler that the
    // editor uses.
    void InstallEditorHandlers() { EditorApp_InstallGuiHandlers(); }

    wxAssertHandler_t m_previousAssert = nullptr;
    FatalMessageBoxHandler m_previousFatal = nullptr;
};

TEST_F(EditorAppTest, ToolkitAssertionsAreLoggedInsteadOfOpeningADialog)
{
    InstallEditorHandlers();
    // The capture collects console output while the assertion fires; "^1Error: " shows it was
    // printed in error colour.
    CConsoleCapture capture;
    wxFAIL_MSG("a probe of the assertion handler");
    EXPECT_TRUE(capture.Contains("^1Error: ")) << capture.All();
    EXPECT_TRUE(capture.Contains("a probe of the assertion handler")) << capture.All();
}

TEST_F(EditorAppTest, FatalErrorsAreShownInAMessageBox)
{
    InstallEditorHandlers();
    // The test fails unless a modal message dialog opens, and that dialog is answered with OK.
    wxTEST_DIALOG(ShowFatalMessageBox("Fatal Engine Error:\nsomething broke", "Fatal Engine Error"),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the fatal-error box"));
}

TEST_F(EditorAppTest, TheConsolePastesFromTheToolkitClipboard)
{
    {
        wxClipboardLocker lock;
        // The lock closes at the end of the inner block, before the console reads the clipboard.
        ASSERT_TRUE(!!lock);
        ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject("Echo pasted")));
    }
    ASSERT_TRUE(Console().GetInput().empty());
    InputEvent paste;
    paste.type = INPUTEVENT_KEY_PRESSED;
    paste.key = SDLK_v;
    paste.modifiers = KMOD_LCTRL;
    // The console's own key path receives Ctrl+V, not the toolkit's text controls.
    Console().KeyEvent(paste);
    EXPECT_EQ(Console().GetInput(), "Echo pasted");

    // Undo leaves the console's input line as it was.
    paste.key = SDLK_z;
    // The same event with z is Ctrl+Z.
    Console().KeyEvent(paste);
    EXPECT_TRUE(Console().GetInput().empty());
}

} // namespace
