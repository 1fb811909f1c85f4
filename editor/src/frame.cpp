/*
 * The editor's main window: it builds the menus, toolbar, status bar, effect preview and docked
 * panes, then restores the window's place, the dock layout and the recent files from the user's
 * configuration and the layout file, and writes them back when destroyed. As a document listener
 * it keeps the title, the Undo/Redo labels and the enabled state of the system commands in step
 * with the document. Every file command that replaces the document first passes
 * ConfirmDiscardChanges. Every modal dialog runs through m_dialogs, which is s_userDialogs unless
 * SetDialogRunner installs another. Size and move events keep the unmaximised rectangle and the
 * maximised flag that SavePlacement writes.
 */
#include "frame.h"

#include <algorithm>
#include <climits>

#include <wx/artprov.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/wfstream.h>

#include "consolewindow.h"
#include "core/assert.h"
#include "core/clocale.h"
#include "core/console.h"
#include "docking/layoutmanager.h"
#include "editorimages.h"
#include "effectpreview.h"
#include "exportdialog.h"
#include "livereload.h"
#include "gl/statemanager.h"
#include "propertiesdock.h"
#include "shaderpicker.h"
#include "splineeditor.h"
#include "systemsdock.h"
#include "transportcontrols.h"

// Reports a broken check in the words the editor has always reported it
// with (they name the expressions of its first document model), and returns.
#define FRAME_CHECK_RETURN(cond, text)                             \
    do {                                                           \
        if (!(cond)) {                                             \
            Assert_Failed(text, nullptr, __FILE__, __LINE__);      \
            return;                                                \
        }                                                          \
    } while (0)

namespace {

// Besides limiting the user's resizing, RestorePlacement raises remembered and default sizes to at
// least this.
const wxSize FRAME_MIN_SIZE(640, 480);
// Five fields: -1 makes the first one stretch over what the fixed widths leave. The setters below
// write the camera to field 1, active systems to 2 and FPS to 3.
const int STATUS_WIDTHS[5] = {-1, 200, 100, 100, 360};
// The constructor gives these depths to the hosts before any layout loads; ApplyDefaultLayout
// replaces them with HostShare values.
const int LEFT_HOST_AREA = 300;   // pixels
const int BOTTOM_HOST_AREA = 128; // pixels

// A new user's window: this share of the display each way, centred.
const int DEFAULT_WINDOW_PERCENT = 80;
// A remembered place must overlap a display by this much to be reached again.
const wxSize PLACE_MIN_VISIBLE(120, 40);

// The default layout's host depths: a share of the window's inside, within
// bounds that keep the panes usable on small windows and the preview large on
// big ones (the console is at least 200 pixels high).
struct HostShare {
    int percent, minimum, maximum;
    // The share is truncated by integer division, then clamped. SYSTEMS_WIDTH of a 1000-pixel
    // inside: 180, already the minimum. Of 2000: 360, capped to 300. BOTTOM_HEIGHT of a 700-pixel
    // inside: 210, raised to 220.
    int Of(int length) const { return std::min(std::max(length * percent / 100, minimum), maximum); }
};
const HostShare SYSTEMS_WIDTH = {18, 180, 300};
const HostShare PROPERTIES_WIDTH = {24, 240, 380};
const HostShare BOTTOM_HEIGHT = {30, 220, 340};
// Both parts are measured against the inside width. For 1200 pixels the graph gets 720 and the
// console 480. Truncation can lose a pixel: 1001 gives 600 and 400.
const int GRAPH_LENGTH_PERCENT = 60; // of the bottom strip; the console has the rest

// EDITOR_TITLE must be a string literal for this compile-time concatenation.
const char* const ABOUT_TEXT = EDITOR_TITLE "\n"
                               "Particle effect editor by the Vorlume developers\n"
                               "Sample effects: the data/effects folder beside the program";

// Labels and accelerators are kept apart so that UpdateEditMenu can put the action's name between
// them.
const char* const UNDO_LABEL = "&Undo";
const char* const REDO_LABEL = "&Redo";
const char* const UNDO_ACCEL = "\tCtrl+Z";
const char* const REDO_ACCEL = "\tCtrl+Y";

// The runner that really shows dialogs to the user. Every frame starts with it, and
// SetDialogRunner(nullptr) returns to it.
CDialogRunner s_userDialogs;

// Effect files dropped on the window open as File > Open would.
class CEffectDropTarget : public wxFileDropTarget {
public:
    explicit CEffectDropTarget(CMainFrame* frame) : m_frame(frame) {}
    // The drop position is ignored. DropFiles' result tells the window system whether the drop was
    // taken.
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths) override { return m_frame->DropFiles(paths); }

private:
    CMainFrame* m_frame; // owns the window this target belongs to
};

} // namespace

// On anything but OK, path keeps what the caller put in it. SaveEffect depends on this: its path
// already holds the document's file name.
int CDialogRunner::RunFileDialog(wxFileDialog& dialog, wxString& path)
{
    const int result = dialog.ShowModal();
    if (result == wxID_OK)
        path = dialog.GetPath();
    return result;
}

// The button id it returns is what ConfirmDiscardChanges switches on.
int CDialogRunner::RunMessageDialog(wxMessageDialog& dialog)
{
    return dialog.ShowModal();
}

