// The effect preview: orbit camera and mouse smoothing, emitter movement, and
// what the canvas draws, read back from its own back buffer.
#include <cmath>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "canvasstates.h"
#include "core/console.h"
#include "editortest.h"
#include "effectpreview.h"
#include "math/mathlib.h"
#include "particle/particlemanager.h"
#include "renderer/frustum.h"
#include "gl/statemanager.h"
#include "support/testsupport.h"

namespace {

// Colour channels are read back as 0 to 255.
struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance)
{
    // Each channel is checked separately against the expected value, within the given tolerance.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The failure message shows both colours.
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

const Rgb GREY = {128, 128, 128};         // the clear colour (0.5, 0.5, 0.5)
// The 8-bit values come from scaling by 255: 0.6 × 255 = 153, and 0.75 × 255 = 191.25, which
// becomes 191.
const Rgb CHECKER_A = {64, 64, 153};      // (0.25, 0.25, 0.6)
const Rgb CHECKER_B = {191, 128, 0};      // (0.75, 0.5, 0.0)

class PreviewTest : public CEditorTest {
protected:

    // The synthetic event goes straight to the preview's handlers, with coordinates in the
    // preview's own window space.
    void Mouse(wxEventType type, int x, int y, bool shift = false, bool control = false)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetShiftDown(shift);
        event.SetControlDown(control);
        event.SetEventObject(Preview());
        // The event is handled synchronously, so the camera has changed by the time this returns.
        Preview()->ProcessWindowEvent(event);
    }
    // Right-drags the scene far down: the grid leaves the view and only the background shows.
    void MoveGridOutOfView()
    {
        // A right press pans. The first motion only sets the start point; each of the next twelve
        // moves the pointer 50 pixels down.
        Mouse(wxEVT_RIGHT_DOWN, 0, 0);
        Mouse(wxEVT_MOTION, 0, 0);
        for (int i = 1; i <= 12; ++i)
            Mouse(wxEVT_MOTION, 0, 50 * i);
        Mouse(wxEVT_RIGHT_UP, 0, 600);
        // If the grid is truly out of view, the vertical pan has passed 250.
        ASSERT_GT(Preview()->GetPan()[1], 250.0f);
    }
    // Renders one frame without swapping and reads the back buffer; (x, y) from the top left.
    void Capture()
    {
        // Render(false) skips the swap, so the frame stays in the back buffer and can be read.
        Preview()->Render(false);
        m_width = Preview()->GetViewWidth();
        m_height = Preview()->GetViewHeight();
        // The buffer is sized at four bytes per pixel.
        m_pixels.assign(static_cast<size_t>(m_width) * m_height * 4, 0);
        glReadBuffer(GL_BACK);
        // With a pack alignment of 1, rows are packed with no padding, so the row stride is
        // exactly width × 4.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    // GL stores rows from the bottom, so y = 0 maps to row m_height - 1.
    Rgb At(int x, int y) const
    {
        const unsigned char* p = &m_pixels[(static_cast<size_t>(m_height - 1 - y) * m_width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::vector<unsigned char> m_pixels;
    int m_width = 0, m_height = 0;
};

TEST_F(PreviewTest, TheFirstMotionOnlyRemembersWhereThePointerIs)
{
    OpenFrame();
    // The test starts from the resting camera: pitch 20 and yaw 0.
    Preview()->ResetView();
    Mouse(wxEVT_LEFT_DOWN, 50, 50);
    Mouse(wxEVT_MOTION, 300, 200);
    // The first motion after the press only stores the pointer position, so the rotation is
    // unchanged.
    EXPECT_EQ(Preview()->GetRotation()[0], 20.0f);
    EXPECT_EQ(Preview()->GetRotation()[1], 0.0f);

    // Each move enters the ring; its weights run 1/2, 1/4, ... forward from the newest slot.
    Mouse(wxEVT_MOTION, 310, 204);
    // The move (10, 4) enters the ring with weight 1/2. It adds 4 / 2 = 2 to the pitch and 10 / 2
    // = 5 to the other angle.
    EXPECT_EQ(Preview()->GetRotation()[0], 22.0f);
    EXPECT_EQ(Preview()->GetRotation()[1], 5.0f);
    Mouse(wxEVT_MOTION, 320, 204);
    // The new move (10, 0) adds 5 to the other angle. The earlier move (10, 4) now sits at weight
    // 1/1024, adding 4/1024 to the pitch and 10/1024 to the other angle.
    EXPECT_FLOAT_EQ(Preview()->GetRotation()[0], 22.0f + 4.0f / 1024.0f);
    EXPECT_FLOAT_EQ(Preview()->GetRotation()[1], 5.0f + 5.0f + 10.0f / 1024.0f);

    // A press empties the ring but keeps the last position.
    Mouse(wxEVT_LEFT_UP, 320, 204);
    Mouse(wxEVT_RIGHT_DOWN, 0, 0);
    // From the kept point (320, 204), the move is (2, 4), halved to (1, 2). The pan's x takes it
    // with the sign flipped.
    Mouse(wxEVT_MOTION, 322, 208);
    EXPECT_EQ(Preview()->GetPan()[0], -1.0f);
    EXPECT_EQ(Preview()->GetPan()[1], 2.0f);
    // The camera shows in status field 1 with three decimals per axis.
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "Camera: (-1.000 2.000 0.000)");
}

TEST_F(PreviewTest, ButtonsAndKeysChooseDollyPanOrRotation)
{
    enum { LEFT = 1, RIGHT = 2, MIDDLE = 4 };
    enum EEffect { DOLLY, PAN, ROTATE, NOTHING };
    struct Case {
        const char* name;
        int buttons;
        bool shift, control;
        EEffect effect;
    };
    // Shift with left dollies even when right is also held, and middle dollies even with control.
    const Case cases[] = {
        {"shift left", LEFT, true, false, DOLLY},
        {"shift left with right", LEFT | RIGHT, true, false, DOLLY},
        {"middle", MIDDLE, false, false, DOLLY},
        {"middle with control and left", MIDDLE | LEFT, false, true, DOLLY},
        {"control left", LEFT, false, true, PAN},
        {"right", RIGHT, false, false, PAN},
        {"control right", RIGHT, false, true, PAN},
        {"left", LEFT, false, false, ROTATE},
        {"shift alone", 0, true, false, NOTHING},
        {"no button", 0, false, false, NOTHING},
    };
    OpenFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the view and the shared smoothing ring are reset so each case starts clean.
        Preview()->ResetView();
        CEffectPreview::ResetMouseSmoothing();
        if (c.buttons & LEFT)
            Mouse(wxEVT_LEFT_DOWN, 0, 0);
        if (c.buttons & RIGHT)
            Mouse(wxEVT_RIGHT_DOWN, 0, 0);
        if (c.buttons & MIDDLE)
            Mouse(wxEVT_MIDDLE_DOWN, 0, 0);
        // This motion only sets the start point; the next move is (8, 6), which the smoothing
        // halves.
        Mouse(wxEVT_MOTION, 100, 100, c.shift, c.control);
        Mouse(wxEVT_MOTION, 108, 106, c.shift, c.control); // smoothed (4, 3)
        const float* pan = Preview()->GetPan();
        const float* rotation = Preview()->GetRotation();
        // Pan takes (-4, 3). Dolly takes the vertical 3 as -3 along z. Rotation adds 3 to the
        // pitch and 4 to the other angle.
        const float expectedPan[3] = {c.effect == PAN ? -4.0f : 0.0f, c.effect == PAN ? 3.0f : 0.0f,
                                      c.effect == DOLLY ? -3.0f : 0.0f};
        const float expectedRotation[2] = {c.effect == ROTATE ? 23.0f : 20.0f, c.effect == ROTATE ? 4.0f : 0.0f};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pan[i], expectedPan[i]) << "pan " << i;
        EXPECT_EQ(rotation[0], expectedRotation[0]);
        EXPECT_EQ(rotation[1], expectedRotation[1]);
        EXPECT_EQ(rotation[2], 0.0f);
    }
}

TEST_F(PreviewTest, ResetViewRestoresTheStartingCamera)
{
    OpenFrame();
    // A middle drag of 40 pixels moves the camera along z.
    Mouse(wxEVT_MIDDLE_DOWN, 0, 0);
    Mouse(wxEVT_MOTION, 0, 0);
    Mouse(wxEVT_MOTION, 0, 40);
    ASSERT_NE(Preview()->GetPan()[2], 0.0f);
    ASSERT_TRUE(Preview()->IsMiddleDown());

    // ResetView also releases every button it had recorded as held.
    Preview()->ResetView();
    EXPECT_FALSE(Preview()->IsLeftDown() || Preview()->IsRightDown() || Preview()->IsMiddleDown());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Preview()->GetPan()[i], 0.0f);
    EXPECT_EQ(Preview()->GetRotation()[0], 20.0f);
    EXPECT_EQ(Preview()->GetRotation()[1], 0.0f);
    EXPECT_EQ(Preview()->GetRotation()[2], 0.0f);
    // The status field catches up at the next mouse event of any kind.
    EXPECT_NE(m_frame->GetStatusBar()->GetStatusText(1), "Camera: (0.000 0.000 0.000)");
    // Any mouse event, even entering the window, rewrites the camera status.
    Mouse(wxEVT_ENTER_WINDOW, 5, 5);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "Camera: (0.000 0.000 0.000)");
}

