/*
 * Collects the settings of a scene export in a modal dialog, keeps them in the application's
 * configuration between runs, and runs the export from the main frame. Every field change calls
 * UpdateFields, which enables only the fields the chosen output and camera use and shows the frame
 * count of settings that pass SceneExport_Check. GetSettings turns the controls into a
 * SceneExportSettings. Check adds a folder test to SceneExport_Check. ExportDialog_Run shows the
 * dialog through the frame's CDialogRunner, checks again, saves the settings, asks before
 * replacing files, runs the export with its progress window and reports the result.
 */
#include "exportdialog.h"

#include <cmath>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "core/clocale.h"
#include "core/console.h"
#include "effectpreview.h"
#include "exportprogress.h"
#include "frame.h"

// The default runner shows the dialog modally. ExportDialog_Run goes through the frame's runner
// rather than calling ShowModal, so any runner can answer in its place.
int CDialogRunner::RunExportDialog(CExportDialog& dialog)
{
    return dialog.ShowModal();
}

namespace {

// Indices of m_output's buttons, in the order the constructor gives their labels.
const int OUTPUT_SEQUENCE = 0;
const int OUTPUT_SHEET = 1;
const int MAX_SEED = 2147483647;      // the spin control's range; ed_seed's too
const double MAX_DURATION = 3600.0;   // seconds a field takes; the frame limit refuses long sequences

// Numbers of the configuration in the C locale, as the editor writes every
// number to a file: a German locale must not read back "0,5" as 0.
void WriteNumber(wxConfigBase& config, const wxString& key, double value)
{
    // "%.17g" keeps enough significant digits for a double to read back as the same value.
    char text[64];
    CLocale_Format(text, sizeof(text), "%.17g", value);
    config.Write(key, wxString(text));
}

// On false the value is left untouched. A missing or empty entry, any characters after the number,
// and infinities or NaN are all refused. For example, "0,5" stops parsing at ',', so end is not at
// the terminator.
bool ReadNumber(wxConfigBase& config, const wxString& key, double& value)
{
    wxString text;
    if (!config.Read(key, &text) || text.empty())
        return false;
    char* end = nullptr;
    const std::string utf8 = text.utf8_string();
    const double read = CLocale_ToDouble(utf8.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// name becomes the window's name, not a visible label; AddRow supplies the label.
wxSpinCtrl* IntField(wxWindow* parent, const char* name, int minimum, int maximum, int value)
{
    return new wxSpinCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, minimum, maximum, value, name);
}

wxSpinCtrlDouble* DoubleField(wxWindow* parent, const char* name, double minimum, double maximum, double value,
                              double increment)
{
    wxSpinCtrlDouble* field = new wxSpinCtrlDouble(parent, wxID_ANY, wxString(), wxDefaultPosition,
                                                   wxDefaultSize, wxSP_ARROW_KEYS, minimum, maximum,
                                                   value, increment, name);
    // Two decimals are shown, so a duration of 1.5 reads 1.50.
    field->SetDigits(2);
    return field;
}

// A label and a row of controls and words, for the dialog's two-column grid.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, std::initializer_list<wxObject*> items)
{
    // The label goes in the first column. The loop row passes an empty label so the grid still
    // gets two cells per row.
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    // The list mixes controls and words as wxObject pointers; only items that are windows are
    // placed in the row.
    for (wxObject* item : items) {
        if (wxWindow* window = wxDynamicCast(item, wxWindow))
            row->Add(window, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    }
    // Proportion 1 with wxEXPAND lets the row fill the growable second column.
    grid->Add(row, 1, wxEXPAND);
}

wxStaticText* Words(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text);
}

} // namespace

CExportDialog::CExportDialog(wxWindow* parent, int previewWidth, int previewHeight)
    : wxDialog(parent, wxID_ANY, "Export", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "export")
{
    const wxString outputs[] = {"Image sequence (frame00000.png, ...)", "Sprite sheet (sheet.png and sheet.json)"};
    m_output = new wxRadioBox(this, wxID_ANY, "Output", wxDefaultPosition, wxDefaultSize, 2, outputs, 1,
                              wxRA_SPECIFY_COLS, wxDefaultValidator, "output");

    // A default-constructed SceneExportSettings supplies each starting value the preview does not
    // supply.
    const SceneExportSettings defaults;
    m_columns = IntField(this, "columns", 1, SCENEEXPORT_MAX_CELLS, 4);
    m_rows = IntField(this, "rows", 1, SCENEEXPORT_MAX_CELLS, 4);
    // A preview whose client size is not yet positive (0 x 0 before layout) falls back to the
    // default width and height.
    m_width = IntField(this, "width", 1, PREVIEWSCENE_MAX_SIZE, previewWidth > 0 ? previewWidth : defaults.width);
    m_height = IntField(this, "height", 1, PREVIEWSCENE_MAX_SIZE, previewHeight > 0 ? previewHeight : defaults.height);
    m_fps = IntField(this, "fps", 1, SCENEEXPORT_MAX_FPS, defaults.fps);
    m_duration = DoubleField(this, "duration", 0.01, MAX_DURATION, defaults.duration, 0.1);
    m_frames = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "frames");