// The order matters. CreateMenus creates m_transportControls, which CreateTools and the preview
// hookup use. The shaders dock must exist before CreateDocks hands it to the properties dock. The
// preview must exist before the spline editor gets it.
CMainFrame::CMainFrame(CEffectDocument& document, const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame"),
      m_document(document),
      m_dialogs(&s_userDialogs)
{
    SetMinSize(FRAME_MIN_SIZE);

    m_images = EditorImages_Create();
    SetIcon(m_images->GetIcon(IMAGE_EMBLEM));

    CreateMenus();
    CreateTools();

    // One field per entry of STATUS_WIDTHS. The texts below are what shows until the preview
    // reports.
    m_statusBar = CreateStatusBar(5, wxSTB_DEFAULT_STYLE);
    m_statusBar->SetStatusWidths(5, STATUS_WIDTHS);
    SetStatusText(wxString(), 0);
    SetStatusText("Camera: (0.000, 0.000, 0.000)", 1);
    SetStatusText("0", 2);
    SetStatusText("FPS: N/A", 3);
    SetStatusText(wxString(), TRANSPORT_STATUS_FIELD);

    m_preview = new CEffectPreview(this, m_document);
    m_shadersDock = new CShadersDock(this);
    // The preview calls this when its shaders finish loading, so the shader list follows each load
    // or reload.
    m_preview->SetShadersLoadedHandler([this] { m_shadersDock->RefreshShaderList(); });
    m_transportControls->SetPreview(m_preview);

    m_layoutManager = new CLayoutManager(this);
    m_layoutManager->AddDefaultHosts();
    CreateDocks();
    m_layoutManager->SetCentralPane("Effect Preview", m_preview);
    // The hosts come from AddDefaultHosts by name. A host missing there would be dereferenced as
    // null here.
    m_layoutManager->FindHost("LeftHost")->SetAreaSize(LEFT_HOST_AREA);
    m_layoutManager->FindHost("BottomHost")->SetAreaSize(BOTTOM_HOST_AREA);

    // Paired with RemoveListener in the destructor. Listening starts before the initial
    // Select(-1), so that selection reaches OnSelectionChanged.
    m_document.AddListener(this);
    m_liveReload.reset(new CLiveReload(*this, m_document));
    // The preview covers most of the window: it takes drops as the frame does.
    SetDropTarget(new CEffectDropTarget(this));
    m_preview->SetDropTarget(new CEffectDropTarget(this));
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

    // Restored before the placement events are bound, so RestorePlacement's own SetSize is not
    // recorded by OnPlacementChanged. It seeds m_normalRect itself.
    RestorePlacement();
    Bind(wxEVT_SIZE, &CMainFrame::OnPlacementChanged, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnPlacementChanged, this);
    Bind(wxEVT_MAXIMIZE, &CMainFrame::OnPlacementChanged, this);
    Show();
    // This runs after the window has its restored size and is shown, because ApplyDefaultLayout
    // measures host depths against the client size.
    LoadDockLayout();
    LoadRecentFiles();

    // Sets the Add/Remove/Duplicate/Move items from the document as it starts.
    UpdateSystemCommands();
    // Starts with nothing selected.
    m_document.Select(-1);
    UpdateTitle();
    UpdateEditMenu();
}

// Teardown order: live reload first, since it holds the frame and document. Placement and layout
// are saved while the layout manager still exists. The recent menu is detached from the history
// before the menu bar goes.
CMainFrame::~CMainFrame()
{
    m_liveReload.reset();
    // Clears the preview's transport callback so the preview does not call it during teardown.
    m_preview->SetTransportChangedHandler(nullptr);
    SavePlacement();
    SaveDockLayout();
    delete m_layoutManager;
    m_layoutManager = nullptr;
    m_recentFiles->RemoveMenu(m_recentMenu);
    // Removed before Close, so closing the document sends no notifications to a half-destroyed
    // frame.
    m_document.RemoveListener(this);
    // The panes are still there to let go of the definitions.
    m_document.Close();
    delete m_images;
    m_images = nullptr;
}

// Builds the five menus, creates the file history on m_recentMenu and binds every command id to
// its handler.
void CMainFrame::CreateMenus()
{
    m_recentMenu = new wxMenu;
    wxMenu* file = new wxMenu;
    file->Append(wxID_NEW, "&New\tAlt-N", "Create New Effect File");
    file->Append(wxID_OPEN, "&Open\tAlt-O", "Open Effect File");
    // Kept so the Open Recent submenu can be disabled while the history is empty.
    m_recentItem = file->AppendSubMenu(m_recentMenu, "Open &Recent", "Open an effect file opened or saved before");
    file->Append(wxID_SAVE, "&Save\tAlt-S", "Save Effect File");
    file->Append(wxID_SAVEAS, "&Save As...\tCtrl-Alt-S", "Save Material File as a new file");
    file->AppendSeparator();
    file->Append(ID_EXPORT, "&Export...\tCtrl-E", "Render the effect into an image sequence or a sprite sheet");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit\tAlt-X", "Quit Vorlume");

    // "E&dit": Alt-E is the Effect menu's, and Show/Hide Systems' too.
    wxMenu* edit = new wxMenu;
    m_undo = edit->Append(wxID_UNDO, wxString(UNDO_LABEL) + UNDO_ACCEL, "Undo the last change");
    m_redo = edit->Append(wxID_REDO, wxString(REDO_LABEL) + REDO_ACCEL, "Redo the last undone change");
    // Ctrl+Shift+Z works as Redo too, beside the Ctrl+Y shown in the label.
    m_redo->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', wxID_REDO));

    wxMenu* background = new wxMenu;
    m_bgNone = background->AppendCheckItem(ID_BG_NONE, "&None", "Plain color background");
    m_bgCheckered = background->AppendCheckItem(ID_BG_CHECKERED, "&Checkered", "2 color checkered background");
    m_bgGradient = background->AppendCheckItem(ID_BG_GRADIENT, "&Gradient", "Gradient background");
    // Matches the ID_BG_NONE tool that CreateTools toggles on.
    m_bgNone->Check(true);

    wxMenu* view = new wxMenu;
    view->AppendSubMenu(background, "&Background", wxString());
    view->AppendSeparator();
    m_enableGlsl = view->AppendCheckItem(ID_ENABLE_GLSL, "Enable &GLSL\tAlt-G", "Enable/Disable GLSL");
    view->AppendSeparator();
    m_showConsole = view->Append(ID_SHOW_CONSOLE, "Show/Hide &Console\tAlt-C", "Show/Hide the console window");
    m_showSystems = view->Append(ID_SHOW_SYSTEMS, "Show/Hide &Systems\tAlt-E", "Show/Hide the systems window");
    m_showProperties =
        view->Append(ID_SHOW_PROPERTIES, "Show/Hide &Properties\tAlt-P", "Show/Hide the properties window");
    view->Append(ID_SHOW_GRAPH, "Show/Hide Particle &Graph\tAlt-G", "Show/Hide the particle graph");
    view->AppendSeparator();
    view->Append(ID_RESET_VIEW, "&Reset View\tF2", "Reset the effect preview position and rotation.");
    view->Append(ID_RESET_LAYOUT, "Reset &Layout",
                 "Dock the systems, properties, particle graph and console windows in their first places");

    wxMenu* effect = new wxMenu;
    m_addSystem = effect->Append(ID_ADD_SYSTEM, "&Add New System\tCtrl-N", "Add a new particle system");
    m_removeSystem = effect->Append(ID_REMOVE_SYSTEM, "&Remove Selected System\tCtrl-R",
                                    "Remove the currently selected particle system");
    m_duplicateSystem = effect->Append(ID_DUPLICATE_SYSTEM, "&Duplicate Selected System\tCtrl+D",
                                       "Add a copy of the selected particle system after it");
    m_moveSystemUp = effect->Append(ID_MOVE_SYSTEM_UP, "Move Selected System &Up\tCtrl+Up",
                                    "Move the selected particle system one place up");
    m_moveSystemDown = effect->Append(ID_MOVE_SYSTEM_DOWN, "Move Selected System Do&wn\tCtrl+Down",
                                      "Move the selected particle system one place down");
    effect->AppendSeparator();
    // Created here because it adds items to this menu; CreateTools later asks it for its tools.
    m_transportControls.reset(new CTransportControls(this));
    m_transportControls->AppendMenuItems(effect);
    effect->AppendSeparator();
    effect->Append(ID_RELOAD, "&Reload Resources\tF5", "Reload all resources (shaders, textures, etc.)");

    wxMenu* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About...\tF1", "Show about dialog");

    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "E&dit");
    bar->Append(view, "&View");
    bar->Append(effect, "&Effect");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    // History entries take ids wxID_FILE1 onward, the range OnOpenRecent is bound to below.
    m_recentFiles.reset(new wxFileHistory(EDITOR_MAX_RECENT_FILES, wxID_FILE1));
    m_recentFiles->UseMenu(m_recentMenu);

    // Menu items and tools with one id share these handlers.
    Bind(wxEVT_MENU, &CMainFrame::OnNew, this, wxID_NEW);
    Bind(wxEVT_MENU, &CMainFrame::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, &CMainFrame::OnOpenRecent, this, wxID_FILE1, wxID_FILE1 + EDITOR_MAX_RECENT_FILES - 1);
    Bind(wxEVT_MENU, &CMainFrame::OnSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &CMainFrame::OnSaveAs, this, wxID_SAVEAS);
    // Export needs no handler of its own: ExportDialog_Run is the whole command.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ExportDialog_Run(*this); }, ID_EXPORT);
    Bind(wxEVT_MENU, &CMainFrame::OnExit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &CMainFrame::OnUndo, this, wxID_UNDO);
    Bind(wxEVT_MENU, &CMainFrame::OnRedo, this, wxID_REDO);
    // Range bindings like this one, Show Dock and Movement need consecutive ids. Their handlers
    // turn the id into an index by subtracting the first id.
    Bind(wxEVT_MENU, &CMainFrame::OnBackground, this, ID_BG_NONE, ID_BG_GRADIENT);
    Bind(wxEVT_MENU, &CMainFrame::OnEnableGlsl, this, ID_ENABLE_GLSL);
    Bind(wxEVT_MENU, &CMainFrame::OnShowDock, this, ID_SHOW_CONSOLE, ID_SHOW_GRAPH);
    Bind(wxEVT_MENU, &CMainFrame::OnResetView, this, ID_RESET_VIEW);
    Bind(wxEVT_MENU, &CMainFrame::OnResetLayout, this, ID_RESET_LAYOUT);
    Bind(wxEVT_MENU, &CMainFrame::OnAddSystem, this, ID_ADD_SYSTEM);
    Bind(wxEVT_MENU, &CMainFrame::OnRemoveSystem, this, ID_REMOVE_SYSTEM);
    Bind(wxEVT_MENU, &CMainFrame::OnDuplicateSystem, this, ID_DUPLICATE_SYSTEM);
    Bind(wxEVT_MENU, &CMainFrame::OnMoveSystem, this, ID_MOVE_SYSTEM_UP, ID_MOVE_SYSTEM_DOWN);
    Bind(wxEVT_MENU, &CMainFrame::OnReload, this, ID_RELOAD);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, wxID_ABOUT);
    // Tool clicks arrive as wxEVT_MENU with the tool's id. Emit and the Movement ids are handled
    // for their toolbar tools.
    Bind(wxEVT_MENU, &CMainFrame::OnEmit, this, ID_EMIT);
    Bind(wxEVT_MENU, &CMainFrame::OnMovement, this, ID_MOVE_NONE, ID_MOVE_CIRCLE);
}