TEST_F(PreviewTest, TheViewOrbitsTheOriginAtDistanceTwenty)
{
    OpenFrame();
    struct Case {
        float world[3];
        float eye[3];
    };
    // Pitch 20 degrees at rest: a point on the y axis tilts towards the viewer.
    const float c = std::cos(20.0f * 3.14159265f / 180.0f), s = std::sin(20.0f * 3.14159265f / 180.0f);
    // Each case pairs a world point with where it should land in eye space. The origin ends up 20
    // units in front of the camera.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, -20}},
        {{0, 1, 0}, {0, c, s - 20}},
        {{1, 0, 0}, {1, 0, -20}},
        {{0, 0, 1}, {0, -s, c - 20}},
    };
    float view[16];
    // The matrix is taken from the preview itself, as rendering would use it.
    Preview()->BuildViewMatrix(view);
    for (const Case& k : cases) {
        const float in[4] = {k.world[0], k.world[1], k.world[2], 1.0f};
        float out[4];
        // With w = 1, the matrix's translation applies to the point.
        Matrix_TransformVector4(out, view, in);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], k.eye[i], 1e-5f) << "point (" << in[0] << ", " << in[1] << ", " << in[2] << ") axis " << i;
    }
}

TEST_F(PreviewTest, TheEmitterTravelsOneCyclePerSecond)
{
    OpenFrame();
    struct Case {
        int mode;
        uint32_t ticks;
        float x, z;
    };
    // Mode 1 swings along x as 20·sin(2πt/1000): at 250 ms x = 20, and at 750 ms x = -20. Mode 2
    // adds z = 20·cos and so runs a circle. Whole seconds, as large as 123000 ms, return to the
    // start.
    const Case cases[] = {
        {0, 250, 0, 0},       {1, 0, 0, 0},        {1, 250, 20, 0},     {1, 500, 0, 0},
        {1, 750, -20, 0},     {1, 123000, 0, 0},   {1, 1000250, 20, 0}, {2, 0, 0, 20},
        {2, 250, 20, 0},      {2, 500, 0, -20},    {2, 750, -20, 0},
    };
    for (const Case& c : cases) {
        Preview()->SetMovementMode(c.mode);
        float position[3];
        // The position depends only on the tick value passed in, not on the clock.
        Preview()->GetEmitterOffset(c.ticks, position);
        EXPECT_NEAR(position[0], c.x, 1e-3f) << "mode " << c.mode << " at " << c.ticks;
        EXPECT_EQ(position[1], 0.0f);
        EXPECT_NEAR(position[2], c.z, 1e-3f) << "mode " << c.mode << " at " << c.ticks;
    }
}

