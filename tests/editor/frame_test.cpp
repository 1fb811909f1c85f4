// The main frame's menus, tools, status bar and document commands, driven as
// a user would drive them.
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "core/console.h"
#include "consolewindow.h"
#include "docking/layoutmanager.h"
#include "editortest.h"
#include "effectpreview.h"
#include "particle/effectinstance.h"
#include "particle/particlemanager.h"
#include "gl/statemanager.h"
#include "support/testsupport.h"

namespace {

// One expected menu item: its command id, the full label with the accelerator text after the tab,
// the status-bar help, the item kind, and whether it starts enabled and checked. The checked flag
// is compared only for items that report themselves checkable.
struct MenuCase {
    int id;
    const char* label;
    const char* help;
    wxItemKind kind;
    bool enabled;
    bool checked;
};

// Every item as the frame starts (no system, so Remove is off).
const MenuCase s_menuItems[] = {
    {wxID_NEW, "&New\tAlt-N", "Create New Effect File", wxITEM_NORMAL, true, false},
    {wxID_OPEN, "&Open\tAlt-O", "Open Effect File", wxITEM_NORMAL, true, false},
    {wxID_SAVE, "&Save\tAlt-S", "Save Effect File", wxITEM_NORMAL, true, false},
    {wxID_SAVEAS, "&Save As...\tCtrl-Alt-S", "Save Material File as a new file", wxITEM_NORMAL, true, false},
    {wxID_EXIT, "E&xit\tAlt-X", "Quit Vorlume", wxITEM_NORMAL, true, false},
    {ID_BG_NONE, "&None", "Plain color background", wxITEM_CHECK, true, true},
    {ID_BG_CHECKERED, "&Checkered", "2 color checkered background", wxITEM_CHECK, true, false},
    {ID_BG_GRADIENT, "&Gradient", "Gradient background", wxITEM_CHECK, true, false},
    {ID_SHOW_CONSOLE, "Show/Hide &Console\tAlt-C", "Show/Hide the console window", wxITEM_NORMAL, true, false},
    {ID_SHOW_SYSTEMS, "Show/Hide &Systems\tAlt-E", "Show/Hide the systems window", wxITEM_NORMAL, true, false},
    {ID_SHOW_PROPERTIES, "Show/Hide &Properties\tAlt-P", "Show/Hide the properties window", wxITEM_NORMAL, true,
     false},
    {ID_SHOW_GRAPH, "Show/Hide Particle &Graph\tAlt-G", "Show/Hide the particle graph", wxITEM_NORMAL, true, false},
    {ID_RESET_VIEW, "&Reset View\tF2", "Reset the effect preview position and rotation.", wxITEM_NORMAL, true, false},
    {ID_ADD_SYSTEM, "&Add New System\tCtrl-N", "Add a new particle system", wxITEM_NORMAL, true, false},
    {ID_REMOVE_SYSTEM, "&Remove Selected System\tCtrl-R", "Remove the currently selected particle system",
     wxITEM_NORMAL, false, false},
    {ID_EMIT, "&Emit Particles\tF3", "Start the effect again from its beginning", wxITEM_NORMAL, true, false},
    {ID_PLAY_PAUSE, "&Play\tF4", "Play or pause the effect", wxITEM_CHECK, true, true},
    {ID_STEP_FORWARD, "S&tep Forward\tF6", "Pause and advance the effect by one step", wxITEM_NORMAL, true, false},
    {ID_SLOWER, "S&lower\tF7", "Play the effect at the next lower speed", wxITEM_NORMAL, true, false},
    {ID_FASTER, "&Faster\tF8", "Play the effect at the next higher speed", wxITEM_NORMAL, true, false},
    {ID_RELOAD, "&Reload Resources\tF5", "Reload all resources (shaders, textures, etc.)", wxITEM_NORMAL, true, false},
    {wxID_ABOUT, "&About...\tF1", "Show about dialog", wxITEM_NORMAL, true, false},
};

// One expected toolbar entry, compared by position rather than by id. For separator rows only
// IsSeparator is checked. For control rows (kind wxITEM_MAX) only the id, label and IsControl are
// checked, so their help strings stay empty.
struct ToolCase {
    int id; // wxID_SEPARATOR for a separator
    const char* label;
    const char* shortHelp;
    const char* longHelp;
    wxItemKind kind; // wxITEM_MAX for a control
    bool enabled;
    bool pressed;
};

// The row order must match the toolbar's positions exactly, and the row count must equal
// GetToolsCount. Inserting a tool in the frame means inserting a row at the same place here.
const ToolCase s_tools[] = {
    {wxID_NEW, "New", "New (Alt-N)", "Create a new effect file (Alt-N)", wxITEM_NORMAL, true, false},
    {wxID_OPEN, "Open", "Open (Alt-O)", "Open a effect file (Alt-O)", wxITEM_NORMAL, true, false},
    {wxID_SAVE, "Save", "Save (Alt-S)", "Save effect file (Alt-S)", wxITEM_NORMAL, true, false},
    {wxID_SAVEAS, "Save As", "Save As (Ctrl-Alt-S)", "Save effect file as... (Ctrl-Alt-S)", wxITEM_NORMAL, true,
     false},
    {wxID_SEPARATOR, "", "", "", wxITEM_SEPARATOR, true, false},
    {ID_ADD_SYSTEM, "Add Particle System", "Add Particle System (Ctrl-N)", "Add a new particle system (Ctrl-N)",
     wxITEM_NORMAL, true, false},
    {ID_REMOVE_SYSTEM, "Remove Selected Particle System", "Remove Selected Particle System (Ctrl-R)",
     "Remove the selected particle system (Ctrl-R)", wxITEM_NORMAL, false, false},
    {ID_RELOAD, "Reload Resources", "Reload Resources (F5)", "Reload shader resources (F5)", wxITEM_NORMAL, true,
     false},
    {wxID_SEPARATOR, "", "", "", wxITEM_SEPARATOR, true, false},
    {ID_RESET_VIEW, "Reset View", "Reset View (F2)", "Reset the 3D preview window (F2)", wxITEM_NORMAL, true, false},
    {wxID_SEPARATOR, "", "", "", wxITEM_SEPARATOR, true, false},
    {ID_EMIT, "Emit", "Emit Particles (F3)", "Emit Particles (F3)", wxITEM_NORMAL, true, false},
    {ID_PLAY_PAUSE, "Play", "Play/Pause (F4)", "Play or pause the effect (F4, or Space in the preview)", wxITEM_CHECK,
     true, true},
    {ID_STEP_FORWARD, "Step Forward", "Step Forward (F6)",
     "Pause and advance the effect by one step (F6, or . in the preview)", wxITEM_NORMAL, true, false},
    {ID_SPEED, "Speed", "", "", wxITEM_MAX, true, false},
    {ID_TIME, "Time", "", "", wxITEM_MAX, true, false},
    {ID_TIME_TEXT, "Time Text", "", "", wxITEM_MAX, true, false},
    {wxID_SEPARATOR, "", "", "", wxITEM_SEPARATOR, true, false},
    {ID_MOVE_NONE, "No Movement", "No Movement", "No Movement", wxITEM_CHECK, true, false},
    {ID_MOVE_LINE, "Line Movement", "Line Movement", "Line Movement", wxITEM_CHECK, true, false},
    {ID_MOVE_CIRCLE, "Circular Movement", "Circular Movement", "Circular Movement", wxITEM_CHECK, true, false},
    {wxID_SEPARATOR, "", "", "", wxITEM_SEPARATOR, true, false},
    {ID_BG_NONE, "No background", "No background", "No background", wxITEM_CHECK, true, true},
    {ID_BG_CHECKERED, "Checkered background", "Checkered background", "Checkered background", wxITEM_CHECK, true,
     false},
    {ID_BG_GRADIENT, "Gradient background", "Gradient background", "Gradient background", wxITEM_CHECK, true, false},
    {wxID_SEPARATOR, "", "", "", wxITEM_SEPARATOR, true, false},
    {wxID_ABOUT, "About", "About", "About Vorlume", wxITEM_NORMAL, true, false},
};

// Helpers over the frame kept by CEditorTest. m_frame must already exist, through OpenFrame or
// direct construction, before any of them is called. Item and Tools are dereferenced without a
// null check.
class FrameTest : public CEditorTest {
protected:
    wxToolBar* Tools() { return m_frame->GetToolBar(); }
    wxMenuItem* Item(int id) { return m_frame->GetMenuBar()->FindItem(id); }
    // Remove counts as enabled only when the menu item and the tool agree. If they disagree, both
    // this helper and RemoveDisabled return false, which is why tests check both.
    bool RemoveEnabled() { return Item(ID_REMOVE_SYSTEM)->IsEnabled() && Tools()->GetToolEnabled(ID_REMOVE_SYSTEM); }
    bool RemoveDisabled() { return !Item(ID_REMOVE_SYSTEM)->IsEnabled() && !Tools()->GetToolEnabled(ID_REMOVE_SYSTEM); }
    wxString Status(int field) { return m_frame->GetStatusBar()->GetStatusText(field); }
    // Each addition goes through Command, the same path as the menu, so selection and enabling
    // update as they would for a user. A count of zero or less adds nothing.
    void AddSystems(int count)
    {
        for (int i = 0; i < count; ++i)
            Command(ID_ADD_SYSTEM);
    }
    // An effect file of count emitter systems with distinct particle counts.
    std::string WriteEffect(const std::string& name, int count)
    {
        // For count 2 the text holds two blocks, with numparticles 10 and 11. The Open test checks
        // that the second loaded system reports 11.
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "{\n\tclass \"emitter\"\n\tnumparticles " + std::to_string(10 + i) + "\n\temitter_perm 1\n}\n";
        // The file lives in the fixture's m_dir, and the returned path is what the file dialog
        // stub is told to answer.
        const std::string path = m_dir + "/" + name;
        WriteFileText(path, text);
        return path;
    }
};

// The frame is built directly rather than through OpenFrame. No events have been processed yet, so
// the status texts are still the ones the constructor set.
TEST_F(FrameTest, StartsWithTheMenusToolsAndStatusFieldsItIsBuiltWith)
{
    // Read before any event is processed: the preview writes fields 2 and 3 on every frame.
    m_frame = new CMainFrame(m_document, EDITOR_TITLE, wxDefaultPosition, wxSize(640, 480));
    wxStatusBar* status = m_frame->GetStatusBar();
    ASSERT_EQ(status->GetFieldsCount(), 5);
    // A width of -1 makes field 0 take whatever space the four fixed-width fields leave.
    const int widths[5] = {-1, 200, 100, 100, 360};
    const char* texts[5] = {"", "Camera: (0.000, 0.000, 0.000)", "0", "FPS: N/A", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(status->GetStatusWidth(i), widths[i]) << "field " << i;
        EXPECT_EQ(status->GetStatusText(i), texts[i]) << "field " << i;
    }
    EXPECT_TRUE(status->HasFlag(wxSTB_SIZEGRIP));
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71");
    EXPECT_EQ(m_frame->GetName(), "frame");
    EXPECT_EQ(m_frame->GetMinSize(), wxSize(640, 480));
    // A fresh frame has no system selected, which the selection code represents as -1.
    EXPECT_EQ(SelectedIndex(), -1);

    wxMenuBar* bar = m_frame->GetMenuBar();
    // The four menus in their order; the Edit menu (undo and redo) comes after File.
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    // Menu labels are compared with their mnemonic ampersands, so a changed access key fails here
    // too.
    const char* menus[5] = {"&File", "E&dit", "&View", "&Effect", "&Help"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), menus[i]);