void CMainFrame::CreateTools()
{
    wxToolBar* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, wxID_ANY, "toolbar");
    // Removes text and no-icon styles, so tools show pictures with no labels.
    tools->SetWindowStyleFlag(tools->GetWindowStyleFlag() & ~(wxTB_TEXT | wxTB_NOICONS));
    tools->SetToolBitmapSize(wxSize(EDITOR_IMAGE_SIZE, EDITOR_IMAGE_SIZE));

    auto add = [&](int id, const wxString& label, const wxBitmap& bitmap, const wxString& shortHelp,
                   const wxString& longHelp, wxItemKind kind) {
        // No disabled bitmap is given (wxNullBitmap).
        tools->AddTool(id, label, bitmap, wxNullBitmap, kind, shortHelp, longHelp);
    };
    // Pictures come from the editor's own image list, indexed by the IMAGE_ constants.
    auto picture = [&](int index) { return m_images->GetBitmap(index); };
    auto stock = [&](const wxArtID& id) {
        // A theme without the stock picture still gets a tool with a picture.
        wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_OTHER);
        return bitmap.IsOk() ? bitmap : picture(IMAGE_PAGE_LARGE);
    };

    add(wxID_NEW, "New", stock(wxART_NEW), "New (Alt-N)", "Create a new effect file (Alt-N)", wxITEM_NORMAL);
    add(wxID_OPEN, "Open", stock(wxART_FILE_OPEN), "Open (Alt-O)", "Open a effect file (Alt-O)", wxITEM_NORMAL);
    add(wxID_SAVE, "Save", stock(wxART_FILE_SAVE), "Save (Alt-S)", "Save effect file (Alt-S)", wxITEM_NORMAL);
    add(wxID_SAVEAS, "Save As", stock(wxART_FILE_SAVE_AS), "Save As (Ctrl-Alt-S)",
        "Save effect file as... (Ctrl-Alt-S)", wxITEM_NORMAL);
    tools->AddSeparator();
    add(ID_ADD_SYSTEM, "Add Particle System", picture(IMAGE_ADD), "Add Particle System (Ctrl-N)",
        "Add a new particle system (Ctrl-N)", wxITEM_NORMAL);
    add(ID_REMOVE_SYSTEM, "Remove Selected Particle System", picture(IMAGE_REMOVE),
        "Remove Selected Particle System (Ctrl-R)", "Remove the selected particle system (Ctrl-R)", wxITEM_NORMAL);
    add(ID_RELOAD, "Reload Resources", picture(IMAGE_RELOAD), "Reload Resources (F5)", "Reload shader resources (F5)",
        wxITEM_NORMAL);
    tools->AddSeparator();
    add(ID_RESET_VIEW, "Reset View", picture(IMAGE_RESET_VIEW), "Reset View (F2)", "Reset the 3D preview window (F2)",
        wxITEM_NORMAL);
    tools->AddSeparator();
    add(ID_EMIT, "Emit", picture(IMAGE_EMIT), "Emit Particles (F3)", "Emit Particles (F3)", wxITEM_NORMAL);
    m_transportControls->AddTools(tools);
    tools->AddSeparator();
    add(ID_MOVE_NONE, "No Movement", picture(IMAGE_MOVE_NONE), "No Movement", "No Movement", wxITEM_CHECK);
    add(ID_MOVE_LINE, "Line Movement", picture(IMAGE_MOVE_LINE), "Line Movement", "Line Movement", wxITEM_CHECK);
    add(ID_MOVE_CIRCLE, "Circular Movement", picture(IMAGE_MOVE_CIRCLE), "Circular Movement", "Circular Movement",
        wxITEM_CHECK);
    tools->AddSeparator();
    add(ID_BG_NONE, "No background", picture(IMAGE_BG_NONE), "No background", "No background", wxITEM_CHECK);
    add(ID_BG_CHECKERED, "Checkered background", picture(IMAGE_BG_CHECKERED), "Checkered background",
        "Checkered background", wxITEM_CHECK);
    add(ID_BG_GRADIENT, "Gradient background", picture(IMAGE_BG_GRADIENT), "Gradient background",
        "Gradient background", wxITEM_CHECK);
    tools->AddSeparator();
    // Asked for at 16×16 from the toolbar art client, with the editor's letters picture as
    // fallback.
    wxBitmap about = wxArtProvider::GetBitmap(wxART_HELP, wxART_TOOLBAR, wxSize(16, 16));
    add(wxID_ABOUT, "About", about.IsOk() ? about : picture(IMAGE_LETTERS), "About", "About Vorlume", wxITEM_NORMAL);

    // Realize comes after every tool is added; margins, rows and the initial toggle are set on the
    // realised bar.
    tools->Realize();
    tools->SetMargins(100, 0);
    tools->SetRows(1);
    // Starts in step with m_bgNone, checked in CreateMenus.
    tools->ToggleTool(ID_BG_NONE, true);
}