TEST_F(PreviewTest, BackgroundsFillTheCanvas)
{
    OpenFrame();
    // The grid is moved off the canvas so that only the background is sampled.
    MoveGridOutOfView();

    Preview()->SetBackgroundMode(BACKGROUND_NONE);
    Capture();
    ASSERT_GT(m_width, 100);
    ASSERT_GT(m_height, 100);
    // Corners, edge midpoints and the centre are checked: nine points in all.
    for (int y : {0, m_height / 2, m_height - 1})
        for (int x : {0, m_width / 2, m_width - 1})
            EXPECT_TRUE(Near(At(x, y), GREY, 2)) << x << ", " << y;

    Preview()->SetBackgroundMode(BACKGROUND_GRADIENT);
    Capture();
    // The gradient's corners are matched with a looser tolerance of 8.
    EXPECT_TRUE(Near(At(0, 0), {255, 0, 0}, 8)) << "top left red";
    EXPECT_TRUE(Near(At(0, m_height - 1), {255, 255, 0}, 8)) << "bottom left yellow";
    EXPECT_TRUE(Near(At(m_width - 1, 0), {0, 0, 255}, 8)) << "top right blue";
    EXPECT_TRUE(Near(At(m_width - 1, m_height - 1), {0, 255, 0}, 8)) << "bottom right green";

    Preview()->SetBackgroundMode(BACKGROUND_CHECKERED);
    Capture();
    // Cells are about 20 pixels on a side. For example, a 400-pixel width gives int(400 × 0.05) =
    // 20 columns of 20 pixels.
    const int columns = static_cast<int>(m_width * 0.05f), rows = static_cast<int>(m_height * 0.05f);
    const float cellWidth = static_cast<float>(m_width) / columns, cellHeight = static_cast<float>(m_height) / rows;
    // Every third column and every second row is sampled, so both parities of i + j occur.
    for (int i = 0; i < columns; i += 3)
        for (int j = 0; j < rows; j += 2) {
            // Colour A where column and row have the same parity, so neighbours always differ.
            const Rgb expected = (i + j) % 2 == 0 ? CHECKER_A : CHECKER_B;
            // Each sample is taken at the cell's centre, away from its edges.
            const int x = static_cast<int>((i + 0.5f) * cellWidth), y = static_cast<int>((j + 0.5f) * cellHeight);
            EXPECT_TRUE(Near(At(x, y), expected, 2)) << "cell " << i << ", " << j;
        }

    // Back to none: the grey clear colour again.
    Preview()->SetBackgroundMode(BACKGROUND_NONE);
    // Switching back must fully restore the plain clear colour.
    Capture();
    EXPECT_TRUE(Near(At(0, 0), GREY, 2));
    EXPECT_TRUE(Near(At(m_width - 1, m_height - 1), GREY, 2));
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(PreviewTest, TheGridCrossesAtTheOriginWithAnUpwardMarker)
{
    OpenFrame();
    Preview()->ResetView();
    Capture();
    // The origin is at the view's centre, with the camera at rest.
    const int cx = m_width / 2, cy = m_height / 2;
    // The x axis runs through the centre in green; look a little to the side.
    bool green = false;
    // A few rows around the centre are searched, 60 pixels to the right, for a channel that is
    // green by a margin of 40.
    for (int y = cy - 3; y <= cy + 3; ++y) {
        const Rgb p = At(cx + 60, y);
        green = green || (p.g > p.r + 40 && p.g > p.b + 40);
    }
    EXPECT_TRUE(green) << "no green axis beside the centre";
    // The red marker points up from the origin.
    bool red = false;
    // A narrow strip above the centre is searched for red by the same margin.
    for (int y = cy - 30; y < cy - 3; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            const Rgb p = At(x, y);
            red = red || (p.r > p.g + 40 && p.r > p.b + 40);
        }
    EXPECT_TRUE(red) << "no red marker above the centre";
    // Grid lines, lighter than the grey they cross, fan out below the centre;
    // the top of the view is open sky.
    int light = 0;
    // Every third row, from 10 to 40 pixels below the centre, is scanned across the full width.
    for (int y = cy + 10; y < cy + 40; y += 3)
        for (int x = 0; x < m_width; ++x) {
            const Rgb p = At(x, y);
            // A light pixel is one lighter than the 128 grey, with red close to green, as the grid
            // lines are.
            if (p.r > 140 && p.b > 140 && std::abs(p.r - p.g) < 10)
                ++light;
        }
    EXPECT_GT(light, 10) << "no grid lines below the centre";
    // The top of the canvas is still the clear colour.
    EXPECT_TRUE(Near(At(cx, 2), GREY, 2));
}

TEST_F(PreviewTest, AnEmittedEffectDrawsParticlesAndCountsItsSystems)
{
    OpenFrame();
    Capture();
    // The empty scene's pixels are kept as the baseline for counting changed pixels.
    const std::vector<unsigned char> empty = m_pixels;

    const std::string fire = std::string(VORLUME_SOURCE_DIR) + "/data/effects/fire.fx";
    // The queued answer is taken by the file dialog that the open command shows.
    m_dialogs.AnswerFile(wxID_OK, fire);
    Command(wxID_OPEN);
    ASSERT_GT(Effect().GetNumSystems(), 0);
    ASSERT_NE(Preview()->GetInstance(), nullptr);

    // Particles are born as the tick count moves on: draw until some show.
    int changed = 0;
    // Frames are rendered until particles appear, up to PumpUntil's pass limit.
    PumpUntil([&] {
        Capture();
        changed = 0;
        // A pixel counts as changed when its channel differences from the baseline add up to more
        // than 30.
        for (size_t i = 0; i < m_pixels.size(); i += 4)
            if (std::abs(m_pixels[i] - empty[i]) + std::abs(m_pixels[i + 1] - empty[i + 1]) +
                    std::abs(m_pixels[i + 2] - empty[i + 2]) > 30)
                ++changed;
        return changed > 50;
    });
    EXPECT_GT(changed, 50) << "no particles drawn";
    EXPECT_GT(ParticleManager().GetNumLive(), 0);
    // Status field 2 reports the particle manager's live count.
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(2),
              wxString::Format("Active Systems: %i", ParticleManager().GetNumLive()));

    // An empty effect leaves no instance, and the count goes back to 0.
    Command(wxID_NEW);
    // The count is read after a rendered frame, which brings it back to zero.
    EXPECT_EQ(Preview()->GetInstance(), nullptr);
    Capture();
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(2), "Active Systems: 0");
}