    // Each table row is looked up by id anywhere in the menu bar, so the order of the table does
    // not matter.
    for (const MenuCase& c : s_menuItems) {
        SCOPED_TRACE(c.label);
        wxMenuItem* item = bar->FindItem(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabel(), c.label);
        EXPECT_EQ(item->GetHelp(), c.help);
        EXPECT_EQ(item->GetKind(), c.kind);
        EXPECT_EQ(item->IsEnabled(), c.enabled);
        if (item->IsCheckable()) {
            EXPECT_EQ(item->IsChecked(), c.checked);
        }
    }
    // Enable GLSL waits for the renderer to say whether GLSL is there.
    EXPECT_EQ(bar->FindItem(ID_ENABLE_GLSL)->GetItemLabel(), "Enable &GLSL\tAlt-G");
    EXPECT_EQ(bar->FindItem(ID_ENABLE_GLSL)->GetHelp(), "Enable/Disable GLSL");
    EXPECT_TRUE(bar->FindItem(ID_ENABLE_GLSL)->IsCheckable());

    // The accelerators are the ones in the labels.
    std::unique_ptr<wxAcceleratorEntry> saveAs(bar->FindItem(wxID_SAVEAS)->GetAccel());
    ASSERT_TRUE(saveAs);
    EXPECT_EQ(saveAs->GetFlags(), wxACCEL_CTRL | wxACCEL_ALT);
    EXPECT_EQ(saveAs->GetKeyCode(), 'S');
    std::unique_ptr<wxAcceleratorEntry> reload(bar->FindItem(ID_RELOAD)->GetAccel());
    ASSERT_TRUE(reload);
    EXPECT_EQ(reload->GetKeyCode(), WXK_F5);