// Creates the four dockable panes and registers each with the layout manager, which places them
// later. Properties and Particle Graph are clients inside a CDockWindow; the console and systems
// dock are added directly.
void CMainFrame::CreateDocks()
{
    m_console = new CConsole(this);
    m_layoutManager->AddDockWindow(m_console);

    m_propertiesDockWindow = new CDockWindow(this, wxID_ANY, "Properties", wxDefaultPosition, wxDefaultSize,
                                             "Properties");
    m_properties = new CPropertiesDock(m_propertiesDockWindow, m_document, m_shadersDock);
    m_propertiesDockWindow->SetClient(m_properties);
    m_layoutManager->AddDockWindow(m_propertiesDockWindow);

    m_systemsDock = new CSystemsDock(this, m_document);
    m_layoutManager->AddDockWindow(m_systemsDock);

    m_graphDockWindow = new CDockWindow(this, wxID_ANY, "Particle Graph", wxDefaultPosition, wxDefaultSize,
                                        "Particle Graph");
    m_splineEditor = new CSplineEditor(m_graphDockWindow, m_images, m_preview, m_document);
    m_graphDockWindow->SetClient(m_splineEditor);
    m_layoutManager->AddDockWindow(m_graphDockWindow);
}

void CMainFrame::LoadDockLayout()
{
    // A missing file and an unreadable one both end in the default layout, each with its own
    // warning.
    if (!wxFileExists(EDITOR_LAYOUT_FILE)) {
        Console().PrintWarning("Unable to open window layout file: %s.  Using default layout.\n", EDITOR_LAYOUT_FILE);
        ApplyDefaultLayout();
        return;
    }
    bool loaded = false;
    {
        wxLogNull quiet; // an unreadable file is reported below, not in a message box
        wxFileInputStream stream(EDITOR_LAYOUT_FILE);
        // LoadLayout runs only on a stream that opened.
        loaded = stream.IsOk() && m_layoutManager->LoadLayout(stream);
    }
    if (loaded) {
        Console().Print(" ^5- ^15Loaded window layout: ^13%s\n", EDITOR_LAYOUT_FILE);
        return;
    }
    Console().PrintWarning("Unable to load window layout file: %s.  Using default layout.\n", EDITOR_LAYOUT_FILE);
    ApplyDefaultLayout();
}

