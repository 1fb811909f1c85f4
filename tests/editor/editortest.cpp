#include "editortest.h"

#include <unistd.h>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "effectpreview.h"
#include "support/testsupport.h"

std::vector<unsigned char> CEditorTest::CapturePreview()
{
    Preview()->Render(false);
    // The frame may have had other canvases draw after it, each with its own context.
    Preview()->SetCurrent(*Preview()->GetContext());
    const int w = Preview()->GetViewWidth(), h = Preview()->GetViewHeight();
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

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
    const long style = dialog.GetMessageDialogStyle();
    m_messages.push_back(dialog.GetTitle() + "\n" + dialog.GetMessage());
    m_messageStyles.push_back(style);
    const bool question = (style & wxYES_NO) != 0;
    m_messageButtons.push_back(question ? dialog.GetYesLabel() + "|" + dialog.GetNoLabel() + "|" +
                                              dialog.GetCancelLabel()
                                        : wxString());
    if (!m_messageAnswers.empty()) {
        const int answer = m_messageAnswers.front();
        m_messageAnswers.erase(m_messageAnswers.begin());
        return answer;
    }
    return question ? wxID_NO : wxID_OK;
}

namespace {

// Dispatches at most a bounded number of pending events, then does what the
// toolkit's own idle handler does: handles queued events (CallAfter, events
// other objects queued) and runs idle processing (which deletes destroyed
// windows). That idle handler itself never runs here: it has the lowest
// priority, and Dispatch is only called while something more urgent is
// pending. Yield would never return: the preview's 1 ms timer is always due
// again by the time a frame is drawn.
void PumpOnce()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int i = 0; i < 50 && loop && loop->Pending(); ++i)
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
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
    // A configuration of the test's own, so that nothing reaches the user's.
    delete wxConfigBase::Set(new wxFileConfig("vorlume", wxEmptyString, wxString::FromUTF8(m_dir + "/vorlume.cfg"),
                                              wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
}

void CEditorTest::TearDown()
{
    CloseFrame();
    delete wxConfigBase::Set(nullptr);
    FatalRecorder::Reset();
    if (!m_previousDir.empty() && chdir(m_previousDir.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << m_previousDir;
}

CMainFrame* CEditorTest::OpenFrame()
{
    m_frame = new CMainFrame(m_document, EDITOR_TITLE, wxDefaultPosition, wxSize(640, 480));
    m_frame->SetDialogRunner(&m_dialogs);
    m_frameRef = m_frame;
    CEffectPreview* preview = m_frame->GetPreview();
    EXPECT_TRUE(PumpUntil([preview] { return preview->IsInitialised(); })) << "the preview never drew a frame";
    return m_frame;
}

void CEditorTest::CloseFrame()
{
    if (!m_frame)
        return;
    m_frameRef = m_frame; // for frames a test made itself
    m_frame->Destroy();
    EXPECT_TRUE(WaitForFrameGone()) << "the frame was not destroyed";
}

bool CEditorTest::WaitForFrameGone()
{
    const bool gone = PumpUntil([this] { return !m_frameRef; });
    if (gone)
        m_frame = nullptr;
    return gone;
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
