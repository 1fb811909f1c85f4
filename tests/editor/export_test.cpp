// File > Export driven through the frame's dialog runner, as a user fills
// the dialog in: its files against `vorlume-cli render` with the same
// settings, byte for byte, at sizes larger than the preview canvas; a cancel
// from the progress dialog; refused settings; the preview as it was before.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "editortest.h"
#include "effectpreview.h"
#include "exportdialog.h"
#include "frame.h"
#include "gl/statemanager.h"
#include "renderer/screeninfo.h"
#include "support/runprocess.h"
#include "support/testsupport.h"

namespace {

// Answers the Export dialog with fields a test fills in, and the progress
// dialog's updates, pressing Cancel once a given number of frames is done.
class CExportDialogs : public CScriptedDialogs {
public:
    int RunExportDialog(CExportDialog& dialog) override
    {
        ++m_exportDialogs;
        if (m_fill)
            m_fill(dialog);
        return m_exportAnswer;
    }
    bool UpdateProgress(wxProgressDialog& dialog, int value, const wxString& message) override
    {
        m_progress.push_back(value);
        m_progressMessages.push_back(message);
        if (value == m_cancelAt)
            return false;
        return CDialogRunner::UpdateProgress(dialog, value, message);
    }

    std::function<void(CExportDialog&)> m_fill; // the user's typing; may be empty
    int m_exportAnswer = wxID_OK;
    int m_cancelAt = -1; // frames done when Cancel is pressed; -1 for never
    int m_exportDialogs = 0;
    std::vector<int> m_progress;
    std::vector<wxString> m_progressMessages;
};

template <class T>
T* Field(wxWindow& dialog, const char* name)
{
    T* field = dynamic_cast<T*>(wxWindow::FindWindowByName(name, &dialog));
    EXPECT_NE(field, nullptr) << "no field " << name;
    return field;
}

// One export, in the dialog's words and in the command line's.
struct ExportCase {
    const char* name;
    const char* effect;
    bool sheet;
    int columns, rows; // a sheet
    int fps;           // a sequence
    const char* duration;
    double durationSeconds;
    int width, height;
    int background;    // the choice: 0 as in the preview, 1 premultiplied, 2 straight
    bool loop;
    int seed;
    int camera;        // EExportCamera
    float orbit[3];    // the orbit fields, or the preview's own orbit when the camera is the preview's
    std::vector<std::string> files;
};

std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Shows the dialog (not modally), presses its Export button and answers
// whether the dialog is still open; it is closed afterwards.
bool PressExport(CExportDialog& dialog)
{
    dialog.Show();
    wxWindow* button = dialog.FindWindow(wxID_OK);
    EXPECT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    const bool open = dialog.IsShown();
    dialog.Hide();
    return open;
}

class ExportTest : public CEditorTest {
protected:
    void OpenEffect(const char* name)
    {
        OpenFrame();
        m_frame->SetDialogRunner(&m_export);
        m_export.AnswerFile(wxID_OK, std::string(VORLUME_SOURCE_DIR) + "/data/effects/" + name);
        Command(wxID_OPEN);
        ASSERT_GT(Effect().GetNumSystems(), 0);
    }

    void Fill(CExportDialog& dialog, const ExportCase& c, const std::string& folder)
    {
        Field<wxRadioBox>(dialog, "output")->SetSelection(c.sheet ? 1 : 0);
        Field<wxSpinCtrl>(dialog, "columns")->SetValue(c.columns);
        Field<wxSpinCtrl>(dialog, "rows")->SetValue(c.rows);
        Field<wxSpinCtrl>(dialog, "fps")->SetValue(c.fps);
        Field<wxSpinCtrlDouble>(dialog, "duration")->SetValue(c.durationSeconds);
        Field<wxSpinCtrl>(dialog, "width")->SetValue(c.width);
        Field<wxSpinCtrl>(dialog, "height")->SetValue(c.height);
        Field<wxChoice>(dialog, "background")->SetSelection(c.background);
        Field<wxCheckBox>(dialog, "loop")->SetValue(c.loop);
        Field<wxSpinCtrl>(dialog, "seed")->SetValue(c.seed);
        Field<wxChoice>(dialog, "camera")->SetSelection(c.camera);
        if (c.camera == EXPORTCAMERA_ORBIT) {
            Field<wxSpinCtrlDouble>(dialog, "pitch")->SetValue(c.orbit[0]);
            Field<wxSpinCtrlDouble>(dialog, "yaw")->SetValue(c.orbit[1]);
            Field<wxSpinCtrlDouble>(dialog, "distance")->SetValue(c.orbit[2]);
        }
        Field<wxDirPickerCtrl>(dialog, "folder")->SetPath(wxString::FromUTF8(folder));
    }