// Lays out the panes from nothing: all are undocked, every host goes back to the default depth,
// then the shares of the current client size are applied. This works both at start-up and for
// Reset Layout over a user's arrangement.
void CMainFrame::ApplyDefaultLayout()
{
    CLayoutManager& layout = *m_layoutManager;
    // Undocking everything first means the dockings below start from empty hosts.
    for (int i = 0; i < layout.GetNumWindows(); ++i)
        layout.UndockWindow(layout.GetWindow(i));
    const wxSize inside = GetClientSize();
    for (int i = 0; i < layout.GetNumHosts(); ++i) {
        layout.GetHost(i)->SetAreaSize(DOCKHOST_DEFAULT_AREA);
        layout.GetHost(i)->SetPanelArea(0); // nothing measured against a strip of a loaded layout
    }
    CDockHost* left = layout.FindHost("LeftHost");
    CDockHost* right = layout.FindHost("RightHost");
    CDockHost* bottom = layout.FindHost("BottomHost");
    // For a 1200×800 inside, left is 216, right 288 and bottom 240 pixels.
    left->SetAreaSize(SYSTEMS_WIDTH.Of(inside.x));
    right->SetAreaSize(PROPERTIES_WIDTH.Of(inside.x));
    bottom->SetAreaSize(BOTTOM_HEIGHT.Of(inside.y));
    layout.SetDockArea(m_systemsDock, 0);
    layout.SetDockArea(m_propertiesDockWindow, 0);
    layout.SetDockArea(m_graphDockWindow, inside.x * GRAPH_LENGTH_PERCENT / 100);
    layout.SetDockArea(m_console, inside.x * (100 - GRAPH_LENGTH_PERCENT) / 100);
    layout.DockWindow(m_systemsDock, left, false);
    layout.DockWindow(m_propertiesDockWindow, right, false);
    layout.DockWindow(m_graphDockWindow, bottom, false);
    layout.DockWindow(m_console, bottom, false);
    layout.UpdateLayout();
    // Docked first, so that none flashes up floating. The pane manager
    // renumbers the places of a host's shown windows as each one shows: the
    // graph shows before the console to stay first along the bottom.
    for (CDockWindow* window : {m_systemsDock, m_propertiesDockWindow, m_graphDockWindow,
                                static_cast<CDockWindow*>(m_console)})
        layout.ShowWindow(window, true);
}

void CMainFrame::RestorePlacement()
{
    wxRect rect;
    bool maximised = false;
    bool remembered = false;
    // All four entries must read and lie within these bounds, or the whole remembered place is
    // dropped. The bounds also keep the int casts below exact.
    if (wxConfigBase* config = wxConfigBase::Get()) {
        long x = 0, y = 0, width = 0, height = 0;
        remembered = config->Read(EDITOR_WINDOW_PATH "/X", &x) && config->Read(EDITOR_WINDOW_PATH "/Y", &y) &&
                     config->Read(EDITOR_WINDOW_PATH "/Width", &width) &&
                     config->Read(EDITOR_WINDOW_PATH "/Height", &height) && width > 0 && height > 0 &&
                     width <= INT_MAX && height <= INT_MAX && x >= INT_MIN / 2 && x <= INT_MAX / 2 &&
                     y >= INT_MIN / 2 && y <= INT_MAX / 2;
        if (remembered) {
            rect = wxRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                          static_cast<int>(height));
            // Read only together with a usable rectangle; otherwise the window opens unmaximised.
            config->Read(EDITOR_WINDOW_PATH "/Maximized", &maximised, false);
        }
    }
    // A place on a display that has since gone (or a damaged entry) would
    // open the window where nobody can reach it.
    if (remembered) {
        remembered = false;
        // Stops at the first display that overlaps the place by at least PLACE_MIN_VISIBLE; with
        // none, the default place is used.
        for (unsigned i = 0; i < wxDisplay::GetCount() && !remembered; ++i) {
            const wxRect visible = wxDisplay(i).GetGeometry().Intersect(rect);
            remembered = visible.width >= PLACE_MIN_VISIBLE.x && visible.height >= PLACE_MIN_VISIBLE.y;
        }
    }
    if (!remembered) {
        // The display holding the window, or display 0. For a 1920×1040 client area at the origin,
        // the size is 1536×832 and the position (192, 104).
        const int index = wxDisplay::GetFromWindow(this);
        const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
        const wxSize size(std::max(area.width * DEFAULT_WINDOW_PERCENT / 100, FRAME_MIN_SIZE.x),
                          std::max(area.height * DEFAULT_WINDOW_PERCENT / 100, FRAME_MIN_SIZE.y));
        rect = wxRect(area.GetPosition() + (area.GetSize() - size) / 2, size);
        maximised = false;
    }
    // Also raises a small remembered size to FRAME_MIN_SIZE.
    rect.SetSize(wxSize(std::max(rect.width, FRAME_MIN_SIZE.x), std::max(rect.height, FRAME_MIN_SIZE.y)));
    SetSize(rect);
    // Seeded here because OnPlacementChanged is bound only after this runs.
    m_normalRect = rect;
    m_maximised = maximised;
    // Maximised after SetSize, so un-maximising returns to rect.
    if (maximised)
        Maximize(true);
}

