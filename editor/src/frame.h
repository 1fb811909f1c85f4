// CMainFrame: the editor's main window.
//
// The frame owns the menu bar, the toolbar, the four-field status bar, the
// image list, the docking layout with every dock window, and the effect
// preview in the central pane. It shows the open effect (CEffectDocument,
// owned by the application) and turns menu and tool commands into the
// document's operations; the docks and the preview listen to the document
// themselves, so the frame never tells one pane about another.
//
// The Remove command is enabled exactly while a system is selected, the Add
// command while the effect holds fewer than PARTICLE_EFFECT_MAX_SYSTEMS.
// Checks that guard an index report an assertion and return without acting.
//
// Unsaved work is never dropped without asking: New, Open, opening a recent
// or dropped file and closing the window ask "Save changes to NAME?" (Save,
// Don't Save, Cancel) while the document is modified, and Cancel (or a save
// that fails or is cancelled) leaves everything as it was. Every dialog goes
// through the frame's CDialogRunner, so tests answer them.
//
// The title is the product title, " - " and the file name when there is one,
// and "*" at the end while there are unsaved changes.
//
// The window opens where the user's configuration says it was last closed
// (maximised again when it was), as long as that place is on a display the
// machine has now; otherwise at about four fifths of the display, centred.
// Without a layout file the dock windows take the default layout: Systems
// docked on the left, Properties on the right, the Particle Graph and the
// console along the bottom; View > Reset Layout returns to it.
//
// User-interface thread only.
#pragma once

#include <memory>

#include <wx/frame.h>

#include "effectdocument.h"

class wxFileDialog;
class wxProgressDialog;
class wxFileHistory;
class wxImageList;
class wxMenu;
class wxMenuItem;
class wxMessageDialog;
class wxStatusBar;
class CConsole;
class CDockWindow;
class CEffectPreview;
class CExportDialog;
class CLayoutManager;
class CPropertiesDock;
class CShadersDock;
class CLiveReload;
class CSplineEditor;
class CTransportControls;

#define EDITOR_TITLE "Vorlume v0.71"
#define EDITOR_LAYOUT_FILE "vlmLayout.cfg" // relative: the working directory's
#define EDITOR_EFFECT_WILDCARD "Particle Effect File (*.fx) |*.fx|All Files (*.*)|*.*"
#define EDITOR_MAX_RECENT_FILES 9          // entries of File > Open Recent, newest first
#define EDITOR_RECENT_FILES_PATH "/RecentFiles" // where the user's configuration keeps them
// Where the user's configuration keeps the main window's place: the entries
// X, Y, Width, Height (its rectangle when neither maximised nor minimised,
// screen pixels) and Maximized (0 or 1).
#define EDITOR_WINDOW_PATH "/MainWindow"

// Command ids of the menus and tools (the standard ids serve New, Open, Save,
// Save As, Exit, Undo, Redo and About; wxID_FILE1 and on the recent files).
enum EEditorCommand {
    ID_ENABLE_GLSL = 10001,
    ID_SHOW_CONSOLE = 10003,
    ID_SHOW_SYSTEMS = 10004,
    ID_SHOW_PROPERTIES = 10005,
    ID_SHOW_GRAPH = 10006,
    ID_RESET_VIEW = 10007,
    ID_RESET_LAYOUT = 10008,
    ID_EXPORT = 10009,
    ID_EMIT = 10053,
    ID_MOVE_NONE = 10054,
    ID_MOVE_LINE = 10055,
    ID_MOVE_CIRCLE = 10056,
    ID_BG_NONE = 10060,
    ID_BG_CHECKERED = 10061,
    ID_BG_GRADIENT = 10062,
    ID_PLAY_PAUSE = 10070,
    ID_STEP_FORWARD = 10071,
    ID_SLOWER = 10072,
    ID_FASTER = 10073,
    ID_SPEED = 10074,
    ID_TIME = 10075,
    ID_TIME_TEXT = 10076,
    ID_ADD_SYSTEM = 10101,
    ID_REMOVE_SYSTEM = 10102,
    ID_DUPLICATE_SYSTEM = 10103,
    ID_MOVE_SYSTEM_UP = 10104,
    ID_MOVE_SYSTEM_DOWN = 10105,
    ID_RELOAD = 10106,
};