    ProcessResult RenderWithCli(const ExportCase& c, const std::string& out)
    {
        const std::string data = std::string(VORLUME_SOURCE_DIR) + "/data";
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--data", data, "render",
                                         data + "/effects/" + c.effect, "--out", out, "--size",
                                         std::to_string(c.width) + "x" + std::to_string(c.height), "--duration",
                                         c.duration, "--seed", std::to_string(c.seed)};
        if (c.sheet)
            argv.insert(argv.end(), {"--sheet", std::to_string(c.columns) + "x" + std::to_string(c.rows)});
        else
            argv.insert(argv.end(), {"--fps", std::to_string(c.fps)});
        if (c.background > 0)
            argv.insert(argv.end(), {"--alpha", c.background == 1 ? "premultiplied" : "straight"});
        if (c.loop)
            argv.push_back("--loop");
        if (c.camera != EXPORTCAMERA_DEFAULT) {
            char camera[96];
            std::snprintf(camera, sizeof(camera), "%g,%g,%g", c.orbit[0], c.orbit[1], c.orbit[2]);
            argv.insert(argv.end(), {"--camera", camera});
        }
        return RunProcess(argv);
    }


    CExportDialogs m_export;
};

TEST_F(ExportTest, TheDialogsFilesEqualTheCommandLinesAtSizesLargerThanThePreview)
{
    const std::vector<ExportCase> cases = {
        {"sheet with premultiplied alpha, a loop and an orbit", "fire.fx", true, 3, 2, 30, "1", 1.0, 640, 600, 1,
         true, 7, EXPORTCAMERA_ORBIT, {10.0f, -30.0f, 30.0f}, {"sheet.json", "sheet.png"}},
        {"sequence over the background with the preview's camera", "magic.fx", false, 4, 4, 8, "0.5", 0.5, 700,
         520, 0, false, 3, EXPORTCAMERA_PREVIEW, {30.0f, 45.0f, 25.0f},
         {"frame00000.png", "frame00001.png", "frame00002.png", "frame00003.png"}},
        {"sheet with straight alpha from the default view", "magic.fx", true, 2, 2, 30, "0.5", 0.5, 600, 640, 2,
         false, 0, EXPORTCAMERA_DEFAULT, {20.0f, 0.0f, 20.0f}, {"sheet.json", "sheet.png"}},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenEffect(c.effect);
        CEffectPreview* preview = Preview();
        // Larger than the canvas each way: the export cannot read the window.
        ASSERT_LT(preview->GetViewWidth(), c.width) << preview->GetViewHeight();
        ASSERT_LT(preview->GetViewHeight(), c.height) << preview->GetViewWidth();
        if (c.camera == EXPORTCAMERA_PREVIEW)
            preview->GetScene().SetOrbit(c.orbit[0], c.orbit[1], c.orbit[2]);
        // Paused at a time of its own, which the export must leave alone.
        Command(ID_PLAY_PAUSE);
        ASSERT_TRUE(preview->Seek(400));
        const long long time = preview->GetTransport().GetTime();
        const std::vector<float> view = {preview->GetPan()[0],      preview->GetPan()[1],
                                         preview->GetPan()[2],      preview->GetRotation()[0],
                                         preview->GetRotation()[1], preview->GetRotation()[2]};
        const std::vector<unsigned char> before = CapturePreview();

        const std::string folder = m_dir + "/" + (c.sheet ? "sheet" : "frames") + std::to_string(&c - &cases[0]);
        m_export.m_fill = [&](CExportDialog& dialog) { Fill(dialog, c, folder); };
        m_export.m_messages.clear();
        m_export.m_progress.clear();
        Command(ID_EXPORT);
        // A sheet's frames are its cells; a sequence's are its files.
        EXPECT_EQ(m_export.m_progress.size(), c.sheet ? static_cast<size_t>(c.columns * c.rows) : c.files.size());
        ASSERT_FALSE(m_export.m_messages.empty());
        EXPECT_TRUE(m_export.m_messages.back().Contains("Exported")) << m_export.m_messages.back();
        EXPECT_TRUE(m_export.m_messages.back().Contains(wxString::FromUTF8(folder))) << m_export.m_messages.back();
        std::vector<std::string> entries = FolderEntries(folder);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, c.files);

        const std::string cliFolder = m_dir + "/cli" + std::to_string(&c - &cases[0]);
        const ProcessResult r = RenderWithCli(c, cliFolder);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const std::string& file : c.files) {
            const std::string editorBytes = ReadFileText(folder + "/" + file);
            const std::string cliBytes = ReadFileText(cliFolder + "/" + file);
            EXPECT_FALSE(editorBytes.empty()) << file;
            EXPECT_TRUE(editorBytes == cliBytes) << file << " differs from the command line's";
        }

        // The preview as it was: size, camera, time, paused, the same picture.
        EXPECT_EQ(preview->GetScene().GetWidth(), preview->GetViewWidth());
        EXPECT_EQ(preview->GetScene().GetHeight(), preview->GetViewHeight());
        EXPECT_EQ(GetScreenInfo().width, static_cast<uint32_t>(preview->GetViewWidth()));
        EXPECT_EQ(preview->GetTransport().GetTime(), time);
        EXPECT_FALSE(preview->GetTransport().IsPlaying());
        EXPECT_EQ(view, std::vector<float>({preview->GetPan()[0], preview->GetPan()[1], preview->GetPan()[2],
                                            preview->GetRotation()[0], preview->GetRotation()[1],
                                            preview->GetRotation()[2]}));
        EXPECT_TRUE(CapturePreview() == before) << "the preview shows another picture after the export";

        // The next Export starts from these settings, the folder too.
        m_export.m_fill = [&](CExportDialog& dialog) {
            EXPECT_EQ(Field<wxRadioBox>(dialog, "output")->GetSelection(), c.sheet ? 1 : 0);
            EXPECT_EQ(Field<wxSpinCtrl>(dialog, "width")->GetValue(), c.width);
            EXPECT_EQ(Field<wxSpinCtrl>(dialog, "height")->GetValue(), c.height);
            EXPECT_EQ(Field<wxChoice>(dialog, "background")->GetSelection(), c.background);
            EXPECT_EQ(Field<wxCheckBox>(dialog, "loop")->GetValue(), c.loop);
            EXPECT_EQ(Field<wxSpinCtrl>(dialog, "seed")->GetValue(), c.seed);
            EXPECT_EQ(Field<wxChoice>(dialog, "camera")->GetSelection(), c.camera);
            EXPECT_EQ(Field<wxSpinCtrlDouble>(dialog, "duration")->GetValue(), c.durationSeconds);
            EXPECT_EQ(dialog.GetFolder(), wxString::FromUTF8(folder));
        };
        m_export.m_exportAnswer = wxID_CANCEL;
        Command(ID_EXPORT);
        m_export.m_exportAnswer = wxID_OK;
        CloseFrame();
    }
}

