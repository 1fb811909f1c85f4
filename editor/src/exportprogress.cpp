#include "exportprogress.h"

#include <wx/progdlg.h>

#include "core/console.h"
#include "effectpreview.h"
#include "frame.h"
#include "gl/statemanager.h"

bool CDialogRunner::UpdateProgress(wxProgressDialog& dialog, int value, const wxString& message)
{
    return dialog.Update(value, message);
}

namespace {

wxString FramesText(int done, int total)
{
    return wxString::Format("Frame %i of %i", done, total);
}

} // namespace

ESceneExportResult ExportProgress_Run(CMainFrame& frame, const SceneExportSettings& settings,
                                      const std::string& folder, std::vector<std::string>* written)
{
    CEffectPreview* preview = frame.GetPreview();
    if (!preview || !preview->IsInitialised() || !preview->GetContext()) {
        Console().PrintError("Unable to export: the preview has not started its graphics.\n");
        return SCENEEXPORT_FAILED;
    }
    CTransport& transport = preview->GetTransport();
    const bool playing = transport.IsPlaying();
    const long long time = transport.GetTime();
    // Paused, the preview draws nothing of its own while the progress dialog
    // lets the toolkit paint: the export's clock is the engine's meanwhile.
    preview->SetPlaying(false);

    const int total = SceneExport_GetFrameCount(settings);
    CDialogRunner& dialogs = frame.GetDialogRunner();
    ESceneExportResult result = SCENEEXPORT_FAILED;
    {
        // Auto-hidden: otherwise the last update would wait in a modal loop
        // for the user to close the finished dialog.
        wxProgressDialog progress(EXPORTPROGRESS_TITLE, FramesText(0, total), total, &frame,
                                  wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME |
                                      wxPD_REMAINING_TIME);
        // Other canvases may have drawn while the dialog came up, each with
        // its own context current: the scene draws with the preview's.
        auto usePreviewContext = [preview] {
            preview->SetCurrent(*preview->GetContext());
            States().SetContext(static_cast<uint32_t>(preview->GetStateContext()));
        };
        usePreviewContext();
        result = SceneExport_Run(
            preview->GetScene(), frame.GetDocument().GetEffect(), settings, folder,
            [&](int done, int count) {
                const bool go = dialogs.UpdateProgress(progress, done, FramesText(done, count));
                usePreviewContext();
                return go;
            },
            written);
        usePreviewContext();
    }

    // Seek replays the effect from a restart to the step shown before.
    preview->Seek(time);
    preview->SetPlaying(playing);
    frame.Refresh();
    return result;
}