    wxToolBar* tools = m_frame->GetToolBar();
    EXPECT_EQ(tools->GetName(), "toolbar");
    EXPECT_FALSE(tools->HasFlag(wxTB_TEXT));
    EXPECT_FALSE(tools->HasFlag(wxTB_NOICONS));
    // sizeof over the array gives the number of rows, so any extra or missing tool fails before
    // the per-position loop.
    ASSERT_EQ(tools->GetToolsCount(), sizeof(s_tools) / sizeof(s_tools[0]));
    for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
        const ToolCase& c = s_tools[i];
        SCOPED_TRACE(testing::Message() << "tool " << i << " " << c.label);
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        ASSERT_NE(tool, nullptr);
        if (c.id == wxID_SEPARATOR) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), c.id);
        EXPECT_EQ(tool->GetLabel(), c.label);
        // Controls such as the speed and time widgets carry no help, kind or bitmap to compare, so
        // only their id and label are checked.
        if (c.kind == wxITEM_MAX) {
            EXPECT_TRUE(tool->IsControl());
            continue;
        }
        EXPECT_EQ(tool->GetShortHelp(), c.shortHelp);
        EXPECT_EQ(tool->GetLongHelp(), c.longHelp);
        EXPECT_EQ(tool->GetKind(), c.kind);
        EXPECT_EQ(tool->IsEnabled(), c.enabled);
        EXPECT_EQ(tool->IsToggled(), c.pressed);
        // Every ordinary or check tool must have a usable bitmap, since the toolbar is built
        // without wxTB_TEXT and shows icons only.
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
    }
}

// Each addition selects the new system, so the selected index tracks the count minus one and
// Remove stays enabled. At the limit, Add is disabled in both menu and toolbar. One removal
// enables it again.
TEST_F(FrameTest, AddingUpToSixteenSystemsSelectsEachAndThenDisablesAdd)
{
    OpenFrame();
    for (int i = 0; i < PARTICLE_EFFECT_MAX_SYSTEMS; ++i) {
        Command(ID_ADD_SYSTEM);
        ASSERT_EQ(Effect().GetNumSystems(), i + 1);
        EXPECT_EQ(SelectedIndex(), i);
        EXPECT_TRUE(RemoveEnabled());
        EXPECT_EQ(std::string(Effect().GetSystem(i)->type->systemName), "emitter");
    }
    EXPECT_FALSE(Item(ID_ADD_SYSTEM)->IsEnabled());
    EXPECT_FALSE(Tools()->GetToolEnabled(ID_ADD_SYSTEM));

    Command(ID_REMOVE_SYSTEM);
    EXPECT_EQ(Effect().GetNumSystems(), PARTICLE_EFFECT_MAX_SYSTEMS - 1);
    EXPECT_TRUE(Item(ID_ADD_SYSTEM)->IsEnabled());
    EXPECT_TRUE(Tools()->GetToolEnabled(ID_ADD_SYSTEM));
    // FatalRecorder collects assertion texts. An empty list means no assertion fired during the
    // adds and the removal.
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

// After a removal the selection keeps the same index if a later system moved into it, otherwise it
// takes the index before it, and becomes -1 when the effect is empty. For example, removing index
// 2 of 3 leaves indices 0 and 1, so index 2 is gone and the selection becomes 1.
TEST_F(FrameTest, RemovingSelectsTheSystemThatTookTheIndexOrTheOneBefore)
{
    struct Case {
        int count, selected, expected;
    };
    const Case cases[] = {
        {3, 2, 1},  // the last one: the one before it
        {3, 0, 0},  // the first: the one that moved up
        {3, 1, 1},
        {1, 0, -1}, // the only one: none
    };
    OpenFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " systems, removing " << c.selected);
        // New clears the effect, so every case starts from zero systems regardless of what the
        // previous case left.
        Command(wxID_NEW);
        AddSystems(c.count);
        // Tell the systems apart by a value the definitions keep.
        for (int i = 0; i < c.count; ++i)
            static_cast<int*>(Effect().GetSystem(i)->definition->GetData())[0] = 100 + i;
        m_frame->SelectSystem(c.selected);
        Command(ID_REMOVE_SYSTEM);
        EXPECT_EQ(Effect().GetNumSystems(), c.count - 1);
        EXPECT_EQ(SelectedIndex(), c.expected);
        EXPECT_EQ(RemoveEnabled(), c.expected != -1);
        EXPECT_EQ(RemoveDisabled(), c.expected == -1);
        // The loop walks the original indices, skips the removed one, and advances kept only for
        // survivors. So with 3 systems and index 1 removed, the effect must now hold tags 100 and
        // 102 in that order.
        for (int i = 0, kept = 0; i < c.count; ++i) {
            if (i == c.selected)
                continue;
            EXPECT_EQ(Effect().GetSystem(kept++)->definition->GetNumParticles(), 100 + i);
        }
    }
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