TEST_F(ExportTest, CancellingLeavesNoFilesAndThePreviewPlaysOn)
{
    OpenEffect("magic.fx");
    const ExportCase cases[] = {
        {"sequence", "magic.fx", false, 1, 1, 10, "1", 1.0, 320, 240, 0, false, 0, EXPORTCAMERA_DEFAULT, {}, {}},
        {"sheet", "magic.fx", true, 3, 3, 30, "1", 1.0, 320, 240, 1, true, 0, EXPORTCAMERA_DEFAULT, {}, {}},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_dir + "/cancelled-" + c.name;
        m_export.m_fill = [&](CExportDialog& dialog) { Fill(dialog, c, folder); };
        m_export.m_messages.clear();
        m_export.m_progress.clear();
        m_export.m_cancelAt = 3;
        ASSERT_TRUE(Preview()->GetTransport().IsPlaying());
        Command(ID_EXPORT);
        // Cancel stopped it after the third frame: nothing more was drawn.
        EXPECT_EQ(m_export.m_progress, std::vector<int>({1, 2, 3}));
        EXPECT_EQ(m_export.m_progressMessages.back(), "Frame 3 of " + std::to_string(c.sheet ? 9 : 10));
        EXPECT_TRUE(FolderEntries(folder).empty()) << "a cancelled export left files";
        EXPECT_TRUE(m_export.m_messages.empty()) << m_export.m_messages.front();
        EXPECT_TRUE(Preview()->GetTransport().IsPlaying());
        EXPECT_EQ(Preview()->GetScene().GetWidth(), Preview()->GetViewWidth());
    }
}

