// The spline editor: the curves each spline property gives, the mouse in its
// three node modes with their clamps and snapping, switching a curve's kind,
// and what the graph draws, read back from the canvas's back buffer.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/combobox.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "core/console.h"
#include "docking/layoutmanager.h"
#include "editortest.h"
#include "effectpreview.h"
#include "math/spline/spline.h"
#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "particle/systems/particlesplineemitterdef.h"
#include "propertiesdock.h"
#include "splineeditor.h"
#include "support/testsupport.h"
#include "texturepreviewcanvas.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Each channel may differ by up to tolerance, inclusive.
bool Near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class SplineEditorTest : public CEditorTest {
protected:
    // A frame with one spline emitter selected and the graph on screen.
    void Open()
    {
        OpenFrame();
        // The new system is made a spline emitter through the type box's own event, the same path
        // a user's choice takes.
        Command(ID_ADD_SYSTEM);
        wxComboBox* choice = m_frame->GetPropertiesDock()->GetTypeChoice();
        choice->SetStringSelection("spline_emitter");
        wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
        ASSERT_STREQ(Effect().GetSystem(0)->type->systemName, "spline_emitter");
        ASSERT_NE(m_frame->GetSplineEditor(), nullptr);
        // The graph's window gets room enough for cells of several pixels.
        wxAuiManager& panes = m_frame->GetLayoutManager()->GetPaneManager();
        // The graph pane is floated and given a size. The top-level window is then set to the same
        // size, so the canvas grows past 200 pixels each way.
        panes.GetPane(m_frame->GetGraphDockWindow()).Float().FloatingSize(520, 420); // docked by default
        panes.Update();
        wxGetTopLevelParent(Editor())->SetSize(520, 420);
        CTexturePreviewCanvas* canvas = Canvas();
        ASSERT_TRUE(PumpUntil([canvas] { return canvas->IsShownOnScreen() && canvas->GetWidth() > 200 &&
                                                canvas->GetHeight() > 200; }))
            << canvas->GetWidth() << " x " << canvas->GetHeight();
        // The X window follows wx's size a few event passes later; until it
        // does, the canvas draws into a smaller drawable than it reports.
        for (int i = 0; i < 20; ++i) {
            Pump();
            wxMilliSleep(5);
        }
        // The size is read only after that wait, so X and Y map to the drawable's real pixels.
        m_w = canvas->GetWidth();
        m_h = canvas->GetHeight();
        // With 8 cells, more than 60 rows gives each cell more than 7 rows. That leaves room for
        // the clicks a few pixels off the grid lines.
        ASSERT_GT(m_h, 60) << "the snap cases need cells of several pixels";
    }
    CSplineEditor* Editor() { return m_frame->GetSplineEditor(); }
    CTexturePreviewCanvas* Canvas() { return Editor()->GetCanvas(); }
    ParticleSplineEmitterSettings& Settings()
    {
        // The cast holds only because Open has made system 0 a spline emitter.
        return *static_cast<ParticleSplineEmitterSettings*>(Effect().GetSystem(0)->definition->GetData());
    }
    // The current curve must exist, which holds while a system is selected.
    CSpline* Current() { return Editor()->GetCurrentCurve()->spline; }

    void ChooseProperty(const char* name)
    {
        wxComboBox* choice = Editor()->GetPropertyChoice();
        // SetStringSelection returns false for an unknown name. Checking it stops the event from
        // going out with the old selection.
        ASSERT_TRUE(choice->SetStringSelection(name));
        wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
    }
    void ChooseCurve(const char* name)
    {
        wxComboBox* choice = Editor()->GetCurveChoice();
        ASSERT_TRUE(choice->SetStringSelection(name));
        wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
    }
    // A click on a tool of the editor's toolbar.
    void Tool(int id)
    {
        wxToolBar* tools = Editor()->GetToolBar();
        wxToolBarToolBase* tool = tools->FindById(id);
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tools->GetToolEnabled(id)) << "tool " << id << " is disabled";
        // The tool's state is changed first, as a real click would do, so the handler reads the
        // new state from the toolbar and from the event's int.
        if (tool->GetKind() == wxITEM_RADIO)
            tools->ToggleTool(id, true);
        else if (tool->GetKind() == wxITEM_CHECK)
            tools->ToggleTool(id, !tools->GetToolState(id));
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(tools);
        event.SetInt(tools->GetToolState(id));
        tools->ProcessWindowEvent(event);
    }
    void Mouse(wxEventType type, int x, int y, bool leftDown)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        // The handler reads m_leftDown to tell a drag from plain motion.
        event.m_leftDown = leftDown;
        event.SetEventObject(Canvas());
        Canvas()->ProcessWindowEvent(event);
    }
    void Click(int x, int y)
    {
        Mouse(wxEVT_LEFT_DOWN, x, y, true);
        Mouse(wxEVT_LEFT_UP, x, y, false);
    }
    // Where a node sits for the mouse (the plain mapping's inverse).
    int X(float t) const { return static_cast<int>(std::lround(t * (m_w - 1))); }
    int Y(float v) const { return static_cast<int>(std::lround((1.0f - v) * (m_h - 1))); }
    // Replaces the current curve's nodes.
    void SetNodes(const std::vector<std::pair<float, float>>& nodes)
    {
        // Removal always takes index 0, so it never skips a node as the curve shrinks.
        CSpline* spline = Current();
        while (spline->GetNumNodes() > 0)
            spline->RemoveNode(0);
        for (const auto& node : nodes)
            spline->AddNode(node.first, SplineValue{node.second, 0.25f, 0.5f});
    }

    int m_w = 0, m_h = 0;
};