    // GetSettings compares these indices with the SPRITESHEET_ constants, so this order must
    // follow those constants.
    const wxString backgrounds[] = {"As in the preview", "Transparent, premultiplied alpha",
                                    "Transparent, straight alpha"};
    m_background = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, backgrounds, 0,
                                wxDefaultValidator, "background");
    m_background->SetSelection(SPRITESHEET_OPAQUE);
    m_loop = new wxCheckBox(this, wxID_ANY, "Loop: start after the longest particle life", wxDefaultPosition,
                            wxDefaultSize, 0, wxDefaultValidator, "loop");
    // The range starts at 0, so the cast to unsigned in GetSettings never sees a negative seed.
    m_seed = IntField(this, "seed", 0, MAX_SEED, 0);

    // As with the backgrounds, the indices are read as EXPORTCAMERA_ values.
    const wxString cameras[] = {"As in the preview", "Default view", "Orbit"};
    m_camera = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, cameras, 0, wxDefaultValidator,
                            "camera");
    m_camera->SetSelection(EXPORTCAMERA_PREVIEW);
    m_pitch = DoubleField(this, "pitch", -360.0, 360.0, defaults.orbit[0], 5.0);
    m_yaw = DoubleField(this, "yaw", -360.0, 360.0, defaults.orbit[1], 5.0);
    m_distance = DoubleField(this, "distance", 0.01, 10000.0, defaults.orbit[2], 1.0);

    // The macro's string literal joins "/" at compile time, so the default folder lies under the
    // user's documents directory.
    m_folder = new wxDirPickerCtrl(this, wxID_ANY, wxStandardPaths::Get().GetDocumentsDir() + "/" EXPORTDIALOG_DEFAULT_FOLDER,
                                   "Choose the folder to export into", wxDefaultPosition, wxSize(360, -1),
                                   wxDIRP_USE_TEXTCTRL | wxDIRP_SMALL, wxDefaultValidator, "folder");
    // The reason text stays empty until Export fails; UpdateFields clears it on every field
    // change.
    m_reason = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "reason");
    m_reason->SetForegroundColour(*wxRED);

    // Two columns, 6 pixels between rows and 10 between columns; column 1 (the controls) takes any
    // extra width.
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 6, 10);
    grid->AddGrowableCol(1);
    AddRow(this, grid, "Sheet:", {m_columns, Words(this, "columns x"), m_rows, Words(this, "rows")});
    AddRow(this, grid, "Frame size:", {m_width, Words(this, "x"), m_height, Words(this, "pixels")});
    AddRow(this, grid, "Frame rate:", {m_fps, Words(this, "frames a second")});
    AddRow(this, grid, "Duration:", {m_duration, Words(this, "seconds"), m_frames});
    AddRow(this, grid, "Background:", {m_background});
    AddRow(this, grid, wxString(), {m_loop});
    AddRow(this, grid, "Seed:", {m_seed});
    AddRow(this, grid, "Camera:", {m_camera, Words(this, "pitch"), m_pitch, Words(this, "yaw"), m_yaw,
                                   Words(this, "distance"), m_distance});
    // The folder row is added directly rather than through AddRow, because AddRow gives its
    // windows proportion 0 and the picker must stretch.
    grid->Add(new wxStaticText(this, wxID_ANY, "Folder:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_folder, 1, wxEXPAND);

    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer;
    // With the id wxID_OK, the dialog's own handling closes it with wxID_OK once OnExport lets the
    // event through.
    wxButton* exportButton = new wxButton(this, wxID_OK, "&Export");
    exportButton->SetDefault();
    buttons->AddButton(exportButton);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_output, 0, wxEXPAND | wxALL, 10);
    top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(m_reason, 0, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    // OnExport runs first for the Export button and decides whether the click goes on to close the
    // dialog.
    Bind(wxEVT_BUTTON, &CExportDialog::OnExport, this, wxID_OK);
    // Every change of the output, a choice or a spin field recomputes the enabled fields and the
    // frame count.
    Bind(wxEVT_RADIOBOX, &CExportDialog::OnFieldChanged, this);
    Bind(wxEVT_CHOICE, &CExportDialog::OnFieldChanged, this);
    Bind(wxEVT_SPINCTRL, &CExportDialog::OnFieldChanged, this);
    Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { UpdateFields(); });
    // Sets the enabled states and frame count for the starting values before the dialog is shown.
    UpdateFields();
}

