// The editor test fixture: each test runs in a scratch working directory
// (where the frame reads and writes its layout file) with a configuration
// file of its own there (recent files, column widths), and can open the real
// main frame over a document of its own, pump the toolkit's events and close
// the frame again.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/weakref.h>

#include "effectdocument.h"
#include "frame.h"

class wxWindow;

// Answers the frame's dialogs from queued answers and records what was asked.
// A message box nobody queued an answer for gets OK, and a question (Save /
// Don't Save / Cancel) "Don't Save": the editor's answer from before it asked.
class CScriptedDialogs : public CDialogRunner {
public:
    struct FileAnswer {
        int result;      // wxID_OK or wxID_CANCEL
        wxString path;   // the file chosen on OK
    };
    struct FileRequest {
        wxString title;
        wxString wildcard;
        long style;
    };

    void AnswerFile(int result, const wxString& path = wxString()) { m_fileAnswers.push_back({result, path}); }
    // wxID_YES (Save), wxID_NO (Don't Save), wxID_CANCEL or wxID_OK.
    void AnswerMessage(int result) { m_messageAnswers.push_back(result); }
    int RunFileDialog(wxFileDialog& dialog, wxString& path) override;
    int RunMessageDialog(wxMessageDialog& dialog) override;

    std::vector<FileRequest> m_fileRequests;
    std::vector<wxString> m_messages;       // caption, a newline, then the text
    std::vector<long> m_messageStyles;
    std::vector<wxString> m_messageButtons; // a question's button labels, "Yes|No|Cancel"; empty otherwise
    std::vector<FileAnswer> m_fileAnswers;  // consumed from the front
    std::vector<int> m_messageAnswers;      // consumed from the front
};

class CEditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the main frame as the application does and waits until its
    // preview is on screen; the frame answers dialogs through m_dialogs.
    CMainFrame* OpenFrame();
    // Destroys the frame (writing the layout file) and lets the toolkit finish.
    void CloseFrame();
    // Pumps events until the frame is gone (after a close that was not
    // vetoed); true when it went, and then m_frame is null.
    bool WaitForFrameGone();

    // Sends a command as a click on the menu item or the tool would.
    void Command(int id);
    void ToolCommand(int id);

    // The frame's preview, and one frame of it drawn into its back buffer and
    // read back (RGB, rows from the bottom).
    CEffectPreview* Preview() { return m_frame->GetPreview(); }
    std::vector<unsigned char> CapturePreview();

    // The document the frame shows, its effect, and the selected system's index.
    CEffectDocument& Document() { return m_document; }
    CParticleEffect& Effect() { return m_document.GetEffect(); }
    int SelectedIndex() const { return m_document.GetSelection(); }

    std::string m_dir;          // the scratch working directory
    CEffectDocument m_document; // what the application owns in the program
    CMainFrame* m_frame = nullptr;
    wxWeakRef<CMainFrame> m_frameRef; // m_frame, and null once the toolkit has deleted it
    CScriptedDialogs m_dialogs;

private:
    std::string m_previousDir;
};

// Processes pending toolkit events until done() or the pass limit; true when done.
bool PumpUntil(const std::function<bool()>& done, int passes = 2000);
// Processes whatever is pending a few times.
void Pump();