TEST_F(SplineEditorTest, EachPropertyGivesItsCurvesFromItsOwnPointers)
{
    Open();
    // "size", added last, is the one shown, with its last curve current.
    EXPECT_EQ(Editor()->GetPropertyChoice()->GetValue(), "size");
    ASSERT_EQ(Editor()->GetNumSplines(), 2);
    EXPECT_EQ(Editor()->GetCurve(0).name, "Width");
    EXPECT_EQ(Editor()->GetCurve(1).name, "Height");
    EXPECT_EQ(Editor()->GetCurrentCurve(), &Editor()->GetCurve(1));
    EXPECT_EQ(Editor()->GetCurveChoice()->GetValue(), "Height");

    struct Case {
        const char* property;
        std::vector<const char*> curves;
        CSpline** slots;
        float valueRange, valueMin;
    };
    ParticleSplineEmitterSettings& s = Settings();
    // valueMin and valueRange give the graph's vertical span: colour spans 0 to 255, position -1
    // to 1, and size 0 to 1.
    const Case cases[] = {
        {"color", {"Red", "Green", "Blue", "Alpha"}, s.m_color, 255.0f, 0.0f},
        {"emitter_position", {"X Offset", "Y Offset", "Z Offset"}, s.m_emitterPosition, 2.0f, -1.0f},
        {"size", {"Width", "Height"}, s.m_size, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        ChooseProperty(c.property);
        ASSERT_EQ(Editor()->GetNumSplines(), static_cast<int>(c.curves.size()));
        for (size_t i = 0; i < c.curves.size(); ++i) {
            EXPECT_EQ(Editor()->GetCurve(i).name, c.curves[i]);
            // Curve i is the i-th pointer of the property, whatever a pointer's size.
            EXPECT_EQ(Editor()->GetCurve(i).slot, &c.slots[i]);
            EXPECT_EQ(Editor()->GetCurve(i).spline, c.slots[i]);
            EXPECT_NE(c.slots[i], nullptr);
        }
        EXPECT_EQ(Editor()->GetValueRange(), c.valueRange);
        EXPECT_EQ(Editor()->GetValueMin(), c.valueMin);
        EXPECT_EQ(Editor()->GetTimeRange(), 1.0f);
        EXPECT_EQ(Editor()->GetTimeMin(), 0.0f);
        // Choosing a property makes its last curve current.
        EXPECT_EQ(Editor()->GetCurrentCurve(), &Editor()->GetCurve(c.curves.size() - 1));
        EXPECT_TRUE(Editor()->GetToolBar()->GetToolEnabled(ID_SPLINE_LINEAR));
    }
    ChooseProperty("color");
    ChooseCurve("Green");
    EXPECT_EQ(Editor()->GetCurrentCurve(), &Editor()->GetCurve(1));

    // Nothing shown: the kind tools are off.
    m_frame->SelectSystem(-1);
    EXPECT_EQ(Editor()->GetCurrentCurve(), nullptr);
    EXPECT_FALSE(Editor()->GetToolBar()->GetToolEnabled(ID_SPLINE_LINEAR));
    EXPECT_FALSE(Editor()->GetToolBar()->GetToolEnabled(ID_SPLINE_SMOOTH));
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(SplineEditorTest, AddModePutsNodesWhereTheClickMapsToAndRefusesAThirtyThirdNode)
{
    Open();
    Tool(ID_SPLINE_ADD_NODES);
    ASSERT_EQ(Editor()->GetEditMode(), ID_SPLINE_ADD_NODES);
    // The add-mode node count starts from an empty curve.
    SetNodes({});

    // Snapping on with 8 cells: the centre is exactly (0.5, 0.5).
    Click(m_w / 2, m_h / 2);
    ASSERT_EQ(Current()->GetNumNodes(), 1);
    EXPECT_FLOAT_EQ(Current()->GetNode(0).time, 0.5f);
    EXPECT_FLOAT_EQ(Current()->GetNode(0).value.x, 0.5f);
    // A node added by a click gets 0 in its second component.
    EXPECT_EQ(Current()->GetNode(0).value.y, 0.0f);
    EXPECT_EQ(Editor()->GetSelectedNode(), -1) << "a new node is not selected";

    // Near a quarter of the width with 4 cells: the nearest half cell (1/8 steps).
    Tool(ID_SPLINE_GRID_4);
    ASSERT_EQ(Editor()->GetGridX(), 4);
    // With 4 cells the steps are 1/8. The point 3 pixels right of a quarter snaps to t = 0.25, and
    // m_h / 8 + 2 rows down snaps to v = 1 - 1/8 = 0.875.
    Click(m_w / 4 + 3, m_h / 8 + 2);
    ASSERT_EQ(Current()->GetNumNodes(), 2);
    // Nodes stay ordered by time, so the node at 0.25 comes before the one at 0.5 and takes index
    // 0.
    EXPECT_FLOAT_EQ(Current()->GetNode(0).time, 0.25f);
    EXPECT_FLOAT_EQ(Current()->GetNode(0).value.x, 0.875f);

    // Snapping off: the plain mapping.
    Tool(ID_SPLINE_SNAP);
    ASSERT_FALSE(Editor()->GetSnap());
    const int x = m_w * 3 / 4 + 1, y = m_h / 3;
    Click(x, y);
    ASSERT_EQ(Current()->GetNumNodes(), 3);
    // Without snapping, the click is the exact inverse of X and Y, and t comes after 0.5, so the
    // node is index 2.
    EXPECT_FLOAT_EQ(Current()->GetNode(2).time, x / float(m_w - 1));
    EXPECT_FLOAT_EQ(Current()->GetNode(2).value.x, 1.0f - y / float(m_h - 1));

    // A full curve takes no more, silently.
    while (Current()->GetNumNodes() < SPLINE_MAX_NODES)
        Current()->AddNode(0.9f, SplineValue{0.1f, 0.0f, 0.0f});
    CConsoleCapture console;
    Click(m_w / 2, m_h / 2);
    EXPECT_EQ(Current()->GetNumNodes(), SPLINE_MAX_NODES);
    // A full curve takes no more nodes and writes no message to the console.
    EXPECT_FALSE(console.Contains("max number of nodes")) << console.All();
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(SplineEditorTest, DraggingMovesANodeWithinItsNeighboursAndTheGraph)
{
    Open();
    Tool(ID_SPLINE_SNAP); // plain mapping
    ASSERT_EQ(Editor()->GetEditMode(), ID_SPLINE_MOVE_NODES);

    struct Case {
        const char* name;
        int node;        // of the nodes (0.2, 0.3), (0.5, 0.5), (0.8, 0.7)
        int toX, toY;    // drag target in pixels
        float time, value;
    };
    // Expected values come from the same rounded pixels the drag uses, not from the unrounded
    // fractions.
    const float w1 = float(m_w - 1), h1 = float(m_h - 1);
    const Case cases[] = {
        {"inside its gap", 1, X(0.6f), Y(0.4f), X(0.6f) / w1, 1.0f - Y(0.4f) / h1},
        {"past its right neighbour", 1, X(0.95f), Y(0.5f), 0.8f, 1.0f - Y(0.5f) / h1},
        {"past its left neighbour", 1, X(0.05f), Y(0.5f), 0.2f, 1.0f - Y(0.5f) / h1},
        {"the last node stops at 1", 2, m_w + 40, Y(0.7f), 1.0f, 1.0f - Y(0.7f) / h1},
        {"the first node stops at 0", 0, -40, Y(0.3f), 0.0f, 1.0f - Y(0.3f) / h1},
        {"values stop at 1", 1, X(0.5f), -50, X(0.5f) / w1, 1.0f},
        {"values stop at 0", 1, X(0.5f), m_h + 50, X(0.5f) / w1, 0.0f},
    };
    const float times[3] = {0.2f, 0.5f, 0.8f}, values[3] = {0.3f, 0.5f, 0.7f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNodes({{0.2f, 0.3f}, {0.5f, 0.5f}, {0.8f, 0.7f}});
        Mouse(wxEVT_LEFT_DOWN, X(times[c.node]), Y(values[c.node]), true);
        ASSERT_EQ(Editor()->GetSelectedNode(), c.node);
        // The drag goes through a halfway motion before the target, so the move is made across two
        // motion events.
        Mouse(wxEVT_MOTION, (X(times[c.node]) + c.toX) / 2, Y(values[c.node]), true);
        Mouse(wxEVT_MOTION, c.toX, c.toY, true);
        Mouse(wxEVT_LEFT_UP, c.toX, c.toY, false);
        EXPECT_EQ(Editor()->GetSelectedNode(), -1);
        EXPECT_FALSE(Editor()->IsMouseDown());
        ASSERT_EQ(Current()->GetNumNodes(), 3);
        EXPECT_NEAR(Current()->GetNode(c.node).time, c.time, 1e-6f);
        EXPECT_NEAR(Current()->GetNode(c.node).value.x, c.value, 1e-6f);
        EXPECT_EQ(Current()->GetNode(c.node).value.y, 0.25f) << "only the first component moves";
        for (int i = 0; i < 3; ++i) {
            if (i != c.node) {
                // Only the dragged node moves; the others keep their exact times.
                EXPECT_EQ(Current()->GetNode(i).time, times[i]) << "node " << i;
            }
        }
    }

    // With snapping, a drag lands on the half-cell lines.
    Tool(ID_SPLINE_SNAP);
    SetNodes({{0.2f, 0.3f}, {0.5f, 0.5f}, {0.8f, 0.7f}});
    Mouse(wxEVT_LEFT_DOWN, X(0.5f), Y(0.5f), true);
    // The drag ends near 0.5 + 1/16 and snaps to 0.5625. The 1-pixel rise is too small to leave
    // the line at 0.5.
    Mouse(wxEVT_MOTION, X(0.5f) + m_w / 16 + 2, Y(0.5f) - 1, true);
    // The release at (0, 0) does not move the node, so the node keeps its snapped place.
    Mouse(wxEVT_LEFT_UP, 0, 0, false);
    EXPECT_FLOAT_EQ(Current()->GetNode(1).time, 0.5625f);
    EXPECT_FLOAT_EQ(Current()->GetNode(1).value.x, 0.5f);

    // Motion without the button ends a drag.
    SetNodes({{0.2f, 0.3f}, {0.5f, 0.5f}, {0.8f, 0.7f}});
    Mouse(wxEVT_LEFT_DOWN, X(0.5f), Y(0.5f), true);
    // This motion arrives without the button held, which drops the drag. The next motion, with the
    // button held again, moves nothing.
    Mouse(wxEVT_MOTION, X(0.6f), Y(0.5f), false);
    Mouse(wxEVT_MOTION, X(0.7f), Y(0.5f), true);
    EXPECT_EQ(Current()->GetNode(1).time, 0.5f);
    EXPECT_EQ(Editor()->GetSelectedNode(), -1);
    Mouse(wxEVT_LEFT_UP, 0, 0, false);
}

TEST_F(SplineEditorTest, PressingOnAnotherCurveMakesItCurrent)
{
    Open();
    // Snapping is toggled off here, so the X and Y pixels map straight onto the curves.
    Tool(ID_SPLINE_SNAP);
    ParticleSplineEmitterSettings& s = Settings();
    // Width flat at 0.2, Height flat at 0.8; Height is current.
    for (int i = 0; i < 2; ++i) {
        while (s.m_size[i]->GetNumNodes() > 0)
            s.m_size[i]->RemoveNode(0);
        s.m_size[i]->AddNode(0.0f, SplineValue{i == 0 ? 0.2f : 0.8f, 0, 0});
        s.m_size[i]->AddNode(1.0f, SplineValue{i == 0 ? 0.2f : 0.8f, 0, 0});
    }
    // t = 0.5 lies on Width's line but far from its nodes at 0 and 1, so the press changes the
    // curve without selecting a node.
    Mouse(wxEVT_LEFT_DOWN, X(0.5f), Y(0.2f), true);
    EXPECT_EQ(Editor()->GetCurrentCurve(), &Editor()->GetCurve(0));
    EXPECT_EQ(Editor()->GetCurveChoice()->GetValue(), "Width");
    EXPECT_EQ(Editor()->GetSelectedNode(), -1) << "no node under the pointer";
    Mouse(wxEVT_LEFT_UP, X(0.5f), Y(0.2f), false);
    // On a node of the other curve: that curve, and its node, at once.
    Mouse(wxEVT_LEFT_DOWN, X(1.0f), Y(0.8f), true);
    EXPECT_EQ(Editor()->GetCurrentCurve(), &Editor()->GetCurve(1));
    EXPECT_EQ(Editor()->GetSelectedNode(), 1);
    Mouse(wxEVT_LEFT_UP, X(1.0f), Y(0.8f), false);
}

TEST_F(SplineEditorTest, DeleteModeRemovesTheNodeReleasedOverItOnly)
{
    Open();
    Tool(ID_SPLINE_SNAP);
    Tool(ID_SPLINE_DELETE_NODES);
    SetNodes({{0.2f, 0.3f}, {0.5f, 0.5f}, {0.8f, 0.7f}});

    // Released over another node: nothing goes.
    Mouse(wxEVT_LEFT_DOWN, X(0.5f), Y(0.5f), true);
    EXPECT_EQ(Editor()->GetSelectedNode(), 1);
    // The press selects node 1, but a release over node 2 removes nothing.
    Mouse(wxEVT_LEFT_UP, X(0.8f), Y(0.7f), false);
    EXPECT_EQ(Current()->GetNumNodes(), 3);
    // Released over empty space: nothing goes.
    Mouse(wxEVT_LEFT_DOWN, X(0.5f), Y(0.5f), true);
    Mouse(wxEVT_LEFT_UP, X(0.5f), Y(0.1f), false);
    EXPECT_EQ(Current()->GetNumNodes(), 3);
    // Pressed and released on it (within the hit box): it goes.
    Mouse(wxEVT_LEFT_DOWN, X(0.5f), Y(0.5f), true);
    // A release 3 pixels off in each direction is still within the node's hit box.
    Mouse(wxEVT_LEFT_UP, X(0.5f) + 3, Y(0.5f) - 3, false);
    ASSERT_EQ(Current()->GetNumNodes(), 2);
    EXPECT_EQ(Current()->GetNode(0).time, 0.2f);
    EXPECT_EQ(Current()->GetNode(1).time, 0.8f);
    EXPECT_EQ(Editor()->GetSelectedNode(), -1);
    // Move mode never deletes.
    Tool(ID_SPLINE_MOVE_NODES);
    // A click on a node in move mode only selects it and releases it.
    Click(X(0.2f), Y(0.3f));
    EXPECT_EQ(Current()->GetNumNodes(), 2);
}

TEST_F(SplineEditorTest, LinearAndSmoothSwapTheKindAndKeepTheNodes)
{
    Open();
    ChooseProperty("color");
    ChooseCurve("Blue");
    SetNodes({{0.0f, 0.0f}, {0.4f, 0.9f}, {1.0f, 0.3f}});
    // The slot's address stays fixed while the tools replace the spline that is stored in it.
    CSpline** slot = &Settings().m_color[2];
    wxToolBar* tools = Editor()->GetToolBar();

    for (const char* kind : {"quadratic", "linear", "quadratic"}) {
        SCOPED_TRACE(kind);
        const bool smooth = std::string(kind) == "quadratic";
        Tool(smooth ? ID_SPLINE_SMOOTH : ID_SPLINE_LINEAR);
        ASSERT_NE(*slot, nullptr);
        EXPECT_STREQ((*slot)->GetTypeName(), kind);
        // The curve record must point to the replacement spline, not to the one that was swapped
        // out.
        EXPECT_EQ(Editor()->GetCurrentCurve()->spline, *slot) << "the record follows the new spline";
        ASSERT_EQ((*slot)->GetNumNodes(), 3);
        EXPECT_EQ((*slot)->GetNode(1).time, 0.4f);
        EXPECT_EQ((*slot)->GetNode(1).value.x, 0.9f);
        EXPECT_EQ((*slot)->GetNode(2).value.x, 0.3f);
        // On the first segment from 0 to 0.9 over t 0 to 0.4, linear gives 0.9 * 0.1 / 0.4 = 0.225
        // at t = 0.1. Quadratic gives half that, 0.1125, while both reach 0.45 at t = 0.2.
        EXPECT_NEAR((*slot)->Evaluate(0.2f).x, 0.45f, 1e-5f); // both kinds halve at mid-segment
        EXPECT_NEAR((*slot)->Evaluate(0.1f).x, smooth ? 0.1125f : 0.225f, 1e-5f);
        EXPECT_TRUE(tools->GetToolState(smooth ? ID_SPLINE_SMOOTH : ID_SPLINE_LINEAR));
        // Choosing the curve again presses the tool of its kind.
        ChooseCurve("Red");
        ChooseCurve("Blue");
        EXPECT_TRUE(tools->GetToolState(smooth ? ID_SPLINE_SMOOTH : ID_SPLINE_LINEAR));
    }
    // The other curves kept theirs.
    EXPECT_EQ(Settings().m_color[0], Editor()->GetCurve(0).spline);
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(SplineEditorTest, TheGraphDrawsCurvesWhereTheirValuesSay)
{
    Open();
    ParticleSplineEmitterSettings& s = Settings();
    // Width flat at 0.15, Height (current) rising from 0.25 to 0.75.
    while (s.m_size[0]->GetNumNodes() > 0)
        s.m_size[0]->RemoveNode(0);
    // A single node keeps Width flat at 0.15, so it is drawn at row 0.85 * m_h.
    s.m_size[0]->AddNode(0.0f, SplineValue{0.15f, 0, 0});
    SetNodes({{0.0f, 0.25f}, {1.0f, 0.75f}});
    // The linear kind makes Height a straight ramp. The grid and legend are turned off so they do
    // not draw over the rows being sampled.
    Tool(ID_SPLINE_LINEAR);
    Tool(ID_SPLINE_GRID);
    Tool(ID_SPLINE_LEGEND);
    ASSERT_FALSE(Editor()->GetShowGrid());
    ASSERT_FALSE(Editor()->GetShowLegend());

    std::vector<unsigned char> pixels;
    auto capture = [&] {
        // The frame is read from the back buffer right after the render, without waiting for it to
        // reach the screen.
        Canvas()->Render(false);
        pixels.assign(static_cast<size_t>(m_w) * m_h * 4, 0);
        glReadBuffer(GL_BACK);
        // An alignment of 1 packs the rows at exactly m_w * 4 bytes, which is the stride at()
        // assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_w, m_h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    };
    auto at = [&](int x, int y) {
        // glReadPixels stores the bottom row first, so window row y comes from buffer row m_h - 1
        // - y.
        const unsigned char* p = &pixels[(static_cast<size_t>(m_h - 1 - y) * m_w + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    // The colour within a few rows of y at column x.
    auto near = [&](int x, float y, Rgb colour) {
        // Three rows either side cover the gap between the m_h scale used here and the m_h - 1
        // mapping, plus the line's width.
        for (int row = static_cast<int>(y) - 3; row <= static_cast<int>(y) + 3; ++row)
            if (row >= 0 && row < m_h && Near(at(x, row), colour, 12))
                return true;
        return false;
    };
    const Rgb height = {229, 229, 51}, width = {204, 51, 51}, black = {0, 0, 0};

    capture();
    for (int x : {m_w / 5, m_w / 2, m_w * 4 / 5}) {
        // This is Height's value under the straight ramp from 0.25 to 0.75 over the pixel columns.
        const float v = 0.25f + 0.5f * x / float(m_w - 1);
        EXPECT_TRUE(near(x, (1.0f - v) * m_h, height)) << "Height at column " << x;
        EXPECT_TRUE(near(x, 0.85f * m_h, width)) << "Width at column " << x;
        // Row m_h / 20 is about v = 0.95, above Height's highest value of 0.75.
        EXPECT_TRUE(Near(at(x, m_h / 20), black, 2)) << "above both curves at column " << x;
    }
    // The current curve's nodes as points in (1.0, 0.2, 0.2).
    EXPECT_TRUE(near(1, 0.75f * m_h, {255, 51, 51})) << "first node";

    // The grid: a thick line between cells 4 and 5 of 8, away from the curves.
    Tool(ID_SPLINE_GRID);
    capture();
    // Row m_h / 10 is above both curves, so at the centre column only the grid line can be drawn
    // there.
    EXPECT_TRUE(Near(at(m_w / 2, m_h / 10), {25, 25, 153}, 12)) << "no thick grid line at the centre column";
}

} // namespace