// With two systems, valid selections are -1 through 1. 2 equals the count, 7 is above it, and -2
// is below -1. Each bad call must record exactly one assertion and leave selection 0 and the
// Remove state untouched.
TEST_F(FrameTest, AnInvalidSelectionIsReportedAndChangesNothing)
{
    OpenFrame();
    AddSystems(2);
    m_frame->SelectSystem(0);
    for (int bad : {2, 7, -2}) {
        // Reset before each call, so the size check counts only the assertion raised by this bad
        // index.
        FatalRecorder::Reset();
        m_frame->SelectSystem(bad);
        ASSERT_EQ(FatalRecorder::Texts().size(), 1u) << bad;
        EXPECT_NE(FatalRecorder::Texts()[0].find("Assert Failed:\nnewId<g_effect.GetNumSystems() && newId >= -1 "
                                                 "(src/frame:"),
                  std::string::npos)
            << FatalRecorder::Texts()[0];
        EXPECT_EQ(SelectedIndex(), 0);
        EXPECT_TRUE(RemoveEnabled());
    }
}

TEST_F(FrameTest, NewAndOpenSelectNothingAndRetitleTheWindow)
{
    OpenFrame();
    // Two systems with particle counts 10 and 11. The three systems added next make the effect
    // unsaved before the first Open.
    const std::string two = WriteEffect("two.fx", 2);
    AddSystems(3);

    // AnswerFile queues the reply for the next file dialog. Every dialog shown is recorded in
    // m_fileRequests with its title, wildcard and style.
    m_dialogs.AnswerFile(wxID_OK, two);
    Command(wxID_OPEN);
    ASSERT_EQ(m_dialogs.m_fileRequests.size(), 1u);
    EXPECT_EQ(m_dialogs.m_fileRequests[0].title, "Open Material File");
    EXPECT_EQ(m_dialogs.m_fileRequests[0].wildcard, "Particle Effect File (*.fx) |*.fx|All Files (*.*)|*.*");
    EXPECT_TRUE(m_dialogs.m_fileRequests[0].style & wxFD_OPEN);
    EXPECT_EQ(Effect().GetNumSystems(), 2);
    EXPECT_EQ(Effect().GetSystem(1)->definition->GetNumParticles(), 11);
    // Loading replaces the systems and clears the selection, and the title gains the opened path
    // after a separator.
    EXPECT_EQ(SelectedIndex(), -1);
    EXPECT_TRUE(RemoveDisabled());
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + two);
    EXPECT_EQ(m_frame->GetFileName(), two);

    // Cancelling changes nothing.
    m_frame->SelectSystem(1);
    m_dialogs.AnswerFile(wxID_CANCEL);
    Command(wxID_OPEN);
    EXPECT_EQ(Effect().GetNumSystems(), 2);
    EXPECT_EQ(SelectedIndex(), 1);
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + two);

    // A file that cannot be read: the failure logged and shown; the effect,
    // its selection and the title stay.
    const std::string missing = m_dir + "/missing.fx";
    // The capture records console output while it exists, so it sees the load failure message.
    CConsoleCapture capture;
    m_dialogs.AnswerFile(wxID_OK, missing);
    Command(wxID_OPEN);
    EXPECT_EQ(Effect().GetNumSystems(), 2);
    EXPECT_TRUE(capture.Contains("missing.fx")) << capture.All();
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + two);
    // The first Open asked about the three unsaved systems; this one only reports.
    ASSERT_EQ(m_dialogs.m_messages.size(), 2u);
    EXPECT_EQ(m_dialogs.m_messages[0], "Vorlume v0.71\nSave changes to Untitled?");
    EXPECT_NE(m_dialogs.m_messages[1].find("Unable to load effect file " + missing), wxNOT_FOUND)
        << m_dialogs.m_messages[1];
    EXPECT_EQ(SelectedIndex(), 1);
    EXPECT_TRUE(RemoveEnabled());

    // Adding one system makes the effect unsaved again before New empties it and drops the file
    // name and title suffix.
    AddSystems(1);
    Command(wxID_NEW);
    EXPECT_EQ(Effect().GetNumSystems(), 0);
    EXPECT_EQ(SelectedIndex(), -1);
    EXPECT_TRUE(RemoveDisabled());
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71");
    EXPECT_TRUE(m_frame->GetFileName().empty());
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(FrameTest, SaveOnAnUntitledEffectAsksForAFileThenSavesThere)
{
    OpenFrame();
    AddSystems(2);
    const std::string path = m_dir + "/saved.fx";

    // Cancelled: nothing written, title kept.
    m_dialogs.AnswerFile(wxID_CANCEL);
    // Cancelling the save dialog writes no file. The title keeps its unsaved star and has no path.
    Command(wxID_SAVE);
    ASSERT_EQ(m_dialogs.m_fileRequests.size(), 1u);
    EXPECT_FALSE(wxFileExists(path));
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71*"); // unsaved, and still untitled

    // The second dialog is a save dialog that prompts before overwriting. After it is accepted,
    // the title shows the chosen path and loses the star.
    m_dialogs.AnswerFile(wxID_OK, path);
    Command(wxID_SAVE);
    ASSERT_EQ(m_dialogs.m_fileRequests.size(), 2u);
    EXPECT_EQ(m_dialogs.m_fileRequests[1].title, "Save Material File");
    EXPECT_EQ(m_dialogs.m_fileRequests[1].wildcard, "Particle Effect File (*.fx) |*.fx|All Files (*.*)|*.*");
    EXPECT_TRUE(m_dialogs.m_fileRequests[1].style & wxFD_SAVE);
    EXPECT_TRUE(m_dialogs.m_fileRequests[1].style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71 - " + path);
    const std::string first = ReadFileText(path);
    // The written text starts with a header comment line and numbers its system sections. With two
    // systems there is a section 2 but no section 3.
    EXPECT_EQ(first.find("#Auto-generated particle effect file."), 0u);
    EXPECT_NE(first.find("#Particle System 2"), std::string::npos);
    EXPECT_EQ(first.find("#Particle System 3"), std::string::npos);

    // A titled effect saves without a dialog.
    AddSystems(1);
    // Once the effect has a file name, Save writes straight to it and shows no dialog, so the
    // request count stays at two.
    Command(wxID_SAVE);
    EXPECT_EQ(m_dialogs.m_fileRequests.size(), 2u);
    EXPECT_NE(ReadFileText(path).find("#Particle System 3"), std::string::npos);

    // Save As always asks, and the title follows the new file.
    const std::string other = m_dir + "/other.fx";
    // Save As goes through the toolbar here and shows a dialog even for a titled effect. The new
    // file matches the old one, and the frame's file name moves to it.
    m_dialogs.AnswerFile(wxID_OK, other);
    ToolCommand(wxID_SAVEAS);
    EXPECT_EQ(m_dialogs.m_fileRequests.size(), 3u);
    EXPECT_EQ(ReadFileText(other), ReadFileText(path));
    EXPECT_EQ(m_frame->GetFileName(), other);

    // What was saved opens as it was.
    m_dialogs.AnswerFile(wxID_OK, other);
    // Reopening the Save As output restores all three systems, so what Save writes is something
    // Open reads.
    Command(wxID_OPEN);
    EXPECT_EQ(Effect().GetNumSystems(), 3);
}

// Background modes are indexes into ids. The steps switch between menu and toolbar, so each source
// must update the other. Choosing mode 2 from the menu twice must leave it checked rather than
// toggling it off.
TEST_F(FrameTest, BackgroundMenuItemsAndToolsStayInStep)
{
    OpenFrame();
    CEffectPreview* preview = m_frame->GetPreview();
    const int ids[3] = {ID_BG_NONE, ID_BG_CHECKERED, ID_BG_GRADIENT};
    struct Step {
        bool fromMenu;
        int mode;
    };
    const Step steps[] = {{true, 1}, {false, 2}, {true, 0}, {false, 1}, {false, 0}, {true, 2}, {true, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << (step.fromMenu ? "menu " : "tool ") << step.mode);
        if (step.fromMenu)
            Command(ids[step.mode]);
        else
            ToolCommand(ids[step.mode]);
        EXPECT_EQ(preview->GetBackgroundMode(), step.mode);
        // After every step exactly one menu item is checked and exactly one tool is pressed, both
        // matching the preview's mode.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Item(ids[i])->IsChecked(), i == step.mode) << "menu item " << i;
            EXPECT_EQ(Tools()->GetToolState(ids[i]), i == step.mode) << "tool " << i;
        }
    }
}