// Shows the frame's modal dialogs. Tests install their own runner to answer
// dialogs without a user.
class CDialogRunner {
public:
    virtual ~CDialogRunner() = default;
    // Shows the dialog; on wxID_OK, path is the chosen file.
    virtual int RunFileDialog(wxFileDialog& dialog, wxString& path);
    // The modal result: wxID_OK, or wxID_YES, wxID_NO and wxID_CANCEL for a question.
    virtual int RunMessageDialog(wxMessageDialog& dialog);
    // File > Export's settings; wxID_OK exports with the dialog's fields.
    virtual int RunExportDialog(CExportDialog& dialog);
    // Moves a progress dialog on to value with message; false once the user cancelled.
    virtual bool UpdateProgress(wxProgressDialog& dialog, int value, const wxString& message);
};

class CMainFrame : public wxFrame, private CEffectDocumentListener {
public:
    CMainFrame(CEffectDocument& document, const wxString& title, const wxPoint& pos, const wxSize& size);
    ~CMainFrame() override;

    // Makes newId (-1 for none) the selected system.
    void SelectSystem(int newId);
    // Enables Add below the system limit; with no systems, selects none.
    void UpdateSystemCommands();

    // Status fields 3, 2 and 1.
    void SetStatusFps(float fps);
    void SetStatusActiveSystems(int count);
    void SetStatusCamera(const float pan[3]);
    // Once the renderer knows whether GLSL is there.
    void SetGlslMenuState(bool available);

    CEffectDocument& GetDocument() const { return m_document; }
    wxImageList* GetImageList() const { return m_images; }
    const wxString& GetFileName() const { return m_document.GetFileName(); }
    CEffectPreview* GetPreview() const { return m_preview; }
    CLayoutManager* GetLayoutManager() const { return m_layoutManager; }
    CConsole* GetConsoleWindow() const { return m_console; }
    CDockWindow* GetPropertiesDockWindow() const { return m_propertiesDockWindow; }
    CPropertiesDock* GetPropertiesDock() const { return m_properties; }
    CDockWindow* GetSystemsDock() const { return m_systemsDock; }
    CDockWindow* GetGraphDockWindow() const { return m_graphDockWindow; }
    CSplineEditor* GetSplineEditor() const { return m_splineEditor; }
    CShadersDock* GetShadersDock() const { return m_shadersDock; }
    CTransportControls* GetTransportControls() const { return m_transportControls.get(); }
    wxFileHistory* GetRecentFiles() const { return m_recentFiles.get(); }

    // Replaces the effect with the one at path (an operating-system path);
    // a file that cannot be read keeps the effect and says why in a dialog.
    // True when the effect was replaced. Asks nothing about unsaved changes.
    bool OpenEffect(const wxString& path);
    // Files dropped on the window: the first effect file among them opens
    // once the drop is over, after the unsaved-changes question. False when
    // none of them is an effect file.
    bool DropFiles(const wxArrayString& paths);
    // When the document has unsaved changes, asks whether to save them;
    // true when the caller may go on (saved, or not wanted).
    bool ConfirmDiscardChanges();
    // Null restores the runner that shows dialogs to the user. Not owned.
    void SetDialogRunner(CDialogRunner* runner);
    // The runner every dialog of the editor goes through.
    CDialogRunner& GetDialogRunner() const { return *m_dialogs; }
    // Reloads files changed on disk (the open effect, shaders, textures).
    CLiveReload* GetLiveReload() const { return m_liveReload.get(); }

private:
    void CreateMenus();
    void CreateTools();
    void CreateDocks();
    void LoadDockLayout();
    // Docks every dock window in its default place, sized for the window as it is now.
    void ApplyDefaultLayout();
    // The remembered place from the configuration, or the default one.
    void RestorePlacement();
    void SavePlacement();
    void OnPlacementChanged(wxEvent& event);
    void SaveDockLayout();
    void LoadRecentFiles();
    void AddRecentFile(const wxString& path);
    // Writes the list to the user's configuration.
    void SaveRecentFiles();
    void UpdateTitle();
    void UpdateEditMenu();
    void UpdateSelectionCommands();
    void SetRemoveEnabled(bool enabled);
    void ToggleDock(CDockWindow* window);
    void SetBackground(int mode);
    void SetMovement(int mode);
    // Saves to the file name, or asks for one first (always with askForName);
    // reports a failure in a dialog. True when the effect was saved.
    bool SaveEffect(bool askForName);
    void ShowMessage(const wxString& text, long style);

