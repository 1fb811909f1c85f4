// The Systems dock: rows drawn for the document's systems (read back from the
// canvas), clicks that select systems, and the scroll range that follows the
// row count.
#include <functional>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/toplevel.h>

#include "canvastest.h"
#include "core/basicparser.h"
#include "docking/layoutmanager.h"
#include "editortest.h"
#include "effectpreview.h"
#include "particle/particlemanager.h"
#include "shader/shadermanager.h"
#include "support/testsupport.h"
#include "systemsdock.h"
#include "texturepreviewcanvas.h"

namespace {

const int ROW = SYSTEMSDOCK_ROW_HEIGHT;
const Rgb CLEAR = {64, 64, 64};     // (0.25, 0.25, 0.25)
const Rgb FILL = {77, 77, 77};      // (0.3, 0.3, 0.3)
const Rgb SELECTED = {102, 51, 0};  // (0.4, 0.2, 0.0)
const Rgb BLACK = {0, 0, 0};

class SystemsDockTest : public CEditorTest {
protected:
    CTexturePreviewCanvas* Canvas() { return static_cast<CSystemsDock*>(m_frame->GetSystemsDock())->GetCanvas(); }

    // The frame with count new systems, none selected, the floating dock
    // sized as a user would size it, and its canvas drawing.
    void OpenWith(int count)
    {
        OpenFrame();
        wxAuiManager& panes = m_frame->GetLayoutManager()->GetPaneManager();
        panes.GetPane(m_frame->GetSystemsDock()).Float().FloatingSize(320, 400); // docked by default
        panes.Update();
        // The window system resizes the canvas's window a few events later.
        Pump();
        for (int i = 0; i < count; ++i)
            Command(ID_ADD_SYSTEM);
        // The list reads the definitions only: live particles would just slow the preview down.
        ParticleManager().Reset();
        m_frame->SelectSystem(-1);
        ASSERT_EQ(Effect().GetNumSystems(), count);
        ASSERT_TRUE(WaitForCanvas(Canvas())) << "the systems canvas never drew";
        CTexturePreviewCanvas* canvas = Canvas();
        ASSERT_TRUE(PumpUntil([canvas] { return canvas->GetWidth() > 200 && canvas->GetHeight() > 4 * ROW; }, 200))
            << "the canvas is " << canvas->GetWidth() << " x " << canvas->GetHeight();

    }
    // Replaces the effect with the file text through File > Open.
    void OpenEffectText(const std::string& text)
    {
        const std::string path = m_dir + "/rows.fx";
        WriteFileText(path, text);
        m_dialogs.AnswerFile(wxID_OK, path);
        Command(wxID_OPEN);
    }
    // Writes the definition's "shader" property, as the property grid does.
    void SetShaderName(int index, const std::string& name)
    {
        ParticleEffectSystem* system = Effect().GetSystem(index);
        ASSERT_NE(system, nullptr);
        for (const ParserGroup* group = system->type->properties; group->name; ++group)
            for (const ParserProperty* property = group->properties; property->name; ++property)
                if (std::string(property->name) == "shader") {
                    char* record = static_cast<char*>(system->definition->GetData());
                    *reinterpret_cast<std::string*>(record + property->offset) = name;
                    ASSERT_EQ(system->definition->GetShader(), name);
                    return;
                }
        FAIL() << "no shader property";
    }
    void LeftClick(int y, int x = 20) { CanvasMouse(Canvas(), wxEVT_LEFT_DOWN, x, y); }
    bool RemoveEnabled() { return m_frame->GetMenuBar()->FindItem(ID_REMOVE_SYSTEM)->IsEnabled(); }
};

TEST_F(SystemsDockTest, ALeftPressSelectsTheRowUnderThePointerAndBelowTheRowsNone)
{
    OpenWith(3);
    ASSERT_GT(Canvas()->GetHeight(), 3 * ROW + 4) << "the canvas is too short for the table";
    struct Case {
        const char* name;
        int y;
        int selected;
    };
    const Case cases[] = {
        {"top of row 0", 0, 0},
        {"last pixel of row 0", ROW - 1, 0},
        {"first pixel of row 1", ROW, 1},
        {"lower half of row 2", 2 * ROW + 54, 2},
        {"first pixel below the rows", 3 * ROW, -1},
        {"bottom of the canvas", Canvas()->GetHeight() - 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from another selection, so that the click has to change it.
        m_frame->SelectSystem(c.selected == 1 ? 0 : 1);
        LeftClick(c.y);
        EXPECT_EQ(SelectedIndex(), c.selected);
        EXPECT_EQ(RemoveEnabled(), c.selected != -1);
    }

    // Only a left press selects.
    m_frame->SelectSystem(2);
    const wxEventType ignored[] = {wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_MOTION, wxEVT_LEFT_DCLICK};
    for (wxEventType type : ignored)
        CanvasMouse(Canvas(), type, 20, 10);
    EXPECT_EQ(SelectedIndex(), 2);
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(SystemsDockTest, AnEmptyEffectShowsOnlyTheClearColourAndSelectsNothing)
{
    OpenWith(0);
    const CCanvasPixels pixels(Canvas());
    EXPECT_EQ(pixels.CountOther(0, 0, pixels.Width(), pixels.Height(), CLEAR, 2), 0);
    EXPECT_TRUE(NearColour(pixels.At(pixels.Width() / 2, pixels.Height() / 2), CLEAR));
    EXPECT_LE(Canvas()->GetScrollRange(wxVERTICAL), Canvas()->GetScrollThumb(wxVERTICAL));
    EXPECT_EQ(Canvas()->GetScrollY(), 0);

    LeftClick(0);
    LeftClick(ROW + 5);
    EXPECT_EQ(SelectedIndex(), -1);
    EXPECT_FALSE(RemoveEnabled());
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(SystemsDockTest, RowsShowTheirFillOutlineShaderSquareAndThreeTextLines)
{
    OpenWith(0);
    OpenEffectText("{\n\tclass \"emitter\"\n\tshader \"flares/disc\"\n\tnumparticles 5\n}\n"
                   "{\n\tclass \"emitter\"\n\tshader \"flares/glow\"\n\tnumparticles 6\n}\n"
                   "{\n\tclass \"emitter\"\n\tshader \"flares/disc\"\n\tnumparticles 7\n}\n");
    ASSERT_EQ(Effect().GetNumSystems(), 3);
    ParticleManager().Reset();
    // Names no script defines and no live system has asked for: no shader is loaded under them.
    SetShaderName(0, "no/such/shader");
    SetShaderName(2, "");
    ASSERT_EQ(Shaders().FindShader("no/such/shader"), nullptr);
    ASSERT_EQ(Shaders().FindShader(""), nullptr);
    m_frame->SelectSystem(1);
    const CCanvasPixels pixels(Canvas());
    const int w = pixels.Width();
    ASSERT_GT(w, 200) << "the canvas is too narrow to keep text and fill apart";
    ASSERT_GT(pixels.Height(), 3 * ROW + 10);

    const Rgb fills[3] = {FILL, SELECTED, FILL};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int y = i * ROW;
        const Rgb fill = fills[i];
        EXPECT_TRUE(NearColour(pixels.At(w - 10, y + ROW / 2), fill));
        // Black outline, two pixels wide, on the left edge and along the top.
        EXPECT_TRUE(NearColour(pixels.At(0, y + ROW / 2), BLACK));
        EXPECT_TRUE(NearColour(pixels.At(w - 10, y == 0 ? 0 : y - 1), BLACK));
        EXPECT_TRUE(NearColour(pixels.At(w - 10, y + 3), fill));
        // Three text lines beside the square, and nothing below the third.
        for (int line : {4, 22, 40})
            EXPECT_GT(pixels.CountOther(72, y + line, w - 80, 16, fill), 20) << "no text at line " << line;
        EXPECT_EQ(pixels.CountOther(72, y + 60, w - 80, 8, fill), 0);
        // The square's margin keeps the fill.
        EXPECT_TRUE(NearColour(pixels.At(2, y + 36), fill));
    }
    // The square stays black without a loaded shader, and shows a loaded one.
    EXPECT_EQ(pixels.CountOther(4, 4, 64, 64, BLACK, 2), 0);
    EXPECT_EQ(pixels.CountOther(4, 2 * ROW + 4, 64, 64, BLACK, 2), 0);
    EXPECT_GT(pixels.CountOther(4, ROW + 4, 64, 64, BLACK, 16), 100) << "the glow shader is not drawn";
    // Below the last row: the clear colour.
    EXPECT_TRUE(NearColour(pixels.At(w / 2, 3 * ROW + 6), CLEAR));
}

TEST_F(SystemsDockTest, TheScrollRangeCoversEveryRowAndAPageIsOneRow)
{
    OpenWith(PARTICLE_EFFECT_MAX_SYSTEMS);
    CTexturePreviewCanvas* canvas = Canvas();
    CCanvasPixels first(canvas);
    const int h = canvas->GetHeight();
    ASSERT_LT(h, 16 * ROW);
    ASSERT_GT(h, ROW);

    EXPECT_EQ(canvas->GetVirtualHeight(), 16 * ROW);
    EXPECT_EQ(canvas->GetVirtualWidth(), -1);
    EXPECT_EQ(canvas->GetScrollRange(wxVERTICAL), 1152);
    EXPECT_EQ(canvas->GetScrollThumb(wxVERTICAL), h);

    struct Step {
        wxEventType type;
        int position;
        int offset;
    };
    const Step steps[] = {
        {wxEVT_SCROLLWIN_PAGEDOWN, 0, ROW},
        {wxEVT_SCROLLWIN_LINEDOWN, 0, ROW + 1},
        {wxEVT_SCROLLWIN_LINEUP, 0, ROW},
        {wxEVT_SCROLLWIN_THUMBTRACK, 500, 500},
        {wxEVT_SCROLLWIN_THUMBRELEASE, 5000, 1152 - h},
        {wxEVT_SCROLLWIN_PAGEDOWN, 0, 1152 - h},
        {wxEVT_SCROLLWIN_TOP, 0, 0},
        {wxEVT_SCROLLWIN_PAGEUP, 0, 0},
        {wxEVT_SCROLLWIN_LINEUP, 0, 0},
        {wxEVT_SCROLLWIN_BOTTOM, 0, 1152 - h},
        {wxEVT_SCROLLWIN_PAGEUP, 0, 1152 - h - ROW},
    };
    for (const Step& step : steps) {
        CanvasScroll(canvas, step.type, step.position);
        EXPECT_EQ(canvas->GetScrollY(), step.offset) << "after event " << step.type;
        EXPECT_EQ(canvas->GetScrollPos(wxVERTICAL), step.offset) << "after event " << step.type;
    }

    // Scrolled by one row, the top of the canvas shows row 1, and a click there selects it.
    CanvasScroll(canvas, wxEVT_SCROLLWIN_TOP);
    CanvasScroll(canvas, wxEVT_SCROLLWIN_PAGEDOWN);
    LeftClick(10);
    EXPECT_EQ(SelectedIndex(), 1);
    const CCanvasPixels scrolled(canvas);
    EXPECT_TRUE(NearColour(scrolled.At(scrolled.Width() - 10, ROW / 2), SELECTED));
    EXPECT_TRUE(NearColour(scrolled.At(scrolled.Width() - 10, ROW + ROW / 2), FILL));

    // Fewer rows than the canvas holds: no range, and the offset returns to 0.
    CanvasScroll(canvas, wxEVT_SCROLLWIN_BOTTOM);
    while (Effect().GetNumSystems() * ROW > h) {
        m_frame->SelectSystem(0);
        const int before = Effect().GetNumSystems();
        Command(ID_REMOVE_SYSTEM);
        ASSERT_EQ(Effect().GetNumSystems(), before - 1);
    }
    CCanvasPixels few(canvas);
    EXPECT_EQ(canvas->GetScrollY(), 0);
    EXPECT_LE(canvas->GetScrollRange(wxVERTICAL), canvas->GetScrollThumb(wxVERTICAL));
}

TEST_F(SystemsDockTest, TheDeleteKeyAndTheContextMenuActOnTheSelectedSystem)
{
    OpenWith(3);
    for (int i = 0; i < 3; ++i)
        static_cast<int*>(Effect().GetSystem(i)->definition->GetData())[0] = 100 + i;
    auto counts = [this] {
        std::vector<int> order;
        for (int i = 0; i < Effect().GetNumSystems(); ++i)
            order.push_back(Effect().GetSystem(i)->definition->GetNumParticles());
        return order;
    };
    auto key = [this](int code, bool control) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetControlDown(control);
        event.SetEventObject(Canvas());
        Canvas()->ProcessWindowEvent(event);
    };
    // What a choice in the context menu sends to the list.
    auto menu = [this](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(Canvas());
        Canvas()->ProcessWindowEvent(event);
    };

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> order;
        int selected;
    };
    const Step steps[] = {
        {"Delete with nothing selected", [&] { key(WXK_DELETE, false); }, {100, 101, 102}, -1},
        {"a click, then Delete", [&] { LeftClick(ROW + 5); key(WXK_DELETE, false); }, {100, 102}, 1},
        {"Ctrl+Delete is not Delete", [&] { key(WXK_DELETE, true); }, {100, 102}, 1},
        {"Duplicate", [&] { menu(ID_DUPLICATE_SYSTEM); }, {100, 102, 102}, 2},
        {"Move Up", [&] { menu(ID_MOVE_SYSTEM_UP); }, {100, 102, 102}, 1},
        {"Move Up again", [&] { menu(ID_MOVE_SYSTEM_UP); }, {102, 100, 102}, 0},
        {"Move Down", [&] { menu(ID_MOVE_SYSTEM_DOWN); }, {100, 102, 102}, 1},
        {"Remove", [&] { menu(ID_REMOVE_SYSTEM); }, {100, 102}, 1},
        {"each one step of the Edit menu", [&] { Command(wxID_UNDO); Command(wxID_UNDO); }, {102, 100, 102}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(counts(), step.order);
        EXPECT_EQ(SelectedIndex(), step.selected);
    }
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

} // namespace