void CMainFrame::OnPlacementChanged(wxEvent& event)
{
    event.Skip(); // the frame and the docking layer lay themselves out too
    // Minimising would otherwise record the iconised rectangle as the place to reopen at.
    if (IsIconized())
        return;
    m_maximised = IsMaximized();
    // While maximised, the last normal rectangle is kept, so a maximised window still reopens with
    // a sensible restore size.
    if (!m_maximised)
        m_normalRect = GetRect();
}

void CMainFrame::SavePlacement()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    // Written from the tracked values rather than GetRect, which is the maximised rectangle when
    // maximised.
    config->Write(EDITOR_WINDOW_PATH "/X", m_normalRect.x);
    config->Write(EDITOR_WINDOW_PATH "/Y", m_normalRect.y);
    config->Write(EDITOR_WINDOW_PATH "/Width", m_normalRect.width);
    config->Write(EDITOR_WINDOW_PATH "/Height", m_normalRect.height);
    config->Write(EDITOR_WINDOW_PATH "/Maximized", m_maximised);
    config->Flush();
}

void CMainFrame::SaveDockLayout()
{
    wxLogNull quiet; // a folder we cannot write to only costs the layout
    wxFileOutputStream stream(EDITOR_LAYOUT_FILE);
    if (!stream.IsOk())
        return;
    m_layoutManager->SaveLayout(stream);
    // Closed explicitly so the layout is flushed before the destructor continues.
    stream.Close();
}

void CMainFrame::LoadRecentFiles()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (config) {
        // The configuration's current path is put back, so other readers keep their place.
        const wxString path = config->GetPath();
        config->SetPath(EDITOR_RECENT_FILES_PATH);
        m_recentFiles->Load(*config);
        config->SetPath(path);
    }
    // An empty history leaves Open Recent disabled.
    m_recentItem->Enable(m_recentFiles->GetCount() > 0);
}

void CMainFrame::AddRecentFile(const wxString& path)
{
    m_recentFiles->AddFileToHistory(path);
    SaveRecentFiles();
}

void CMainFrame::SaveRecentFiles()
{
    // Updated before the configuration check, so the menu follows the history even with no
    // configuration.
    m_recentItem->Enable(m_recentFiles->GetCount() > 0);
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    // Rewritten whole: a list that got shorter must not keep its old tail.
    const wxString previous = config->GetPath();
    config->DeleteGroup(EDITOR_RECENT_FILES_PATH);
    config->SetPath(EDITOR_RECENT_FILES_PATH);
    m_recentFiles->Save(*config);
    config->SetPath(previous);
    config->Flush();
}

void CMainFrame::SetDialogRunner(CDialogRunner* runner)
{
    // Null restores the dialogs that are shown to the user.
    m_dialogs = runner ? runner : &s_userDialogs;
}

void CMainFrame::UpdateTitle()
{
    const wxString& fileName = m_document.GetFileName();
    // For an unnamed document this is just EDITOR_TITLE; otherwise "EDITOR_TITLE - path". A
    // trailing * marks unsaved changes.
    wxString title = fileName.empty() ? wxString(EDITOR_TITLE) : wxString::Format("%s - %s", EDITOR_TITLE, fileName);
    if (m_document.IsModified())
        title += "*";
    // The caption is set only when the text differs; this runs on every document state change.
    if (GetTitle() != title)
        SetTitle(title);
}

void CMainFrame::UpdateEditMenu()
{
    const wxString undo = m_document.GetUndoName();
    const wxString redo = m_document.GetRedoName();
    // With an undo name X the item reads "&Undo X\tCtrl+Z"; with none, "&Undo\tCtrl+Z".
    m_undo->SetItemLabel((undo.empty() ? wxString(UNDO_LABEL) : UNDO_LABEL + (" " + undo)) + UNDO_ACCEL);
    m_redo->SetItemLabel((redo.empty() ? wxString(REDO_LABEL) : REDO_LABEL + (" " + redo)) + REDO_ACCEL);
    m_undo->Enable(m_document.CanUndo());
    m_redo->Enable(m_document.CanRedo());
}

void CMainFrame::SetRemoveEnabled(bool enabled)
{
    m_removeSystem->Enable(enabled);
    GetToolBar()->EnableTool(ID_REMOVE_SYSTEM, enabled);
}

void CMainFrame::UpdateSelectionCommands()
{
    // A selection of -1 means none.
    const int selected = m_document.GetSelection();
    const int count = m_document.GetNumSystems();
    SetRemoveEnabled(selected != -1);
    // Duplicate also needs room for one more system under PARTICLE_EFFECT_MAX_SYSTEMS.
    m_duplicateSystem->Enable(selected != -1 && count < PARTICLE_EFFECT_MAX_SYSTEMS);
    // Up needs a system above; Down needs the selection to be below index count-1.
    m_moveSystemUp->Enable(selected > 0);
    m_moveSystemDown->Enable(selected != -1 && selected < count - 1);
}

void CMainFrame::SelectSystem(int newId)
{
    // Accepts -1 (none) through count-1; anything else is reported and ignored.
    FRAME_CHECK_RETURN(newId < m_document.GetNumSystems() && newId >= -1,
                       "newId<g_effect.GetNumSystems() && newId >= -1");
    m_document.Select(newId);
}

