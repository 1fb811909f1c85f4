// Undo and redo through the Edit menu after edits made with the panes' own
// events: a property typed into the grid, a node dragged on the spline graph,
// a system added, a type chosen. Each is one step, and undoing it gives back
// the saved bytes of before, byte for byte; the title marks unsaved changes.
#include <cmath>
#include <functional>
#include <string>

#include <wx/aui/framemanager.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/utils.h>

#include "docking/layoutmanager.h"
#include "editortest.h"
#include "math/spline/spline.h"
#include "propertiesdock.h"
#include "splineeditor.h"
#include "support/testsupport.h"
#include "texturepreviewcanvas.h"

namespace {

const char* const START_EFFECT = "{\n\tclass \"emitter\"\n\tnumparticles 12\n\tlife_base 0.333333\n}\n"
                                 "{\n\tclass \"spline_emitter\"\n\tnumparticles 40\n}\n";

class UndoTest : public CEditorTest {
protected:
    // The frame with START_EFFECT opened from start.fx and the graph on screen, large.
    void Open()
    {
        OpenFrame();
        m_path = m_dir + "/start.fx";
        WriteFileText(m_path, START_EFFECT);
        m_dialogs.AnswerFile(wxID_OK, m_path);
        Command(wxID_OPEN);
        ASSERT_EQ(Effect().GetNumSystems(), 2);
        wxAuiManager& panes = m_frame->GetLayoutManager()->GetPaneManager();
        // The graph pane is floated and given a fixed size so its canvas gets a large, known
        // client area; Drag turns curve coordinates into pixels from that area, and on a small
        // canvas nodes and snap lines would sit too close together to hit reliably.
        panes.GetPane(m_frame->GetGraphDockWindow()).Float().FloatingSize(520, 420); // docked by default
        panes.Update();
        // The top-level window that holds the spline editor is sized as well, so the canvas can
        // grow past the 200 by 200 pixel bound that the wait below checks.
        wxGetTopLevelParent(Splines())->SetSize(520, 420);
        CTexturePreviewCanvas* canvas = Splines()->GetCanvas();
        // PumpUntil keeps handling events until the canvas is on screen and larger than 200 pixels
        // each way; if it reports false, the ASSERT ends Open and with it the test.
        ASSERT_TRUE(PumpUntil([canvas] {
            return canvas->IsShownOnScreen() && canvas->GetWidth() > 200 && canvas->GetHeight() > 200;
        }));
        // After the size first passes the bound, events are pumped 20 more times with 5 ms sleeps
        // between them, at least 100 ms in all, so later resize and layout events are handled
        // before Drag reads the canvas size.
        for (int i = 0; i < 20; ++i) {
            Pump();
            wxMilliSleep(5);
        }
    }
    CPropertiesDock* Properties() { return m_frame->GetPropertiesDock(); }
    CSplineEditor* Splines() { return m_frame->GetSplineEditor(); }
    // FindItem returns null for an id that isn't in the menu bar; these two helpers are only used
    // with ids the Edit menu has.
    wxString Label(int id) { return m_frame->GetMenuBar()->FindItem(id)->GetItemLabel(); }
    bool Enabled(int id) { return m_frame->GetMenuBar()->FindItem(id)->IsEnabled(); }

