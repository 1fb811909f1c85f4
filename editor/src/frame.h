// CMainFrame: the editor's main window and its document.
//
// The frame owns the menu bar, the toolbar, the four-field status bar, the
// image list, the docking layout with every dock window, and the effect
// preview in the central pane. Its commands are the only code that changes
// which effect or which system is edited:
//   g_effect          the effect being edited (the file behind it: GetFileName)
//   g_selectedSystem  -1, or an index below g_effect.GetNumSystems()
// The particle manager may hold live systems started from g_effect's
// definitions, so every command that deletes or replaces a definition resets
// the particle manager first.
//
// The Remove command is enabled exactly while a system is selected, the Add
// command while the effect holds fewer than PARTICLE_EFFECT_MAX_SYSTEMS.
// Checks that guard an index report an assertion and return without acting.
//
// One frame at a time (g_mainFrame). User-interface thread only.
#pragma once

#include <wx/frame.h>

#include "particle/particleeffect.h"

class wxFileDialog;
class wxImageList;
class wxMenuItem;
class wxMessageDialog;
class wxStatusBar;
class CConsole;
class CDockWindow;
class CEffectPreview;
class CLayoutManager;
class CPropertiesDock;

#define EDITOR_TITLE "Vorlume v0.71"
#define EDITOR_LAYOUT_FILE "vlmLayout.cfg" // relative: the working directory's
#define EDITOR_EFFECT_WILDCARD "Particle Effect File (*.fx) |*.fx|All Files (*.*)|*.*"

// Command ids of the menus and tools (the standard ids serve New, Open, Save,
// Save As, Exit and About).
enum EEditorCommand {
    ID_ENABLE_GLSL = 10001,
    ID_SHOW_CONSOLE = 10003,
    ID_SHOW_SYSTEMS = 10004,
    ID_SHOW_PROPERTIES = 10005,
    ID_SHOW_GRAPH = 10006,
    ID_RESET_VIEW = 10007,
    ID_EMIT = 10053,
    ID_MOVE_NONE = 10054,
    ID_MOVE_LINE = 10055,
    ID_MOVE_CIRCLE = 10056,
    ID_BG_NONE = 10060,
    ID_BG_CHECKERED = 10061,
    ID_BG_GRADIENT = 10062,
    ID_ADD_SYSTEM = 10101,
    ID_REMOVE_SYSTEM = 10102,
    ID_RELOAD = 10106,
};

class CMainFrame;

extern CParticleEffect g_effect;
extern int g_selectedSystem;
extern CMainFrame* g_mainFrame; // the frame while it exists, else null

// Shows the frame's modal dialogs. Tests install their own runner to answer
// dialogs without a user.
class CDialogRunner {
public:
    virtual ~CDialogRunner() = default;
    // Shows the dialog; on wxID_OK, path is the chosen file.
    virtual int RunFileDialog(wxFileDialog& dialog, wxString& path);
    virtual int RunMessageDialog(wxMessageDialog& dialog);
};

class CMainFrame : public wxFrame {
public:
    CMainFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~CMainFrame() override;

    // Makes newId (-1 for none) the selected system and enables Remove to match.
    void SelectSystem(int newId);
    // Enables Add below the system limit; with no systems, selects none.
    void UpdateSystemCommands();

    // Status fields 3, 2 and 1.
    void SetStatusFps(float fps);
    void SetStatusActiveSystems(int count);
    void SetStatusCamera(const float pan[3]);
    // Once the renderer knows whether GLSL is there.
    void SetGlslMenuState(bool available);

    wxImageList* GetImageList() const { return m_images; }
    const wxString& GetFileName() const { return m_fileName; }
    CEffectPreview* GetPreview() const { return m_preview; }
    CLayoutManager* GetLayoutManager() const { return m_layoutManager; }
    CConsole* GetConsoleWindow() const { return m_console; }
    CDockWindow* GetPropertiesDockWindow() const { return m_propertiesDockWindow; }
    CDockWindow* GetSystemsDock() const { return m_systemsDock; }
    CDockWindow* GetGraphDockWindow() const { return m_graphDockWindow; }

    // Replaces the effect with the one at path (an operating-system path), as Open does.
    void OpenEffect(const wxString& path);
    // Null restores the runner that shows dialogs to the user. Not owned.
    void SetDialogRunner(CDialogRunner* runner);

private:
    void CreateMenus();
    void CreateTools();
    void CreateDocks();
    void LoadDockLayout();
    void ApplyDefaultLayout();
    void SaveDockLayout();
    void SetTitleFile(const wxString& fileName);
    void SetRemoveEnabled(bool enabled);
    void ToggleDock(CDockWindow* window);
    void SetBackground(int mode);
    void SetMovement(int mode);

    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnAddSystem(wxCommandEvent& event);
    void OnRemoveSystem(wxCommandEvent& event);
    void OnBackground(wxCommandEvent& event);
    void OnMovement(wxCommandEvent& event);
    void OnEnableGlsl(wxCommandEvent& event);
    void OnShowDock(wxCommandEvent& event);
    void OnResetView(wxCommandEvent& event);
    void OnEmit(wxCommandEvent& event);
    void OnReload(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    CLayoutManager* m_layoutManager = nullptr; // owned; deleted after the layout file is written
    wxString m_fileName;                       // current effect file; empty: none yet
    wxStatusBar* m_statusBar = nullptr;
    wxImageList* m_images = nullptr;           // owned
    CEffectPreview* m_preview = nullptr;
    wxMenuItem* m_bgNone = nullptr;
    wxMenuItem* m_bgCheckered = nullptr;
    wxMenuItem* m_bgGradient = nullptr;
    wxWindow* m_shadersDock = nullptr;         // the "Shaders" picker (CShadersDock); hidden until asked
    CConsole* m_console = nullptr;
    CDockWindow* m_propertiesDockWindow = nullptr;
    CPropertiesDock* m_properties = nullptr;   // client of m_propertiesDockWindow
    CDockWindow* m_systemsDock = nullptr;
    CDockWindow* m_graphDockWindow = nullptr;
    wxMenuItem* m_enableGlsl = nullptr;
    wxMenuItem* m_showConsole = nullptr;
    wxMenuItem* m_showSystems = nullptr;
    wxMenuItem* m_showProperties = nullptr;
    wxMenuItem* m_addSystem = nullptr;
    wxMenuItem* m_removeSystem = nullptr;
    CDialogRunner* m_dialogs;                  // not owned
};
