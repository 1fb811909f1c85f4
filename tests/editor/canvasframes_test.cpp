// When the editor's canvases draw: the preview while playing, the panels
// (Systems list, Particle Graph) only when something they show changed, and
// nothing at all while the editor is paused and left alone or hidden. Frames
// are counted on the real frame, driven by its own commands and events.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <wx/toolbar.h>

#include "canvastest.h"
#include "editortest.h"
#include "effectpreview.h"
#include "splineeditor.h"
#include "systemsdock.h"
#include "texturepreviewcanvas.h"

namespace {

struct FrameCounts {
    long long preview, systems, graph;
};

class CanvasFramesTest : public CEditorTest {
protected:
    CTexturePreviewCanvas* Systems() { return static_cast<CSystemsDock*>(m_frame->GetSystemsDock())->GetCanvas(); }
    CTexturePreviewCanvas* Graph() { return m_frame->GetSplineEditor()->GetCanvas(); }
    FrameCounts Counts() { return {Preview()->GetFramesDrawn(), Systems()->GetFramesDrawn(), Graph()->GetFramesDrawn()}; }

    // fire.fx open and playing, its first system selected, every canvas drawn once.
    void OpenEffect()
    {
        OpenFrame();
        m_dialogs.AnswerFile(wxID_OK, std::string(VORLUME_SOURCE_DIR) + "/data/effects/fire.fx");
        Command(wxID_OPEN);
        ASSERT_GT(Effect().GetNumSystems(), 1);
        Document().Select(0);
        ASSERT_TRUE(WaitForCanvas(Systems())) << "the systems list never drew";
        ASSERT_TRUE(WaitForCanvas(Graph())) << "the graph never drew";
    }
    // Pumps the toolkit's events for ms of real time.
    static void PumpFor(int ms)
    {
        const auto start = std::chrono::steady_clock::now();
        PumpUntil([start, ms] { return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms); },
                  1000000);
    }
    // Paused, with every paint asked for so far delivered.
    void PauseAndSettle()
    {
        Command(ID_PLAY_PAUSE);
        ASSERT_FALSE(Preview()->GetTransport().IsPlaying());
        PumpFor(300);
    }
    void GraphTool(int id)
    {
        wxToolBar* tools = m_frame->GetSplineEditor()->GetToolBar();
        tools->ToggleTool(id, !tools->GetToolState(id));
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(tools);
        event.SetInt(tools->GetToolState(id));
        tools->ProcessWindowEvent(event);
    }
};

} // namespace

TEST_F(CanvasFramesTest, APausedEditorDrawsOnlyWhatAChangeConcerns)
{
    OpenEffect();
    PauseAndSettle();
    const FrameCounts idle = Counts();
    PumpFor(700);
    const FrameCounts after = Counts();
    EXPECT_EQ(after.preview, idle.preview) << "the paused preview keeps drawing";
    EXPECT_EQ(after.systems, idle.systems) << "the systems list keeps drawing";
    EXPECT_EQ(after.graph, idle.graph) << "the graph keeps drawing";

    struct Change {
        const char* what;
        std::function<void()> make;
        bool preview, systems, graph; // which canvases it concerns
    };
    const std::vector<Change> changes = {
        {"another system selected", [this] { Document().Select(1); }, false, true, true},
        {"the graph's grid switched", [this] { GraphTool(ID_SPLINE_GRID); }, false, false, true},
        {"the systems list scrolled", [this] { CanvasScroll(Systems(), wxEVT_SCROLLWIN_TOP); }, false, true, false},
        // The step moves the clock, and with it the shader squares.
        {"one step forward", [this] { Command(ID_STEP_FORWARD); }, true, true, false},
        {"the background changed", [this] { Command(ID_BG_CHECKERED); }, true, false, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const FrameCounts before = Counts();
        change.make();
        EXPECT_TRUE(PumpUntil([&] {
            const FrameCounts now = Counts();
            return (!change.preview || now.preview > before.preview) &&
                   (!change.systems || now.systems > before.systems) && (!change.graph || now.graph > before.graph);
        })) << "a canvas the change concerns did not draw";
        PumpFor(300);
        const FrameCounts now = Counts();
        if (!change.preview) {
            EXPECT_EQ(now.preview, before.preview) << "the preview drew";
        }
        if (!change.systems) {
            EXPECT_EQ(now.systems, before.systems) << "the systems list drew";
        }
        if (!change.graph) {
            EXPECT_EQ(now.graph, before.graph) << "the graph drew";
        }
        // Whatever a change asks for ends: the canvases fall asleep again.
        PumpFor(200);
        const FrameCounts settled = Counts();
        PumpFor(400);
        EXPECT_EQ(Counts().preview, settled.preview);
        EXPECT_EQ(Counts().systems, settled.systems);
        EXPECT_EQ(Counts().graph, settled.graph);
    }
}

TEST_F(CanvasFramesTest, WhilePlayingTheShaderSquaresFollowThePreviewAndTheGraphSleeps)
{
    OpenEffect();
    PumpFor(300);
    const FrameCounts before = Counts();
    PumpFor(1000);
    const FrameCounts after = Counts();
    // The cap is ed_maxFps (60); a software rasteriser under sanitizers draws fewer.
    EXPECT_GT(after.preview - before.preview, 3) << "the playing preview hardly draws";
    EXPECT_LE(after.preview - before.preview, 62) << "the preview draws past its frame cap";
    EXPECT_GT(after.systems - before.systems, 3) << "the shader squares stand still while the effect plays";
    EXPECT_LE(after.systems - before.systems, after.preview - before.preview + 1)
        << "the systems list draws more often than the clock moves";
    EXPECT_EQ(after.graph, before.graph) << "the graph draws with nothing changed";
}

TEST_F(CanvasFramesTest, AHiddenWindowDrawsNothingAndResumesWhenShown)
{
    OpenEffect();
    m_frame->Hide();
    PumpFor(400);
    const FrameCounts hidden = Counts();
    PumpFor(1000);
    const FrameCounts after = Counts();
    EXPECT_EQ(after.preview, hidden.preview) << "the hidden preview draws";
    EXPECT_EQ(after.systems, hidden.systems);
    EXPECT_EQ(after.graph, hidden.graph);

    m_frame->Show();
    EXPECT_TRUE(PumpUntil([&] { return Counts().preview > after.preview + 3; }))
        << "the preview did not start again when its window came back";
}
