#include "editortest.h"

#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "effectpreview.h"
#include "support/testsupport.h"

int CScriptedDialogs::RunFileDialog(wxFileDialog& dialog, wxString& path)
{
    m_fileRequests.push_back({dialog.GetMessage(), dialog.GetWildcard(), dialog.GetWindowStyle()});
    if (m_fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog " << dialog.GetMessage();
        return wxID_CANCEL;
    }
    FileAnswer answer = m_fileAnswers.front();
    m_fileAnswers.erase(m_fileAnswers.begin());
    if (answer.result == wxID_OK)
        path = answer.path;
    return answer.result;
}

int CScriptedDialogs::RunMessageDialog(wxMessageDialog& dialog)
{
    m_messages.push_back(dialog.GetTitle() + "\n" + dialog.GetMessage());
    m_messageStyles.push_back(dialog.GetMessageDialogStyle());
    return wxID_OK;
}

namespace {

// Dispatches at most a bounded number of pending events, then runs idle
// processing (which deletes destroyed windows). Yield would never return:
// the preview's 1 ms timer is always due again by the time a frame is drawn.
void PumpOnce()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int i = 0; i < 50 && loop && loop->Pending(); ++i)
        loop->Dispatch();
    wxTheApp->ProcessIdle();
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, int passes)
{
    for (int i = 0; i < passes; ++i) {
        if (done())
            return true;
        PumpOnce();
        wxMilliSleep(1);
    }
    return done();
}

void Pump()
{
    for (int i = 0; i < 5; ++i)
        PumpOnce();
}

void CEditorTest::SetUp()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)))
        m_previousDir = cwd;
    m_dir = TestTempDir();
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    FatalRecorder::Reset();
    CEffectPreview::ResetMouseSmoothing();
}

void CEditorTest::TearDown()
{
    CloseFrame();
    FatalRecorder::Reset();
    if (!m_previousDir.empty() && chdir(m_previousDir.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << m_previousDir;
}

CMainFrame* CEditorTest::OpenFrame()
{
    m_frame = new CMainFrame(EDITOR_TITLE, wxDefaultPosition, wxSize(640, 480));
    m_frame->SetDialogRunner(&m_dialogs);
    CEffectPreview* preview = m_frame->GetPreview();
    EXPECT_TRUE(PumpUntil([preview] { return preview->IsInitialised(); })) << "the preview never drew a frame";
    return m_frame;
}

void CEditorTest::CloseFrame()
{
    if (!m_frame)
        return;
    m_frame->Destroy();
    m_frame = nullptr;
    PumpUntil([] { return g_mainFrame == nullptr; });
    EXPECT_EQ(g_mainFrame, nullptr) << "the frame was not destroyed";
}

void CEditorTest::Command(int id)
{
    ASSERT_NE(m_frame, nullptr);
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(id);
    ASSERT_NE(item, nullptr) << "no menu item " << id;
    ASSERT_TRUE(item->IsEnabled()) << "menu item " << id << " is disabled";
    m_frame->ProcessCommand(id);
}

void CEditorTest::ToolCommand(int id)
{
    ASSERT_NE(m_frame, nullptr);
    wxToolBar* tools = m_frame->GetToolBar();
    ASSERT_NE(tools->FindById(id), nullptr) << "no tool " << id;
    ASSERT_TRUE(tools->GetToolEnabled(id)) << "tool " << id << " is disabled";
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(tools);
    if (tools->FindById(id)->CanBeToggled()) {
        // A click flips a check tool before the command arrives.
        tools->ToggleTool(id, !tools->GetToolState(id));
        event.SetInt(tools->GetToolState(id));
    }
    tools->ProcessWindowEvent(event);
}