TEST_F(PreviewTest, NarrowAndFlatCanvasesDrawNoCells)
{
    OpenFrame();
    MoveGridOutOfView();
    Preview()->SetBackgroundMode(BACKGROUND_CHECKERED);

    // At 15 pixels wide, int(15 × 0.05) = 0 columns, so no cell is drawn.
    Preview()->SetSize(15, 120);
    // The new size only takes effect once the toolkit has handled the resize.
    ASSERT_TRUE(PumpUntil([this] { return Preview()->GetViewWidth() == 15; }));
    Capture();
    for (int y : {5, 60, 115})
        EXPECT_TRUE(Near(At(7, y), GREY, 2)) << "row " << y;

    // Too low for a row: no cells, and no cell height to divide by.
    Preview()->SetSize(120, 15);
    // At 15 pixels high, there are zero rows.
    ASSERT_TRUE(PumpUntil([this] { return Preview()->GetViewHeight() == 15; }));
    Capture();
    for (int x : {5, 60, 115})
        EXPECT_TRUE(Near(At(x, 7), GREY, 2)) << "column " << x;
    // The frustum computed for the flat canvas must stay finite.
    const Frustum& frustum = Frustum::GetInstance();
    for (float value : {frustum.left, frustum.right, frustum.top, frustum.bottom})
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(PreviewTest, ReloadLeavesEveryCanvasRecordMatchingItsOwnContext)
{
    OpenFrame();
    // A first render sets up the preview's context before the second one is made.
    Preview()->Render(false);

    // A second canvas with a context of its own, sharing the preview's objects.
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "second canvas", wxPoint(700, 0), wxSize(200, 200));
    wxGLAttributes attributes;
    // The canvas asks for a double-buffered 8-bit RGBA format with 24-bit depth and an 8-bit
    // stencil.
    attributes.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 8).DoubleBuffer().Depth(24).Stencil(8).EndList();
    wxGLCanvas* canvas = new wxGLCanvas(other, attributes);
    other->Show();
    ASSERT_TRUE(PumpUntil([canvas] { return canvas->IsShownOnScreen(); }));
    // The new context shares objects with the preview's context.
    std::unique_ptr<wxGLContext> context(new wxGLContext(canvas, Preview()->GetContext()));
    canvas->SetCurrent(*context);
    // The second canvas gets a fresh state record. It starts reset and is registered so that a
    // reload reaches it too.
    const uint32_t record = States().CreateContext();
    States().SetContext(record);
    States().ResetState();
    States().ResetBindings();
    CanvasStates_Register(canvas, context.get(), record);
    // Turning blend on makes the cache and GL both true, so a reset must show up in both.
    States().SetBlend(true);
    States().SetDepthTest(false);
    States().SetCullFace(false);
    ASSERT_TRUE(glIsEnabled(GL_BLEND));

    // Rendering the preview leaves the preview's context current when the reload runs.
    Preview()->Render(false);
    Command(ID_RELOAD);

    struct Check {
        const char* name;
        GLenum cap;
        // A member pointer selects the cached flag to compare with each GL capability.
        bool StateContext::*cached;
    };
    const Check checks[] = {
        {"blend", GL_BLEND, &StateContext::blend},
        {"depth test", GL_DEPTH_TEST, &StateContext::depthTest},
        {"cull face", GL_CULL_FACE, &StateContext::cullFace},
        {"lighting", GL_LIGHTING, &StateContext::lighting},
    };
    // The second canvas's context and record are made current again before reading.
    canvas->SetCurrent(*context);
    States().SetContext(record);
    for (const Check& c : checks)
        EXPECT_EQ(States().Current().*c.cached, glIsEnabled(c.cap) == GL_TRUE) << "second canvas " << c.name;
    // Blend was on before the reload and is now off, so the reload reset this context too.
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the second canvas's own context was reset";

    // The preview's own cache must also match its context.
    Preview()->SetCurrent(*Preview()->GetContext());
    States().SetContext(static_cast<uint32_t>(Preview()->GetStateContext()));
    for (const Check& c : checks)
        EXPECT_EQ(States().Current().*c.cached, glIsEnabled(c.cap) == GL_TRUE) << "preview " << c.name;

    // The preview draws as before the reload.
    MoveGridOutOfView();
    Capture();
    EXPECT_TRUE(Near(At(m_width / 2, m_height / 2), GREY, 2));

    // The canvas is unregistered before its context and window go away.
    CanvasStates_Unregister(canvas);
    context.reset();
    other->Destroy();
    // Pending events are processed so the toolkit finishes destroying the frame.
    Pump();
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

} // namespace