    // What saving the effect now would write.
    std::string Bytes()
    {
        // Saving to a separate probe file leaves start.fx and the document's name untouched, so
        // comparing two of these strings compares what a save would write, byte for byte.
        const std::string path = m_dir + "/probe.fx";
        EXPECT_TRUE(Effect().Save(path.c_str(), false));
        return ReadFileText(path);
    }
    void GridEdit(const char* name, const wxVariant& value)
    {
        // A name such as "velocity_base.[1]" picks a child row of a composite property.
        // ChangePropertyValue sends the grid's changed event as a user edit does, so the edit
        // reaches the document by the same route.
        wxPGProperty* row = Properties()->GetGrid()->GetPropertyByName(name);
        ASSERT_NE(row, nullptr) << name;
        ASSERT_TRUE(Properties()->GetGrid()->ChangePropertyValue(row, value));
    }
    void ChooseType(const char* name)
    {
        wxComboBox* choice = Properties()->GetTypeChoice();
        // SetStringSelection only changes the shown item and sends no event, so a wxEVT_COMBOBOX
        // is built and processed by hand, as a user's choice would send it; the ASSERT fails if
        // the name isn't in the list.
        ASSERT_TRUE(choice->SetStringSelection(name));
        wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
        event.SetEventObject(choice);
        event.SetString(name);
        choice->ProcessWindowEvent(event);
    }
    void Mouse(wxEventType type, int x, int y, bool leftDown)
    {
        CTexturePreviewCanvas* canvas = Splines()->GetCanvas();
        // The event goes straight to the canvas; only its position and left-button state are set,
        // so no modifier keys are held.
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = leftDown;
        event.SetEventObject(canvas);
        canvas->ProcessWindowEvent(event);
    }
    // Drags the current curve's node at (time, value) to (toTime, toValue) in several moves.
    void Drag(float time, float value, float toTime, float toValue)
    {
        const int w = Splines()->GetCanvas()->GetWidth(), h = Splines()->GetCanvas()->GetHeight();
        // Time 0 to 1 maps to x 0 to w-1, and value 0 to 1 maps to y from h-1 at the bottom up to
        // 0. For example, with w = 521 a time of 0.5 gives x = 260, and with h = 401 a value of
        // 0.25 gives y = lround(0.75 * 400) = 300.
        auto x = [w](float t) { return static_cast<int>(std::lround(t * (w - 1))); };
        auto y = [h](float v) { return static_cast<int>(std::lround((1.0f - v) * (h - 1))); };
        Mouse(wxEVT_LEFT_DOWN, x(time), y(value), true);
        // The press must land on a node: -1 means nothing was hit, and the motions that follow
        // would then move nothing.
        ASSERT_NE(Splines()->GetSelectedNode(), -1) << "no node under the pointer";
        // Six motions at k = 1/6 through 6/6 step evenly toward the target, the last one exactly
        // on it, so one drag sends many events that must still be recorded as a single history
        // step.
        for (int i = 1; i <= 6; ++i) {
            const float k = i / 6.0f;
            Mouse(wxEVT_MOTION, x(time + (toTime - time) * k), y(value + (toValue - value) * k), true);
        }
        Mouse(wxEVT_LEFT_UP, x(toTime), y(toValue), false);
    }