void CMainFrame::UpdateSystemCommands()
{
    // Add is disabled, as menu item and as tool, once the effect holds the maximum number of
    // systems.
    const bool full = m_document.GetNumSystems() >= PARTICLE_EFFECT_MAX_SYSTEMS;
    m_addSystem->Enable(!full);
    GetToolBar()->EnableTool(ID_ADD_SYSTEM, !full);
    // The document selects none whenever the effect empties.
    UpdateSelectionCommands();
}

void CMainFrame::OnEffectReplaced()
{
    UpdateSystemCommands();
}

void CMainFrame::OnSystemsChanged()
{
    UpdateSystemCommands();
}

void CMainFrame::OnSelectionChanged(int)
{
    UpdateSelectionCommands();
}

void CMainFrame::OnDocumentStateChanged()
{
    UpdateTitle();
    UpdateEditMenu();
}

void CMainFrame::SetStatusFps(float fps)
{
    char text[64];
    // Field 3, which the constructor starts at "FPS: N/A".
    CLocale_Format(text, sizeof(text), "FPS: %.2f", fps);
    SetStatusText(text, 3);
}

void CMainFrame::SetStatusActiveSystems(int count)
{
    SetStatusText(wxString::Format("Active Systems: %i", count), 2);
}

void CMainFrame::SetStatusCamera(const float pan[3])
{
    char text[96];
    CLocale_Format(text, sizeof(text), "Camera: (%.3f %.3f %.3f)", pan[0], pan[1], pan[2]);
    SetStatusText(text, 1);
}

void CMainFrame::SetGlslMenuState(bool available)
{
    m_enableGlsl->Enable(available);
    // Checked only when GLSL is available and shader objects are switched on in the state
    // manager's caps.
    m_enableGlsl->Check(available && States().Caps().useShaderObjects);
}

void CMainFrame::ShowMessage(const wxString& text, long style)
{
    wxMessageDialog dialog(this, text, EDITOR_TITLE, style);
    // Through the runner, so tests can answer it.
    m_dialogs->RunMessageDialog(dialog);
}

bool CMainFrame::ConfirmDiscardChanges()
{
    // Unmodified documents pass without a question.
    if (!m_document.IsModified())
        return true;
    wxMessageDialog dialog(this, wxString::Format("Save changes to %s?", m_document.GetDisplayName()), EDITOR_TITLE,
                           wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_QUESTION);
    dialog.SetYesNoCancelLabels("&Save", "Do&n't Save", "&Cancel");
    switch (m_dialogs->RunMessageDialog(dialog)) {
    case wxID_YES:
        // Save may still ask for a name. Cancelling that dialog or a failed save returns false, so
        // the caller does not discard the changes.
        return SaveEffect(false);
    case wxID_NO:
        return true;
    // Cancel, or closing the dialog, keeps the document and stops the command.
    default:
        return false;
    }
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed skips the question.
    if (event.CanVeto() && !ConfirmDiscardChanges()) {
        event.Veto();
        return;
    }
    event.Skip(); // the default handling destroys the frame
}

void CMainFrame::OnNew(wxCommandEvent&)
{
    if (!ConfirmDiscardChanges())
        return;
    m_document.New();
    // Resources are reloaded for the new document.
    m_preview->ReloadResources();
    Refresh();
}

void CMainFrame::OnOpen(wxCommandEvent&)
{
    if (!ConfirmDiscardChanges())
        return;
    wxFileDialog dialog(this, "Open Material File", wxString(), wxString(), EDITOR_EFFECT_WILDCARD, wxFD_OPEN);
    wxString path;
    if (m_dialogs->RunFileDialog(dialog, path) != wxID_OK)
        return;
    OpenEffect(path);
}

void CMainFrame::OnOpenRecent(wxCommandEvent& event)
{
    // Ids outside the history's current count are ignored.
    const int index = event.GetId() - wxID_FILE1;
    if (index < 0 || index >= static_cast<int>(m_recentFiles->GetCount()))
        return;
    // Copied before ConfirmDiscardChanges. Saving there calls AddRecentFile, which reorders the
    // history, so the index may no longer point at this file.
    const wxString path = m_recentFiles->GetHistoryFile(index);
    if (!ConfirmDiscardChanges())
        return;
    if (OpenEffect(path))
        return;
    // A file that cannot be opened any more leaves the list.
    for (size_t i = 0; i < m_recentFiles->GetCount(); ++i)
        if (m_recentFiles->GetHistoryFile(i) == path) {
            m_recentFiles->RemoveFileFromHistory(i);
            break;
        }
    SaveRecentFiles();
}

bool CMainFrame::OpenEffect(const wxString& path)
{
    wxString messages;
    // Open reports the outcome and appends its messages.
    const EDocumentLoad result = m_document.Open(path, messages);
    const wxString reasons = messages.empty() ? wxString() : "\n\n" + messages;
    // A failed open is not added to the recent files.
    if (result == DOCUMENT_LOAD_FAILED) {
        ShowMessage(wxString::Format("Unable to open %s.", path) + reasons, wxOK | wxICON_ERROR);
        return false;
    }
    // A file loaded with errors still counts as opened: it joins the history and then gets a
    // warning.
    AddRecentFile(path);
    if (result == DOCUMENT_LOADED_WITH_ERRORS)
        ShowMessage(wxString::Format("%s has errors; the effect shows what could be read.", path) + reasons,
                    wxOK | wxICON_WARNING);
    return true;
}

bool CMainFrame::DropFiles(const wxArrayString& paths)
{
    for (const wxString& path : paths) {
        // Only the first file whose extension is fx, in any case, is taken; the rest are ignored.
        if (wxFileName(path).GetExt().Lower() != "fx")
            continue;
        // A modal question inside the drop would run while the window system
        // still holds the drag: ask once it is over.
        CallAfter([this, path] {
            if (ConfirmDiscardChanges())
                OpenEffect(path);
        });
        // The drop is accepted at once, even if the user later declines to discard changes.
        return true;
    }
    return false;
}