    // CEffectDocumentListener
    void OnEffectReplaced() override;
    void OnSystemsChanged() override;
    void OnSelectionChanged(int selected) override;
    void OnDocumentStateChanged() override;

    void OnClose(wxCloseEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnOpenRecent(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnAddSystem(wxCommandEvent& event);
    void OnRemoveSystem(wxCommandEvent& event);
    void OnDuplicateSystem(wxCommandEvent& event);
    void OnMoveSystem(wxCommandEvent& event);
    void OnBackground(wxCommandEvent& event);
    void OnMovement(wxCommandEvent& event);
    void OnEnableGlsl(wxCommandEvent& event);
    void OnShowDock(wxCommandEvent& event);
    void OnResetView(wxCommandEvent& event);
    void OnResetLayout(wxCommandEvent& event);
    void OnEmit(wxCommandEvent& event);
    void OnReload(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    CEffectDocument& m_document;               // the application's
    CLayoutManager* m_layoutManager = nullptr; // owned; deleted after the layout file is written
    wxStatusBar* m_statusBar = nullptr;
    wxImageList* m_images = nullptr;           // owned
    CEffectPreview* m_preview = nullptr;
    wxMenuItem* m_bgNone = nullptr;
    wxMenuItem* m_bgCheckered = nullptr;
    wxMenuItem* m_bgGradient = nullptr;
    CShadersDock* m_shadersDock = nullptr;     // the "Shaders" picker; hidden until asked
    CConsole* m_console = nullptr;
    CDockWindow* m_propertiesDockWindow = nullptr;
    CPropertiesDock* m_properties = nullptr;   // client of m_propertiesDockWindow
    CDockWindow* m_systemsDock = nullptr;
    CDockWindow* m_graphDockWindow = nullptr;
    CSplineEditor* m_splineEditor = nullptr;   // client of m_graphDockWindow
    wxMenuItem* m_enableGlsl = nullptr;
    wxMenuItem* m_showConsole = nullptr;
    wxMenuItem* m_showSystems = nullptr;
    wxMenuItem* m_showProperties = nullptr;
    wxMenuItem* m_addSystem = nullptr;
    wxMenuItem* m_removeSystem = nullptr;
    wxMenuItem* m_duplicateSystem = nullptr;
    wxMenuItem* m_moveSystemUp = nullptr;
    wxMenuItem* m_moveSystemDown = nullptr;
    wxMenuItem* m_undo = nullptr;
    wxMenuItem* m_redo = nullptr;
    wxMenu* m_recentMenu = nullptr;            // File > Open Recent
    wxMenuItem* m_recentItem = nullptr;        // its item in the File menu
    std::unique_ptr<wxFileHistory> m_recentFiles;
    CDialogRunner* m_dialogs;                  // not owned
    std::unique_ptr<CLiveReload> m_liveReload;
    std::unique_ptr<CTransportControls> m_transportControls; // the Effect menu's and toolbar's transport
    wxRect m_normalRect;                       // the window's last place neither maximised nor minimised
    bool m_maximised = false;                  // as last seen while not minimised
};