// A sheet reads columns and rows, and a sequence reads fps. The other group keeps its
// SceneExportSettings default, whatever the disabled fields show.
SceneExportSettings CExportDialog::GetSettings() const
{
    SceneExportSettings settings;
    settings.width = m_width->GetValue();
    settings.height = m_height->GetValue();
    settings.duration = m_duration->GetValue();
    settings.seed = static_cast<unsigned>(m_seed->GetValue());
    if (m_output->GetSelection() == OUTPUT_SHEET) {
        settings.columns = m_columns->GetValue();
        settings.rows = m_rows->GetValue();
    } else {
        settings.fps = m_fps->GetValue();
    }
    // Any selection other than the two transparent ones, including none (-1), becomes
    // SPRITESHEET_OPAQUE.
    const int background = m_background->GetSelection();
    settings.alpha = background == SPRITESHEET_PREMULTIPLIED ? SPRITESHEET_PREMULTIPLIED
                     : background == SPRITESHEET_STRAIGHT    ? SPRITESHEET_STRAIGHT
                                                             : SPRITESHEET_OPAQUE;
    settings.loop = m_loop->GetValue();
    // The preview camera takes the default branch and leaves useOrbit at its default.
    switch (m_camera->GetSelection()) {
    case EXPORTCAMERA_DEFAULT:
        settings.useOrbit = true; // the defaults are Reset View's
        break;
    case EXPORTCAMERA_ORBIT:
        settings.useOrbit = true;
        settings.orbit[0] = static_cast<float>(m_pitch->GetValue());
        settings.orbit[1] = static_cast<float>(m_yaw->GetValue());
        settings.orbit[2] = static_cast<float>(m_distance->GetValue());
        break;
    default:
        break;
    }
    return settings;
}

wxString CExportDialog::GetFolder() const
{
    return m_folder->GetPath();
}

void CExportDialog::SetFolder(const wxString& folder)
{
    m_folder->SetPath(folder);
}

// The folder is tested first, so an empty folder is the reason reported even when other fields
// fail too.
bool CExportDialog::Check(wxString& reason) const
{
    if (GetFolder().empty()) {
        reason = "Choose a folder to export into.";
        return false;
    }
    std::string why;
    if (SceneExport_Check(GetSettings(), why))
        return true;
    // The check words its reasons for any host; a sentence here.
    reason = wxString::FromUTF8(why);
    // The first letter is raised and a full stop appended; a reason "x is too large" becomes "X is
    // too large.".
    if (!reason.empty())
        reason = reason.Left(1).Upper() + reason.Mid(1) + ".";
    return false;
}

void CExportDialog::OnExport(wxCommandEvent& event)
{
    wxString reason;
    if (!Check(reason)) {
        m_reason->SetLabel(reason);
        // Layout and Fit grow the dialog so a long reason shows in full.
        Layout();
        Fit();
        return; // the dialog stays open
    }
    // A failed check returns without Skip, which consumes the click.
    event.Skip(); // the dialog's own handling ends it with wxID_OK
}