// At start no movement tool is pressed, even though the preview's mode is 0. After a choice, only
// the chosen tool is pressed and the preview's mode equals its index in ids.
TEST_F(FrameTest, MovementToolsPressExactlyTheChosenOne)
{
    OpenFrame();
    const int ids[3] = {ID_MOVE_NONE, ID_MOVE_LINE, ID_MOVE_CIRCLE};
    for (int id : ids)
        EXPECT_FALSE(Tools()->GetToolState(id));
    EXPECT_EQ(m_frame->GetPreview()->GetMovementMode(), 0);
    for (int mode : {2, 1, 0, 2}) {
        ToolCommand(ids[mode]);
        EXPECT_EQ(m_frame->GetPreview()->GetMovementMode(), mode);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Tools()->GetToolState(ids[i]), i == mode) << "mode " << mode << " tool " << i;
    }
}

TEST_F(FrameTest, StatusFieldsUseTheirFormatsInAnyLocale)
{
    OpenFrame();
    // The previous locale name is copied into a std::string because the pointer setlocale returns
    // can be overwritten by the next call. It is restored at the end.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // de_DE uses a comma as the decimal separator. The expected texts use dots in both locales, so
    // the status formats must not follow the C locale. A locale missing from the system is
    // reported as a failure and skipped.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale)) {
            ADD_FAILURE() << "locale " << locale << " is missing";
            continue;
        }
        SCOPED_TRACE(locale);
        const float pan[3] = {1.5f, -2.0f, 0.25f};
        m_frame->SetStatusCamera(pan);
        EXPECT_EQ(Status(1), "Camera: (1.500 -2.000 0.250)");
        m_frame->SetStatusActiveSystems(3);
        EXPECT_EQ(Status(2), "Active Systems: 3");
        m_frame->SetStatusFps(59.5f);
        EXPECT_EQ(Status(3), "FPS: 59.50");
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(FrameTest, TheRunningPreviewWritesItsStatusFields)
{
    OpenFrame();
    // PumpUntil processes events until the predicate holds and reports whether it did. The field
    // changes once the preview has drawn a frame.
    ASSERT_TRUE(PumpUntil([this] { return Status(2).StartsWith("Active Systems: "); }));
    EXPECT_EQ(Status(2), "Active Systems: 0");
    EXPECT_TRUE(Status(3).StartsWith("FPS: ")) << Status(3);
    // Once the preview has run, the FPS field shows a measured value instead of the N/A text set
    // at construction.
    EXPECT_NE(Status(3), "FPS: N/A");
}