bool CMainFrame::SaveEffect(bool askForName)
{
    // The document's own file name unless a new one is asked for or the document was never saved.
    wxString path = m_document.GetFileName();
    if (askForName || path.empty()) {
        wxFileDialog dialog(this, "Save Material File", wxString(), wxString(), EDITOR_EFFECT_WILDCARD,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (m_dialogs->RunFileDialog(dialog, path) != wxID_OK)
            return false;
    }
    wxString messages;
    // A failure leaves the document's name and history untouched and returns false, so a close or
    // replace waiting on it stops.
    if (!m_document.Save(path, messages)) {
        ShowMessage(wxString::Format("Unable to save %s.", path) + (messages.empty() ? wxString() : "\n\n" + messages),
                    wxOK | wxICON_ERROR);
        return false;
    }
    AddRecentFile(path);
    Refresh();
    return true;
}

void CMainFrame::OnSave(wxCommandEvent&)
{
    SaveEffect(false);
}

void CMainFrame::OnSaveAs(wxCommandEvent&)
{
    SaveEffect(true);
}

void CMainFrame::OnExit(wxCommandEvent&)
{
    // Not forced: the close handler asks about unsaved changes.
    Close();
}

void CMainFrame::OnUndo(wxCommandEvent&)
{
    m_document.Undo();
}

void CMainFrame::OnRedo(wxCommandEvent&)
{
    m_document.Redo();
}

void CMainFrame::OnAddSystem(wxCommandEvent&)
{
    // Mirrors the enabled state set by UpdateSystemCommands, so a stray event is reported instead
    // of overfilling the effect.
    FRAME_CHECK_RETURN(m_document.GetNumSystems() < PARTICLE_EFFECT_MAX_SYSTEMS,
                       "g_effect.GetNumSystems() < PARTICLE_EFFECT_MAX_SYSTEMS");
    m_document.AddSystem();
}

void CMainFrame::OnRemoveSystem(wxCommandEvent&)
{
    FRAME_CHECK_RETURN(m_document.GetNumSystems(), "g_effect.GetNumSystems()");
    FRAME_CHECK_RETURN(m_document.GetSelection() > -1, "g_selectedSystem>-1");
    // Needs a selection and at least one system, as the two checks above require.
    m_document.RemoveSystem(m_document.GetSelection());
}

void CMainFrame::OnDuplicateSystem(wxCommandEvent&)
{
    m_document.DuplicateSystem(m_document.GetSelection());
}

void CMainFrame::OnMoveSystem(wxCommandEvent& event)
{
    const int selected = m_document.GetSelection();
    // Up moves to selected-1, Down to selected+1. The menu items are enabled only when that place
    // exists.
    m_document.MoveSystem(selected, event.GetId() == ID_MOVE_SYSTEM_UP ? selected - 1 : selected + 1);
}

void CMainFrame::SetBackground(int mode)
{
    // mode is 0 for none, 1 for checkered and 2 for gradient. Menu checks and tool toggles are set
    // so exactly the chosen one is on.
    m_preview->SetBackgroundMode(mode);
    wxMenuItem* items[3] = {m_bgNone, m_bgCheckered, m_bgGradient};
    for (int i = 0; i < 3; ++i) {
        items[i]->Check(i == mode);
        GetToolBar()->ToggleTool(ID_BG_NONE + i, i == mode);
    }
}

void CMainFrame::OnBackground(wxCommandEvent& event)
{
    SetBackground(event.GetId() - ID_BG_NONE);
}

void CMainFrame::SetMovement(int mode)
{
    m_preview->SetMovementMode(mode);
    // Movement has tools only, no menu items; the three toggles are kept exclusive here.
    for (int i = 0; i < 3; ++i)
        GetToolBar()->ToggleTool(ID_MOVE_NONE + i, i == mode);
}

void CMainFrame::OnMovement(wxCommandEvent& event)
{
    SetMovement(event.GetId() - ID_MOVE_NONE);
}

void CMainFrame::OnEnableGlsl(wxCommandEvent& event)
{
    // Changes the state manager's caps directly, for every canvas that reads them.
    States().Caps().useShaderObjects = event.IsChecked();
}

void CMainFrame::ToggleDock(CDockWindow* window)
{
    // Shows a hidden pane or hides a shown one.
    m_layoutManager->ShowWindow(window, !m_layoutManager->IsWindowShown(window));
}

void CMainFrame::OnShowDock(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_SHOW_CONSOLE:
        ToggleDock(m_console);
        break;
    case ID_SHOW_SYSTEMS:
        ToggleDock(m_systemsDock);
        break;
    case ID_SHOW_PROPERTIES:
        ToggleDock(m_propertiesDockWindow);
        break;
    case ID_SHOW_GRAPH:
        ToggleDock(m_graphDockWindow);
        break;
    }
}

void CMainFrame::OnResetView(wxCommandEvent&)
{
    m_preview->ResetView();
}

void CMainFrame::OnResetLayout(wxCommandEvent&)
{
    // Throws away the current arrangement.
    ApplyDefaultLayout();
}

void CMainFrame::OnEmit(wxCommandEvent&)
{
    m_preview->EmitEffect();
}

void CMainFrame::OnReload(wxCommandEvent&)
{
    // The banner separates the reload's messages in the console from earlier output.
    Console().Print("\n^6==== Reload Resources ====\n");
    m_preview->ReloadResources();
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    wxMessageDialog dialog(this, ABOUT_TEXT, "About", wxOK | wxICON_INFORMATION);
    m_dialogs->RunMessageDialog(dialog);
}