void CExportDialog::OnFieldChanged(wxCommandEvent&)
{
    UpdateFields();
}

// Enabling happens before GetSettings, and the count text appears only when the settings pass the
// check.
void CExportDialog::UpdateFields()
{
    const bool sheet = m_output->GetSelection() == OUTPUT_SHEET;
    m_columns->Enable(sheet);
    m_rows->Enable(sheet);
    m_fps->Enable(!sheet);
    const bool orbit = m_camera->GetSelection() == EXPORTCAMERA_ORBIT;
    m_pitch->Enable(orbit);
    m_yaw->Enable(orbit);
    m_distance->Enable(orbit);

    const SceneExportSettings settings = GetSettings();
    std::string why;
    if (SceneExport_Check(settings, why)) {
        const int frames = SceneExport_GetFrameCount(settings);
        char text[96];
        // The rate shown is the layout's fps, which for a sheet comes from SceneExport_GetLayout
        // rather than from the disabled fps field.
        CLocale_Format(text, sizeof(text), "= %i frame(s) at %.4g frames a second", frames,
                       SceneExport_GetLayout(settings).fps);
        m_frames->SetLabel(text);
    } else {
        m_frames->SetLabel(wxString());
    }
    m_reason->SetLabel(wxString());
}

// Without the configuration group, as on a first run, every field keeps the constructor's values,
// including the preview's size.
void CExportDialog::LoadSettings()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || !config->HasGroup(EXPORTDIALOG_CONFIG_PATH))
        return;
    const wxString path = EXPORTDIALOG_CONFIG_PATH "/";
    // Each entry within its field's range, or the field keeps its value.
    auto readInt = [&](const char* key, wxSpinCtrl* field) {
        long value = 0;
        if (config->Read(path + key, &value) && value >= field->GetMin() && value <= field->GetMax())
            field->SetValue(static_cast<int>(value));
    };
    auto readDouble = [&](const char* key, wxSpinCtrlDouble* field) {
        double value = 0;
        if (ReadNumber(*config, path + key, value) && value >= field->GetMin() && value <= field->GetMax())
            field->SetValue(value);
    };
    // One helper serves the radio box and both choices through their common item-container base;
    // the index must be below the item count.
    auto readChoice = [&](const char* key, wxItemContainerImmutable* field) {
        long value = 0;
        if (config->Read(path + key, &value) && value >= 0 && value < static_cast<long>(field->GetCount()))
            field->SetSelection(static_cast<int>(value));
    };
    readChoice("Output", m_output);
    readInt("Columns", m_columns);
    readInt("Rows", m_rows);
    readInt("Width", m_width);
    readInt("Height", m_height);
    readInt("Fps", m_fps);
    readDouble("Duration", m_duration);
    readChoice("Background", m_background);
    // A missing Loop entry keeps the checkbox's current value as the default.
    m_loop->SetValue(config->ReadBool(path + "Loop", m_loop->GetValue()));
    readInt("Seed", m_seed);
    readChoice("Camera", m_camera);
    readDouble("Pitch", m_pitch);
    readDouble("Yaw", m_yaw);
    readDouble("Distance", m_distance);
    wxString folder;
    if (config->Read(path + "Folder", &folder) && !folder.empty())
        SetFolder(folder);
    // Brings the enabled states and frame count in line with the loaded values.
    UpdateFields();
}

// Every field is written, disabled ones too, so switching the output or camera later brings back
// their last values. Flush commits them at once.
void CExportDialog::SaveSettings() const
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    const wxString path = EXPORTDIALOG_CONFIG_PATH "/";
    config->Write(path + "Output", m_output->GetSelection());
    config->Write(path + "Columns", m_columns->GetValue());
    config->Write(path + "Rows", m_rows->GetValue());
    config->Write(path + "Width", m_width->GetValue());
    config->Write(path + "Height", m_height->GetValue());
    config->Write(path + "Fps", m_fps->GetValue());
    WriteNumber(*config, path + "Duration", m_duration->GetValue());
    config->Write(path + "Background", m_background->GetSelection());
    config->Write(path + "Loop", m_loop->GetValue());
    config->Write(path + "Seed", m_seed->GetValue());
    config->Write(path + "Camera", m_camera->GetSelection());
    WriteNumber(*config, path + "Pitch", m_pitch->GetValue());
    WriteNumber(*config, path + "Yaw", m_yaw->GetValue());
    WriteNumber(*config, path + "Distance", m_distance->GetValue());
    config->Write(path + "Folder", GetFolder());
    config->Flush();
}