// Each command must flip only its own dock window, and a second command must restore it, leaving
// the other three as they were.
TEST_F(FrameTest, ShowHideCommandsToggleTheirDockWindows)
{
    OpenFrame();
    CLayoutManager* layout = m_frame->GetLayoutManager();
    struct Case {
        int id;
        CDockWindow* window;
    };
    const Case cases[] = {
        {ID_SHOW_CONSOLE, m_frame->GetConsoleWindow()},
        {ID_SHOW_SYSTEMS, m_frame->GetSystemsDock()},
        {ID_SHOW_PROPERTIES, m_frame->GetPropertiesDockWindow()},
        {ID_SHOW_GRAPH, m_frame->GetGraphDockWindow()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window->GetName());
        bool before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = layout->IsWindowShown(cases[i].window);
        Command(c.id);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(layout->IsWindowShown(cases[i].window), cases[i].window == c.window ? !before[i] : before[i])
                << cases[i].window->GetName();
        Command(c.id);
        // &c - cases is the index of the current case, which selects its saved state in before.
        EXPECT_EQ(layout->IsWindowShown(c.window), before[&c - cases]);
    }
}

TEST_F(FrameTest, TheWindowOpensWhereItWasLastClosed)
{
    // A new user's window: four fifths of the display, centred.
    OpenFrame();
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The default place uses margins of one tenth and a size of four fifths of the display's
    // client area. For a 1920 x 1080 area at the origin, this gives (192, 108, 1536 x 864).
    const wxRect fresh(area.x + area.width / 10, area.y + area.height / 10, area.width * 4 / 5, area.height * 4 / 5);
    auto text = [](const wxRect& r) { return wxString::Format("(%d, %d, %d x %d)", r.x, r.y, r.width, r.height); };
    // A difference of up to 2 pixels per coordinate is accepted between the asked and the actual
    // rectangle.
    auto near = [](const wxRect& a, const wxRect& b) {
        return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 && std::abs(a.width - b.width) <= 2 &&
               std::abs(a.height - b.height) <= 2;
    };
    EXPECT_TRUE(near(m_frame->GetRect(), fresh)) << text(m_frame->GetRect()) << " for a display of " << text(area);

    const wxRect moved(60, 40, 900, 600);
    m_frame->SetSize(moved);
    // The size request is applied asynchronously, so events are pumped until the frame reports it.
    // CloseFrame then writes the rectangle and the maximised flag to the configuration.
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetRect() == moved; })) << text(m_frame->GetRect());
    CloseFrame();
    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_EQ(config->ReadLong("/MainWindow/X", -1), 60);
    EXPECT_EQ(config->ReadLong("/MainWindow/Y", -1), 40);
    EXPECT_EQ(config->ReadLong("/MainWindow/Width", -1), 900);
    EXPECT_EQ(config->ReadLong("/MainWindow/Height", -1), 600);
    EXPECT_EQ(config->ReadLong("/MainWindow/Maximized", -1), 0);
    // On reopening, the stored rectangle must be restored exactly, with no tolerance.
    OpenFrame();
    EXPECT_EQ(text(m_frame->GetRect()), text(moved));
    CloseFrame();

    // Places that cannot be reached again, and damaged entries.
    struct Case {
        const char* name;
        long x, y, width, height;
        // An empty rectangle here means the test expects the default place instead of an explicit
        // one.
        wxRect expected; // empty: the new user's place
    };
    // The sliver case leaves only 10 pixels of a 900-wide window on the display and falls back
    // like a fully hidden window. The undersized case keeps its position but grows to the frame's
    // 640 x 480 minimum.
    const Case cases[] = {
        {"off every display", 5000, 5000, 900, 600, wxRect()},
        {"a sliver on the display", -890, 40, 900, 600, wxRect()},
        {"no width", 60, 40, 0, 600, wxRect()},
        {"a negative height", 60, 40, 900, -5, wxRect()},
        {"beyond any number", 2147483647, 2147483647, 2147483647, 2147483647, wxRect()},
        {"smaller than the frame may be", 60, 40, 300, 200, wxRect(60, 40, 640, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config->Write("/MainWindow/X", c.x);
        config->Write("/MainWindow/Y", c.y);
        config->Write("/MainWindow/Width", c.width);
        config->Write("/MainWindow/Height", c.height);
        OpenFrame();
        const wxRect expected = c.expected.IsEmpty() ? fresh : c.expected;
        EXPECT_TRUE(near(m_frame->GetRect(), expected)) << text(m_frame->GetRect()) << " instead of " << text(expected);
        CloseFrame();
    }
    // Missing entries count as none.
    config->DeleteEntry("/MainWindow/Height");
    OpenFrame();
    EXPECT_TRUE(near(m_frame->GetRect(), fresh)) << text(m_frame->GetRect());
    CloseFrame();

    // A window closed maximised opens maximised, and keeps the place it had before.
    config->Write("/MainWindow/X", 60L);
    config->Write("/MainWindow/Y", 40L);
    config->Write("/MainWindow/Width", 900L);
    config->Write("/MainWindow/Height", 600L);
    config->Write("/MainWindow/Maximized", 1L);
    OpenFrame();
    EXPECT_TRUE(m_frame->IsMaximized());
    CloseFrame();
    EXPECT_EQ(config->ReadLong("/MainWindow/Width", -1), 900);
    EXPECT_EQ(config->ReadLong("/MainWindow/Maximized", -1), 1);
}

TEST_F(FrameTest, EnableGlslFollowsTheRendererAndSetsTheSwitch)
{
    OpenFrame();
    wxMenuItem* glsl = Item(ID_ENABLE_GLSL);
    // When the renderer reports no GLSL, the item is disabled and unchecked.
    m_frame->SetGlslMenuState(false);
    EXPECT_FALSE(glsl->IsEnabled());
    EXPECT_FALSE(glsl->IsChecked());

    // The capability flag is set before the menu state because enabling is expected to show the
    // renderer's current setting as checked.
    States().Caps().useShaderObjects = true;
    m_frame->SetGlslMenuState(true);
    EXPECT_TRUE(glsl->IsEnabled());
    EXPECT_TRUE(glsl->IsChecked());

    // Each Enable GLSL command flips both the check mark and useShaderObjects in the state
    // manager's capabilities.
    Command(ID_ENABLE_GLSL);
    EXPECT_FALSE(glsl->IsChecked());
    EXPECT_FALSE(States().Caps().useShaderObjects);
    Command(ID_ENABLE_GLSL);
    EXPECT_TRUE(States().Caps().useShaderObjects);
}

TEST_F(FrameTest, AboutShowsTheProductTitleAndTwoMoreLines)
{
    OpenFrame();
    ToolCommand(wxID_ABOUT);
    ASSERT_EQ(m_dialogs.m_messages.size(), 1u);
    const wxString shown = m_dialogs.m_messages[0];
    // The captured message begins with the dialog caption, then the editor title. The newline
    // count of 3 means two more lines follow the title.
    EXPECT_TRUE(shown.StartsWith("About\nVorlume v0.71\n")) << shown;
    EXPECT_EQ(shown.Freq('\n'), 3) << shown; // caption, then three lines
    EXPECT_TRUE(m_dialogs.m_messageStyles[0] & wxOK);
    EXPECT_TRUE(m_dialogs.m_messageStyles[0] & wxICON_INFORMATION);
    EXPECT_EQ(shown.find("example."), wxNOT_FOUND) << "a placeholder address: " << shown;
}

TEST_F(FrameTest, ResetViewAndReloadReachThePreview)
{
    OpenFrame();
    CEffectPreview* preview = m_frame->GetPreview();
    // Drag with the left button to turn the camera.
    for (int i = 0; i < 4; ++i) {
        wxMouseEvent event(i == 0 ? wxEVT_LEFT_DOWN : wxEVT_MOTION);
        event.m_x = 10 + 10 * i;
        event.m_y = 10 + 5 * i;
        event.m_leftDown = true;
        preview->ProcessWindowEvent(event);
    }
    ASSERT_NE(preview->GetRotation()[1], 0.0f);
    ToolCommand(ID_RESET_VIEW);
    // Reset View restores the rotation to 20 and 0 and also ends the drag, so the preview no
    // longer reports the left button as down.
    EXPECT_EQ(preview->GetRotation()[0], 20.0f);
    EXPECT_EQ(preview->GetRotation()[1], 0.0f);
    EXPECT_FALSE(preview->IsLeftDown());

    CConsoleCapture capture;
    Command(ID_RELOAD);
    // Reload writes a banner line to the console, which the capture sees.
    EXPECT_TRUE(capture.Contains("\n^6==== Reload Resources ====\n")) << capture.All();
}

TEST_F(FrameTest, CommandsThatDropDefinitionsStopTheLiveSystemsFirst)
{
    // Live systems read their definitions; with AddressSanitizer a system left
    // running on a deleted definition fails this test at the next frame.
    OpenFrame();
    CEffectPreview* preview = m_frame->GetPreview();
    const std::string path = m_dir + "/four.fx";
    // The returned path is not needed because path was built from the same directory and name.
    WriteEffect("four.fx", 4);
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"remove", [&] { m_frame->SelectSystem(1); Command(ID_REMOVE_SYSTEM); }},
        {"new", [&] { Command(wxID_NEW); }},
        {"open", [&] { m_dialogs.AnswerFile(wxID_OK, path); Command(wxID_OPEN); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_dialogs.AnswerFile(wxID_OK, path);
        Command(wxID_OPEN);
        ToolCommand(ID_EMIT);
        preview->Render(false);
        ASSERT_NE(preview->GetInstance(), nullptr);
        const int before = ParticleManager().GetNumInstances();
        EXPECT_EQ(before, 1);
        step.run();
        // Whatever runs now was started after the change.
        CEffectInstance* instance = preview->GetInstance();
        EXPECT_EQ(ParticleManager().GetNumInstances(), instance ? 1 : 0);
        for (int i = 0; i < 3; ++i)
            preview->Render(false);
    }
    // Closing the window drops the definitions too.
    m_dialogs.AnswerFile(wxID_OK, path);
    Command(wxID_OPEN);
    ToolCommand(ID_EMIT);
    preview->Render(false);
    CloseFrame();
    EXPECT_EQ(ParticleManager().GetNumInstances(), 0);
    EXPECT_EQ(ParticleManager().GetNumLive(), 0);
    EXPECT_EQ(Effect().GetNumSystems(), 0);
}

// Every accelerator of a menu item, with the item's label.
void CollectAccelerators(wxMenu* menu, std::vector<std::pair<std::pair<int, int>, wxString>>& keys)
{
    // Submenus are walked recursively instead of being recorded as items. Each key is a pair of
    // flags and key code paired with the item's label. Extra accelerators are tagged so a clash
    // names which binding collided.
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetSubMenu()) {
            CollectAccelerators(item->GetSubMenu(), keys);
            continue;
        }
        // GetAccel hands back an entry the caller owns, or null when the item has no accelerator.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (accel)
            keys.push_back({{accel->GetFlags(), accel->GetKeyCode()}, item->GetItemLabel()});
        for (const wxAcceleratorEntry& extra : item->GetExtraAccels())
            keys.push_back({{extra.GetFlags(), extra.GetKeyCode()}, item->GetItemLabel() + " (extra)"});
    }
}

