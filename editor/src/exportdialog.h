// CExportDialog: File > Export..., the settings of an export of the open
// effect into image files (scene/sceneexport.h), the same settings
// `vorlume-cli render` takes on its command line:
//
//   output      an image sequence (frame00000.png, ...) or a sprite sheet
//               of COLUMNS x ROWS frames (sheet.png and sheet.json);
//   frame size  WIDTH x HEIGHT pixels, any size up to PREVIEWSCENE_MAX_SIZE,
//               whatever the preview canvas measures;
//   frames      a sequence: frames a second over the duration; a sheet
//               spreads its cells over the duration;
//   background  as in the preview, or transparent (premultiplied or straight
//               alpha, the background and grid left out);
//   loop, seed, camera (as in the preview, the default view of Reset View,
//   or an orbit of pitch, yaw and distance, as --camera gives it), folder.
//
// The fields are checked with SceneExport_Check: Export stays in the dialog
// and shows the reason while they do not make an export. The last settings
// are kept in the user's configuration under EXPORTDIALOG_CONFIG_PATH.
//
// Each field is a named child window ("output", "columns", "rows", "width",
// "height", "fps", "duration", "background", "loop", "seed", "camera",
// "pitch", "yaw", "distance", "folder"; "reason" shows a refusal) for tests
// to fill in as a user would.
//
// ExportDialog_Run is the whole command: the dialog through the frame's
// dialog runner, then the export with its progress (exportprogress.h) and the
// result. User-interface thread only.
#pragma once

#include <wx/dialog.h>

#include "scene/sceneexport.h"

class wxCheckBox;
class wxChoice;
class wxDirPickerCtrl;
class wxRadioBox;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxStaticText;
class CMainFrame;

#define EXPORTDIALOG_CONFIG_PATH "/Export" // where the user's configuration keeps the last settings
#define EXPORTDIALOG_DEFAULT_FOLDER "vorlume-export" // in the user's documents folder, before anything is remembered

enum EExportCamera {
    EXPORTCAMERA_PREVIEW, // the preview's view as it is now
    EXPORTCAMERA_DEFAULT, // Reset View's: pitch 20, yaw 0, distance PREVIEWSCENE_EYE_DISTANCE
    EXPORTCAMERA_ORBIT,   // the pitch, yaw and distance fields
};

class CExportDialog : public wxDialog {
public:
    // previewWidth x previewHeight: the canvas's size, the size a new user starts from.
    CExportDialog(wxWindow* parent, int previewWidth, int previewHeight);

    // The fields as export settings.
    SceneExportSettings GetSettings() const;
    // The output folder, an operating-system path.
    wxString GetFolder() const;
    void SetFolder(const wxString& folder);
    // Whether the fields make an export; otherwise false and the reason, a sentence.
    bool Check(wxString& reason) const;

    // The fields as last exported, from the user's configuration; an entry
    // that is missing or out of its field's range leaves the field alone.
    void LoadSettings();
    void SaveSettings() const;

private:
    void OnExport(wxCommandEvent& event);
    void OnFieldChanged(wxCommandEvent& event);
    // Enables the fields the output and camera use and shows the frame count.
    void UpdateFields();

    wxRadioBox* m_output = nullptr;
    wxSpinCtrl* m_columns = nullptr;
    wxSpinCtrl* m_rows = nullptr;
    wxSpinCtrl* m_width = nullptr;
    wxSpinCtrl* m_height = nullptr;
    wxSpinCtrl* m_fps = nullptr;
    wxSpinCtrlDouble* m_duration = nullptr; // seconds
    wxStaticText* m_frames = nullptr;       // the frame count the fields make
    wxChoice* m_background = nullptr;       // by ESpriteSheetAlpha
    wxCheckBox* m_loop = nullptr;
    wxSpinCtrl* m_seed = nullptr;
    wxChoice* m_camera = nullptr;           // by EExportCamera
    wxSpinCtrlDouble* m_pitch = nullptr;    // degrees
    wxSpinCtrlDouble* m_yaw = nullptr;      // degrees
    wxSpinCtrlDouble* m_distance = nullptr; // world units
    wxDirPickerCtrl* m_folder = nullptr;
    wxStaticText* m_reason = nullptr;       // why Export refused, until a field changes
};

// File > Export...: asks for the settings, exports the document's effect
// through the preview's scene and shows where the files went.
void ExportDialog_Run(CMainFrame& frame);