// Every dialog goes through the frame's CDialogRunner, so each step can be answered by another
// runner.
void ExportDialog_Run(CMainFrame& frame)
{
    CDialogRunner& dialogs = frame.GetDialogRunner();
    auto show = [&](const wxString& text, long style) {
        wxMessageDialog message(&frame, text, EDITOR_TITLE, style);
        return dialogs.RunMessageDialog(message);
    };
    // An effect without systems is refused before the dialog opens.
    if (frame.GetDocument().GetNumSystems() == 0) {
        show("The effect has no systems to export.", wxOK | wxICON_INFORMATION);
        return;
    }
    CEffectPreview* preview = frame.GetPreview();
    // The frame size starts at the preview's client size, unless LoadSettings replaces it with a
    // saved size.
    CExportDialog dialog(&frame, preview->GetViewWidth(), preview->GetViewHeight());
    // Saved settings are loaded after construction, so they replace the constructor's starting
    // values.
    dialog.LoadSettings();
    if (dialogs.RunExportDialog(dialog) != wxID_OK)
        return;
    // The dialog's own Export button checked the fields; a runner may not have.
    wxString reason;
    if (!dialog.Check(reason)) {
        show("Unable to export: " + reason, wxOK | wxICON_ERROR);
        return;
    }
    // Settings are saved only after a passing check, so a refused export leaves the stored
    // settings as they were.
    dialog.SaveSettings();
    const SceneExportSettings settings = dialog.GetSettings();
    const wxString folder = dialog.GetFolder();
    const bool sheet = SceneExport_IsSheet(settings);
    // A new export replaces the files of one before it, but never unasked.
    const wxString first = folder + "/" + (sheet ? "sheet.png" : "frame00000.png");
    if (wxFileExists(first)) {
        wxMessageDialog question(&frame, wxString::Format("%s already exists. Replace the export in %s?", first, folder),
                                 EDITOR_TITLE, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        question.SetYesNoLabels("&Replace", "&Keep");
        if (dialogs.RunMessageDialog(question) != wxID_YES)
            return;
    }

    std::vector<std::string> written;
    const ESceneExportResult result = ExportProgress_Run(frame, settings, folder.utf8_string(), &written);
    if (result == SCENEEXPORT_CANCELLED)
        return; // nothing was written, and the user knows why
    if (result == SCENEEXPORT_FAILED) {
        show(wxString::Format("Unable to export into %s. The console says why.", folder), wxOK | wxICON_ERROR);
        return;
    }
    // The count comes from the same settings the export used, so it matches what the dialog
    // showed.
    const int frames = SceneExport_GetFrameCount(settings);
    // The writers logged the files under their hidden names; this is where they are.
    Console().Print(" ^5- ^15Exported ^13%i^15 frame(s) into ^13%s\n", frames, folder.utf8_string().c_str());
    const wxString what = sheet ? wxString::Format("a sheet of %i frames (sheet.png and sheet.json)", frames)
                                : wxString::Format("%i frame(s) (frame00000.png to frame%05i.png)", frames, frames - 1);
    wxMessageDialog done(&frame, wxString::Format("Exported %s into\n%s", what, folder), EDITOR_TITLE,
                         wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION);
    // Yes means open the folder; No or any other answer ends here with the export already written.
    done.SetYesNoLabels("&Open Folder", "&Close");
    if (dialogs.RunMessageDialog(done) != wxID_YES)
        return;
    // The export is done whatever happens here: a desktop without a file
    // manager only costs the look at it.
    if (!wxLaunchDefaultApplication(folder))
        show(wxString::Format("No file manager could open %s.", folder), wxOK | wxICON_WARNING);
}