TEST_F(FrameTest, NewCommandsTakeKeysThatNoOtherItemUses)
{
    OpenFrame();
    struct Case {
        int id;
        const char* label;
        const char* help;
        int flags, key;
    };
    // Each added command must have its label, help and one accelerator whose flags and key match
    // the row.
    const Case added[] = {
        {wxID_UNDO, "&Undo\tCtrl+Z", "Undo the last change", wxACCEL_CTRL, 'Z'},
        {wxID_REDO, "&Redo\tCtrl+Y", "Redo the last undone change", wxACCEL_CTRL, 'Y'},
        {ID_DUPLICATE_SYSTEM, "&Duplicate Selected System\tCtrl+D",
         "Add a copy of the selected particle system after it", wxACCEL_CTRL, 'D'},
        {ID_MOVE_SYSTEM_UP, "Move Selected System &Up\tCtrl+Up", "Move the selected particle system one place up",
         wxACCEL_CTRL, WXK_UP},
        {ID_MOVE_SYSTEM_DOWN, "Move Selected System Do&wn\tCtrl+Down",
         "Move the selected particle system one place down", wxACCEL_CTRL, WXK_DOWN},
        {ID_EMIT, "&Emit Particles\tF3", "Start the effect again from its beginning", wxACCEL_NORMAL, WXK_F3},
        {ID_PLAY_PAUSE, "&Play\tF4", "Play or pause the effect", wxACCEL_NORMAL, WXK_F4},
        {ID_STEP_FORWARD, "S&tep Forward\tF6", "Pause and advance the effect by one step", wxACCEL_NORMAL, WXK_F6},
        {ID_SLOWER, "S&lower\tF7", "Play the effect at the next lower speed", wxACCEL_NORMAL, WXK_F7},
        {ID_FASTER, "&Faster\tF8", "Play the effect at the next higher speed", wxACCEL_NORMAL, WXK_F8},
    };
    for (const Case& c : added) {
        SCOPED_TRACE(c.label);
        wxMenuItem* item = Item(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabel(), c.label);
        EXPECT_EQ(item->GetHelp(), c.help);
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        ASSERT_TRUE(accel);
        EXPECT_EQ(accel->GetFlags(), c.flags);
        EXPECT_EQ(accel->GetKeyCode(), c.key);
    }
    // Redo also answers Ctrl+Shift+Z.
    const wxVector<wxAcceleratorEntry>& extra = Item(wxID_REDO)->GetExtraAccels();
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].GetFlags(), wxACCEL_CTRL | wxACCEL_SHIFT);
    EXPECT_EQ(extra[0].GetKeyCode(), 'Z');

    // No two items share a key, except the Alt-G pair the editor has always had.
    std::vector<std::pair<std::pair<int, int>, wxString>> keys;
    wxMenuBar* bar = m_frame->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        CollectAccelerators(bar->GetMenu(i), keys);
    // At least 20 keys must be collected, so the pairwise check cannot pass on an empty or partial
    // collection.
    EXPECT_GE(keys.size(), 20u);
    // Every pair of collected keys is compared. Any two items sharing flags and key code fail the
    // test unless the shared key is Alt+G.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j) {
            if (keys[i].first != keys[j].first)
                continue;
            const bool altG = keys[i].first == std::make_pair(static_cast<int>(wxACCEL_ALT), static_cast<int>('G'));
            EXPECT_TRUE(altG) << keys[i].second << " and " << keys[j].second << " share a key";
        }
    // The Edit menu's mnemonic (Alt-D) is no item's key either.
    EXPECT_EQ(bar->GetMenuLabel(1), "E&dit");
    // The d in E&dit makes Alt+D open the Edit menu, so no item may bind Alt+D as its accelerator.
    for (const auto& key : keys)
        EXPECT_NE(key.first, std::make_pair(static_cast<int>(wxACCEL_ALT), static_cast<int>('D'))) << key.second;
}

