// CEditorApp: the application object. It starts the engine inside the
// editor's process, creates the effect document and the main frame that
// shows it, and stops the engine at exit.
//
// Start-up: Engine_Initialize, the console's clipboard, the virtual file
// system on the data folder beside the executable, the toolkit banner, then
// the main frame. The GL side of the engine starts later, on the preview's
// first frame. Exit (after the frame is gone): the document, then
// Engine_BeginShutdown, the particle manager and the GL resources released,
// the file system shut down, Engine_Shutdown.
//
// The user's configuration (recent files, the properties' name column) is
// the toolkit's default one for the application name "vorlume".
//
// The steps around the frame are free functions so that the editor tests
// start and stop the engine exactly as the program does.
#pragma once

#include <memory>

#include <wx/app.h>

class CEffectDocument;

class CEditorApp : public wxApp {
public:
    CEditorApp();
    ~CEditorApp() override;
    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<CEffectDocument> m_document; // the open effect; outlives the main frame
};

// Start-up steps before the main frame; false when the engine cannot run.
bool EditorApp_StartEngine();
// The exit routine's steps; call after the main frame is destroyed.
void EditorApp_StopEngine();
// Toolkit assertions go to the log (and standard error) instead of a dialog,
// and fatal engine errors are shown in a message box.
void EditorApp_InstallGuiHandlers();
// The toolkit's version and build, as the start-up banner shows it.
wxString EditorApp_ToolkitBuild();
