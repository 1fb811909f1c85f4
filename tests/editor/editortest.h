// The editor test fixture: each test runs in a scratch working directory
// (where the frame reads and writes its layout file) and can open the real
// main frame, pump the toolkit's events and close the frame again.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "frame.h"

class wxWindow;

// Answers the frame's dialogs from queued answers and records what was asked.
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
    int RunFileDialog(wxFileDialog& dialog, wxString& path) override;
    int RunMessageDialog(wxMessageDialog& dialog) override;

    std::vector<FileRequest> m_fileRequests;
    std::vector<wxString> m_messages;       // caption, a newline, then the text
    std::vector<long> m_messageStyles;
    std::vector<FileAnswer> m_fileAnswers;  // consumed from the front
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

    // Sends a command as a click on the menu item or the tool would.
    void Command(int id);
    void ToolCommand(int id);

    std::string m_dir;          // the scratch working directory
    CMainFrame* m_frame = nullptr;
    CScriptedDialogs m_dialogs;

private:
    std::string m_previousDir;
};

// Processes pending toolkit events until done() or the pass limit; true when done.
bool PumpUntil(const std::function<bool()>& done, int passes = 2000);
// Processes whatever is pending a few times.
void Pump();