    std::string m_path;
};

TEST_F(UndoTest, EachEditIsOneStepThatUndoesToTheBytesBeforeAndRedoesToTheBytesAfter)
{
    Open();
    // With an empty history the labels carry no step name and both items are disabled.
    EXPECT_EQ(Label(wxID_UNDO), "&Undo\tCtrl+Z");
    EXPECT_EQ(Label(wxID_REDO), "&Redo\tCtrl+Y");
    EXPECT_FALSE(Enabled(wxID_UNDO));
    EXPECT_FALSE(Enabled(wxID_REDO));

    struct Case {
        const char* name;
        const char* step; // as the Edit menu names it
        std::function<void()> edit;
    };
    // The cases run in order on the same frame. Each one ends undone, so every case starts from
    // the effect as loaded.
    const Case cases[] = {
        {"a property typed into the grid", "Edit numparticles",
         [&] {
             m_frame->SelectSystem(0);
             GridEdit("numparticles", wxVariant(77L));
         }},
        {"a vector element", "Edit velocity_base",
         [&] {
             m_frame->SelectSystem(0);
             GridEdit("velocity_base.[1]", wxVariant(-2.5));
         }},
        {"a node dragged on the graph", "Move Node",
         [&] {
             m_frame->SelectSystem(1);
             Splines()->SelectProperty("size");
             Splines()->SelectCurve(1);
             // The snap puts the node on the half-cell lines.
             Drag(0.5f, 0.5f, 0.8125f, 0.25f);
         }},
        {"a curve made smooth", "Smooth Spline",
         [&] {
             m_frame->SelectSystem(1);
             Splines()->SelectProperty("color");
             Splines()->SelectCurve(2);
             // Passing true makes the selected curve smooth; the Edit menu names this step "Smooth
             // Spline".
             Splines()->SetCurveKind(true);
         }},
        {"a system added", "Add System", [&] { Command(ID_ADD_SYSTEM); }},
        {"a type chosen", "Change System Type",
         [&] {
             m_frame->SelectSystem(0);
             ChooseType("beam");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Bytes();
        // The history position counts the steps that are applied. Each edit must move it by
        // exactly one, so a drag's many motions or a grid change's several events count as one
        // step.
        const int steps = Document().GetHistory().GetPosition();
        c.edit();
        EXPECT_EQ(Document().GetHistory().GetPosition(), steps + 1) << "not one step";
        EXPECT_EQ(Label(wxID_UNDO), wxString("&Undo ") + c.step + "\tCtrl+Z");
        EXPECT_TRUE(Enabled(wxID_UNDO));
        EXPECT_FALSE(Enabled(wxID_REDO));
        const std::string after = Bytes();
        // Stopping here matters: an edit that changed nothing would let every undo and redo
        // comparison below pass without testing anything.
        ASSERT_NE(after, before) << "the edit changed nothing";

        Command(wxID_UNDO);
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(Label(wxID_REDO), wxString("&Redo ") + c.step + "\tCtrl+Y");
        Command(wxID_REDO);
        EXPECT_EQ(Bytes(), after);
        // Undoing again after the redo shows the same step can be undone once more. It also leaves
        // the history position back at steps for the next case.
        Command(wxID_UNDO);
        EXPECT_EQ(Bytes(), before);
    }
    // Every case ended with its step undone, so nothing is left for Undo.
    EXPECT_FALSE(Enabled(wxID_UNDO)) << "every step was undone";
    // Any fatal message raised during the test is kept by FatalRecorder; none is expected.
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(UndoTest, ThePanesShowWhatUndoAndRedoPutBack)
{
    Open();
    m_frame->SelectSystem(0);
    GridEdit("numparticles", wxVariant(77L));
    GridEdit("life_base", wxVariant(4.5));
    // Two edits were made, so one undo takes back only the later one, life_base, while
    // numparticles keeps 77.
    Command(wxID_UNDO);
    wxPropertyGrid* grid = Properties()->GetGrid();
    EXPECT_EQ(grid->GetPropertyByName("life_base")->GetValue().GetDouble(), 0.333333f);
    EXPECT_EQ(grid->GetPropertyByName("numparticles")->GetValue().GetLong(), 77);

    // An undo of another system's edit shows that system.
    m_frame->SelectSystem(1);
    // This undo takes back system 0's edit while system 1 is selected, so the frame must switch
    // back to system 0 to show the value it restores.
    Command(wxID_UNDO);
    EXPECT_EQ(SelectedIndex(), 0);
    EXPECT_EQ(grid->GetPropertyByName("numparticles")->GetValue().GetLong(), 12);

    // Undoing a curve's change of kind puts a curve of the old kind in its
    // slot; the graph follows the slot, not the curve it showed before.
    m_frame->SelectSystem(1);
    Splines()->SelectProperty("color");
    Splines()->SelectCurve(0);
    Splines()->SetCurveKind(true);
    Command(wxID_UNDO);
    ASSERT_NE(Splines()->GetCurrentCurve(), nullptr);
    // spline is the curve the editor draws and slot is where the property keeps its curve. The
    // undo put a different object in the slot, so the two must agree again.
    EXPECT_EQ(Splines()->GetCurrentCurve()->spline, *Splines()->GetCurrentCurve()->slot);
    EXPECT_STREQ(Splines()->GetCurrentCurve()->spline->GetTypeName(), "linear");
    // The toolbar's linear toggle follows the restored curve's kind.
    EXPECT_TRUE(Splines()->GetToolBar()->GetToolState(ID_SPLINE_LINEAR));
    Splines()->GetCanvas()->Render(false); // draws the curve it holds
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(UndoTest, TheTitleMarksUnsavedChangesUntilSavedOrUndoneBack)
{
    Open();
    // The title is the program name, " - " and the file path; unsaved changes append "*".
    const wxString clean = "Vorlume v0.71 - " + m_path;
    EXPECT_EQ(m_frame->GetTitle(), clean);
    m_frame->SelectSystem(0);

    struct Step {
        const char* name;
        std::function<void()> act;
        bool modified;
    };
    // The steps depend on their order. The save makes the state after the first edit the clean
    // one, so undoing the second edit returns to clean, one more undo goes past it, and a redo
    // comes back to it.
    const Step steps[] = {
        {"an edit", [&] { GridEdit("numparticles", wxVariant(5L)); }, true},
        {"save", [&] { Command(wxID_SAVE); }, false},
        {"another edit", [&] { GridEdit("numparticles", wxVariant(6L)); }, true},
        {"undo back to the saved state", [&] { Command(wxID_UNDO); }, false},
        {"undo past it", [&] { Command(wxID_UNDO); }, true},
        {"redo to it", [&] { Command(wxID_REDO); }, false},
        {"a drag on the graph", [&] {
             m_frame->SelectSystem(1);
             Splines()->SelectProperty("size");
             Splines()->SelectCurve(0);
             Drag(0.5f, 0.5f, 0.25f, 0.75f);
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(m_frame->GetTitle(), step.modified ? clean + "*" : clean);
    }
    // The only file request so far is the one Open answered, so Save reused m_path and asked for
    // nothing.
    EXPECT_TRUE(m_dialogs.m_fileRequests.size() == 1u) << "Save asked for a file name";

    Command(wxID_NEW); // the question is answered "Don't Save"
    // The graph drag left unsaved changes, so New asks its question exactly once.
    ASSERT_EQ(m_dialogs.m_messages.size(), 1u);
    // With no file, the title drops the path part.
    EXPECT_EQ(m_frame->GetTitle(), "Vorlume v0.71");
    EXPECT_FALSE(Enabled(wxID_UNDO)) << "New clears the history";
    EXPECT_EQ(Label(wxID_UNDO), "&Undo\tCtrl+Z");
}

} // namespace
