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
// Command line: vorlume [--autosave SECONDS] [FILE.fx]. The effect opens at
// once; --autosave overrides the user's autosave interval for this run (0:
// off). Unsaved work of an editor that did not exit cleanly is offered once
// the window shows (recovery.h); while the editor runs, autosave
// (autosave.h) keeps a copy of unsaved work, and a clean exit removes it.
//
// The steps around the frame are free functions so that the editor tests
// start and stop the engine exactly as the program does.
#pragma once

#include <memory>

#include <wx/app.h>

class CAutosave;
class CEffectDocument;
class CRecoverySession;

#define EDITOR_MAX_AUTOSAVE_SECONDS 86400 // a day; larger intervals are refused

// What the command line asks for.
struct EditorOptions {
    wxString effect;          // the effect to open; empty for none
    int autosaveSeconds = -1; // -1: the user's setting
};

class CEditorApp : public wxApp {
public:
    CEditorApp();
    ~CEditorApp() override;
    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<CEffectDocument> m_document; // the open effect; outlives the main frame
    std::unique_ptr<CRecoverySession> m_session; // this editor's recovery files
    std::unique_ptr<CAutosave> m_autosave;       // listens to m_document; goes before it
};

// Reads the arguments after the program's name; false, with the reason in
// error, for an argument it does not understand.
bool EditorApp_ParseCommandLine(const wxArrayString& arguments, EditorOptions& options, wxString& error);
// Start-up steps before the main frame; false when the engine cannot run.
bool EditorApp_StartEngine();
// The exit routine's steps; call after the main frame is destroyed.
void EditorApp_StopEngine();
// Toolkit assertions go to the log (and standard error) instead of a dialog,
// and fatal engine errors are shown in a message box.
void EditorApp_InstallGuiHandlers();
// The toolkit's version and build, as the start-up banner shows it.
wxString EditorApp_ToolkitBuild();