TEST_F(ExportTest, SettingsThatMakeNoExportAreRefusedWithTheirReason)
{
    OpenFrame();
    m_frame->SetDialogRunner(&m_export);
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(ID_EXPORT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabel(), "&Export...\tCtrl-E");
    // An effect without systems has nothing to export.
    Command(ID_EXPORT);
    EXPECT_EQ(m_export.m_exportDialogs, 0);
    ASSERT_EQ(m_export.m_messages.size(), 1u);
    EXPECT_EQ(m_export.m_messages[0], EDITOR_TITLE "\nThe effect has no systems to export.");

    m_export.AnswerFile(wxID_OK, std::string(VORLUME_SOURCE_DIR) + "/data/effects/fire.fx");
    Command(wxID_OPEN);
    const std::string folder = m_dir + "/refused";
    const ExportCase tooLarge = {"", "fire.fx", true, 1024, 1024, 30, "1", 1.0, 4096, 4096, 0, false, 0,
                                 EXPORTCAMERA_DEFAULT, {}, {}};
    // The dialog's own Export button keeps it open and says why.
    wxString shown;
    bool stillOpen = false;
    m_export.m_fill = [&](CExportDialog& dialog) {
        Fill(dialog, tooLarge, folder);
        stillOpen = PressExport(dialog);
        shown = Field<wxStaticText>(dialog, "reason")->GetLabel();
    };
    m_export.m_exportAnswer = wxID_CANCEL;
    m_export.m_messages.clear();
    Command(ID_EXPORT);
    EXPECT_TRUE(shown.StartsWith("A sheet of 4194304x4194304 pixels is larger than")) << shown;
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(m_export.m_messages.empty());

    // A runner that answers OK anyway gets the reason in a message, and no files.
    m_export.m_fill = [&](CExportDialog& dialog) { Fill(dialog, tooLarge, folder); };
    m_export.m_exportAnswer = wxID_OK;
    Command(ID_EXPORT);
    ASSERT_EQ(m_export.m_messages.size(), 1u);
    EXPECT_TRUE(m_export.m_messages[0].StartsWith(EDITOR_TITLE "\nUnable to export: A sheet of")) << m_export.m_messages[0];
    EXPECT_TRUE(m_export.m_progress.empty());
    EXPECT_FALSE(wxDirExists(folder));

    // A valid export after it goes through, and the button lets it.
    const ExportCase valid = {"", "fire.fx", true, 2, 1, 30, "1", 1.0, 64, 48, 0, false, 0,
                              EXPORTCAMERA_DEFAULT, {}, {}};
    m_export.m_fill = [&](CExportDialog& dialog) {
        Fill(dialog, valid, folder);
        stillOpen = PressExport(dialog);
    };
    m_export.m_messages.clear();
    Command(ID_EXPORT);
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(wxFileExists(folder + "/sheet.png"));
    // Without framebuffer objects frames come from the window: a size other
    // than the canvas's is refused before anything is written.
    States().Caps().framebufferObject = false;
    const std::string noTarget = m_dir + "/no-target";
    m_export.m_fill = [&](CExportDialog& dialog) { Fill(dialog, valid, noTarget); };
    m_export.m_messages.clear();
    m_export.m_progress.clear();
    Command(ID_EXPORT);
    States().Caps().framebufferObject = true;
    ASSERT_EQ(m_export.m_messages.size(), 1u);
    EXPECT_TRUE(m_export.m_messages[0].Contains("Unable to export into")) << m_export.m_messages[0];
    EXPECT_TRUE(m_export.m_progress.empty());
    EXPECT_FALSE(wxDirExists(noTarget));
    EXPECT_EQ(Preview()->GetScene().GetWidth(), Preview()->GetViewWidth());

    // A second export into the same folder asks before it replaces the files.
    m_export.m_fill = [&](CExportDialog& dialog) { Fill(dialog, valid, folder); };
    m_export.m_messages.clear();
    m_export.AnswerMessage(wxID_NO);
    Command(ID_EXPORT);
    ASSERT_EQ(m_export.m_messages.size(), 1u);
    EXPECT_TRUE(m_export.m_messages[0].Contains("already exists")) << m_export.m_messages[0];
}

} // namespace