TEST_F(FrameTest, DuplicateAndMoveFollowTheSelection)
{
    OpenFrame();
    // With no selection, Duplicate, Move Up and Move Down are all disabled.
    auto enabled = [this](int id) { return Item(id)->IsEnabled(); };
    for (int id : {ID_DUPLICATE_SYSTEM, ID_MOVE_SYSTEM_UP, ID_MOVE_SYSTEM_DOWN})
        EXPECT_FALSE(enabled(id)) << "nothing selected, command " << id;
    AddSystems(3);
    // Tags 100 to 102 are read back as particle counts, so the order lists below name systems by
    // where they started.
    for (int i = 0; i < 3; ++i)
        static_cast<int*>(Effect().GetSystem(i)->definition->GetData())[0] = 100 + i;

    struct Step {
        const char* name;
        int select;           // before the command; -2 keeps the selection
        int command;
        std::vector<int> order; // numparticles of the systems afterwards
        int selected;
    };
    // Duplicating index 0 inserts the copy right after it and selects it, at index 1. Moving it
    // down swaps it with 101, and the selection follows to index 2. Moving index 3 up lands it at
    // 2. Undo restores the order from before that move and selects the system at index 3.
    const Step steps[] = {
        {"duplicate the first", 0, ID_DUPLICATE_SYSTEM, {100, 100, 101, 102}, 1},
        {"move the copy down", -2, ID_MOVE_SYSTEM_DOWN, {100, 101, 100, 102}, 2},
        {"move the last up", 3, ID_MOVE_SYSTEM_UP, {100, 101, 102, 100}, 2},
        {"undo the move", -2, wxID_UNDO, {100, 101, 100, 102}, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.select != -2)
            m_frame->SelectSystem(step.select);
        Command(step.command);
        std::vector<int> order;
        for (int i = 0; i < Effect().GetNumSystems(); ++i)
            order.push_back(Effect().GetSystem(i)->definition->GetNumParticles());
        EXPECT_EQ(order, step.order);
        EXPECT_EQ(SelectedIndex(), step.selected);
        const int count = Effect().GetNumSystems();
        // Move Up is enabled only when something above the selection exists, and Move Down only
        // when something below it exists. For example, selection 3 of 4 disables Down.
        EXPECT_EQ(enabled(ID_MOVE_SYSTEM_UP), step.selected > 0);
        EXPECT_EQ(enabled(ID_MOVE_SYSTEM_DOWN), step.selected < count - 1);
        EXPECT_TRUE(enabled(ID_DUPLICATE_SYSTEM));
    }
    // The effect is filled to the system limit, and Duplicate must then be disabled because no
    // copy could be added.
    AddSystems(PARTICLE_EFFECT_MAX_SYSTEMS - Effect().GetNumSystems());
    EXPECT_FALSE(enabled(ID_DUPLICATE_SYSTEM)) << "the effect is full";
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

} // namespace
