// The Shaders window: its tree against the shaders of the data set, picking
// by double click and by tree activation inside the real modal loop, the
// grid's hit boxes and outline, its scroll range, and the canvas leaving the
// GLSL switch to the menu.
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/utils.h>

#include "canvastest.h"
#include "editorimages.h"
#include "editortest.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shaderpicker.h"
#include "support/testsupport.h"
#include "texturepreviewcanvas.h"

namespace {

// Each channel is the fraction in the trailing note times 255, rounded: 0.25 * 255 = 63.75 gives
// 64, and 0.9 * 255 = 229.5 gives 230.
const Rgb OUTLINE = {64, 230, 0}; // (0.25, 0.9, 0.0)
const Rgb BLACK = {0, 0, 0};
const int CELL_W = SHADERPICKER_CELL_WIDTH;
const int CELL_H = SHADERPICKER_CELL_HEIGHT;
const wxSize WIDE(900, 500); // room for two columns of thumbnails, less than two rows high

// The shader names of a .shader script: the words outside every block.
std::vector<std::string> ScriptShaderNames(const std::string& path)
{
    // Braces count only when they stand as words of their own. Each word met at depth 0 is a
    // shader name, so "beams/soft_add" followed by a braced body yields that one name. Words
    // inside the body are not names.
    std::ifstream file(path);
    std::vector<std::string> names;
    std::string line;
    int depth = 0;
    while (std::getline(file, line)) {
        // The line is cut at "//" before it is split, so a commented-out word adds no name and
        // moves no depth.
        const size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.erase(comment);
        // The stream splits on any whitespace, so several names or braces on one line are all
        // read.
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word == "{")
                ++depth;
            else if (word == "}")
                --depth;
            else if (depth == 0)
                names.push_back(word);
        }
    }
    return names;
}

// Collects the names from every ".shader" script in the source tree's data folder, in directory
// order and with any repeats. The result is empty if the folder cannot be opened, and the first
// test's size check catches that.
std::vector<std::string> DataSetShaderNames()
{
    const std::string folder = std::string(VORLUME_SOURCE_DIR) + "/data/shaders";
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        // The length must exceed 7, so a file named only ".shader" is skipped. The compare matches
        // the last seven characters exactly.
        if (file.size() > 7 && file.compare(file.size() - 7, 7, ".shader") == 0)
            for (const std::string& name : ScriptShaderNames(folder + "/" + file))
                names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Runs steps inside the dialog's modal loop: each step acts once its
// condition holds, checked on every idle pass of the loop.
class CModalScript {
public:
    // The name labels failure messages, ready is polled on each idle pass, and act runs once, the
    // first time ready returns true.
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    CModalScript(CShadersDock* dialog, std::vector<Step> steps) : m_dialog(dialog), m_steps(std::move(steps)) {}

    // PickShader runs the dialog's modal loop and returns only when the loop ends. The idle
    // handler must therefore be bound before the call and removed after it, and every step runs
    // from inside the call.
    std::optional<wxString> Pick(const wxString& current)
    {
        m_dialog->Bind(wxEVT_IDLE, &CModalScript::OnIdle, this);
        std::optional<wxString> picked = m_dialog->PickShader(current);
        m_dialog->Unbind(wxEVT_IDLE, &CModalScript::OnIdle, this);
        // m_next equals the step count only when every step's act has started. A smaller value
        // means the loop ended early.
        EXPECT_EQ(m_next, m_steps.size()) << "the dialog ended before step " << m_next;
        // The std::min keeps the index in range once all steps have run and m_next equals the
        // size.
        EXPECT_FALSE(m_gaveUp) << "step " << m_steps[std::min(m_next, m_steps.size() - 1)].name << " never became ready";
        return picked;
    }

private:
    // Idle events arrive only while the loop is idle, so each pass here starts any steps whose
    // condition now holds.
    void OnIdle(wxIdleEvent& event)
    {
        // Skip lets the dialog's own idle handlers still see the event.
        event.Skip();
        // Once the dialog is no longer modal, more idle events are not asked for, so the loop can
        // wind down.
        if (!m_dialog->IsModal())
            return;
        // RequestMore keeps idle events coming without real input. Without it, a step waiting on
        // the canvas would never be polled again.
        event.RequestMore();
        // Several ready steps can run in one pass. Re-checking IsModal stops the loop as soon as
        // an act ends the dialog, as a picking double click does.
        while (m_next < m_steps.size() && m_dialog->IsModal() && m_steps[m_next].ready()) {
            SCOPED_TRACE(m_steps[m_next].name);
            // m_next is incremented before act runs, so a step that ends the dialog still counts
            // as done in Pick's check.
            m_steps[m_next++].act();
        }
        // A guard against a test that hangs, not a measure of anything.
        if (m_dialog->IsModal() && ++m_passes > 5000) {
            m_gaveUp = true;
            m_dialog->EndModal(wxID_ABORT);
        }
        wxMilliSleep(1);
    }

    // Not owned; the dock belongs to the frame.
    CShadersDock* m_dialog;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_passes = 0;
    bool m_gaveUp = false;
};

class ShaderPickerTest : public CEditorTest {
protected:
    // These accessors read through m_frame, so they are valid only after OpenFrame.
    CShadersDock* Dock() { return m_frame->GetShadersDock(); }
    CTexturePreviewCanvas* Thumbnails() { return Dock()->GetThumbnails(); }
    wxTreeCtrl* Tree() { return Dock()->GetTree(); }

    // The canvas has drawn, laid out at its final size.
    std::function<bool()> CanvasReady()
    {
        // IsInitialised alone is not enough, because the canvas can draw once before layout gives
        // it its final width. Under WIDE the final width is well above 400.
        return [this] { return Thumbnails()->IsInitialised() && Thumbnails()->GetWidth() > 400; };
    }
    // Full "/"-joined paths of every shader item below item.
    void ShaderPaths(const wxTreeItemId& item, const wxString& prefix, std::set<std::string>& paths)
    {
        // Any item that does not carry the shader picture is treated as a folder and walked
        // recursively with its text and "/" added to the prefix. A shader and a folder of the same
        // name therefore give two distinct paths.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree()->GetFirstChild(item, cookie); child.IsOk();
             child = Tree()->GetNextChild(item, cookie)) {
            const wxString text = Tree()->GetItemText(child);
            if (Tree()->GetItemImage(child) == IMAGE_SHADER)
                paths.insert((prefix + text).ToStdString());
            else
                ShaderPaths(child, prefix + text + "/", paths);
        }
    }
    void Activate(const wxString& name)
    {
        const wxTreeItemId item = Dock()->FindItem(name);
        ASSERT_TRUE(item.IsOk()) << name;
        // The event goes straight through the tree's handlers, the same way a double click or
        // Enter on the item would reach the dock.
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, Tree(), item);
        Tree()->ProcessWindowEvent(event);
    }
    // Shows the window without a modal loop, wide enough for two columns.
    void ShowWide()
    {
        // The size is set before showing, so the first layout already has room for two columns.
        Dock()->SetSize(WIDE);
        Dock()->Show();
        ASSERT_TRUE(PumpUntil(CanvasReady())) << "the thumbnails never drew";
    }
    void SelectBranch(const wxString& name)
    {
        const wxTreeItemId item = Dock()->FindItem(name);
        ASSERT_TRUE(item.IsOk()) << name;
        // Selecting the item raises the tree's selection change, which is what updates the dock's
        // shown list, as the tests check right after.
        Tree()->SelectItem(item);
    }
    void TearDown() override
    {
        // m_frame is null when OpenFrame never ran or failed. Hiding the dock leaves it closed for
        // the base class's teardown.
        if (m_frame)
            Dock()->Hide();
        CEditorTest::TearDown();
    }
};

TEST_F(ShaderPickerTest, TheTreeListsEveryShaderOfTheDataSetByItsPath)
{
    OpenFrame();
    const std::vector<std::string> dataSet = DataSetShaderNames();
    // More than 20 names shows the scripts were actually read, not just that the folder exists.
    ASSERT_GT(dataSet.size(), 20u) << "the data set's shaders were not found";

    std::set<std::string> paths;
    const wxTreeItemId root = Tree()->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(Tree()->GetItemText(root), "Shaders");
    EXPECT_EQ(Tree()->GetItemImage(root), IMAGE_FOLDER);
    EXPECT_TRUE(Tree()->IsExpanded(root));
    ShaderPaths(root, wxString(), paths);
    for (const std::string& name : dataSet) {
        // paths is a set, so the count is 1 if the tree has the path and 0 if it does not.
        EXPECT_EQ(paths.count(name), 1u) << name << " is not in the tree";
        const wxTreeItemId item = Dock()->FindItem(name);
        ASSERT_TRUE(item.IsOk()) << name;
        EXPECT_EQ(Tree()->GetItemImage(item), IMAGE_SHADER) << name;
    }
    // Nothing but the manager's shaders, each once.
    std::set<std::string> loaded;
    for (const Shader* shader : Shaders().GetShaders())
        loaded.insert(shader->GetName());
    // Set equality checks both ways: every loaded shader is in the tree, and the tree holds
    // nothing else.
    EXPECT_EQ(paths, loaded);

    // The root's children are sorted; folders carry the folder picture.
    std::vector<wxString> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = Tree()->GetFirstChild(root, cookie); child.IsOk();
         child = Tree()->GetNextChild(root, cookie))
        children.push_back(Tree()->GetItemText(child));
    // std::is_sorted uses wxString's operator<, so this is a plain comparison of the item texts.
    EXPECT_TRUE(std::is_sorted(children.begin(), children.end()));
    const wxTreeItemId beams = Dock()->FindItem("beams");
    ASSERT_TRUE(beams.IsOk());
    EXPECT_EQ(Tree()->GetItemImage(beams), IMAGE_FOLDER);
    EXPECT_EQ(Tree()->GetItemParent(beams), root);
}

TEST_F(ShaderPickerTest, NamesSplitIntoNestedFoldersAtEachSlash)
{
    OpenFrame();
    Shaders().CreateShader("plain");
    Shaders().CreateShader("outer/inner/leaf");
    Shaders().CreateShader("outer/side");
    // This name is both a shader and the prefix of the two names above, so the tree must keep the
    // shader item and the folder item apart.
    Shaders().CreateShader("outer");  // a shader beside the folder of the same name
    Dock()->RefreshShaderList();

    struct Case {
        const char* name;
        std::vector<wxString> chain; // item texts from below the root down to the shader
    };
    const Case cases[] = {
        {"plain", {"plain"}},
        {"outer/inner/leaf", {"outer", "inner", "leaf"}},
        {"outer/side", {"outer", "side"}},
        {"outer", {"outer"}},
    };
    const wxTreeItemId root = Tree()->GetRootItem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxTreeItemId item = Dock()->FindItem(c.name);
        ASSERT_TRUE(item.IsOk());
        EXPECT_EQ(Tree()->GetItemImage(item), IMAGE_SHADER);
        // The chain is walked from the shader up toward the root. i runs from size - 1 down to 0,
        // because the post-decrement is tested before the body.
        for (size_t i = c.chain.size(); i-- > 0;) {
            ASSERT_TRUE(item.IsOk() && item != root) << "too shallow";
            EXPECT_EQ(Tree()->GetItemText(item), c.chain[i]);
            // Only the entries above the last are folders. The last one is the shader, whose
            // picture was checked before the walk.
            if (i + 1 < c.chain.size()) {
                EXPECT_EQ(Tree()->GetItemImage(item), IMAGE_FOLDER);
            }
            item = Tree()->GetItemParent(item);
        }
        // After the whole chain the walk must be exactly at the root; any folder left in between
        // would make the item too deep.
        EXPECT_EQ(item, root) << "too deep";
    }
    // Choosing a folder shows every shader below it, in tree order.
    SelectBranch("outer/inner/leaf");
    EXPECT_EQ(Dock()->GetShown(), std::vector<wxString>({"outer/inner/leaf"}));
    // This is the parent of "outer/side", the folder "outer". The shader "outer" sits beside that
    // folder, not below it, so it is not shown.
    Tree()->SelectItem(Tree()->GetItemParent(Dock()->FindItem("outer/side")));
    EXPECT_EQ(Dock()->GetShown(), std::vector<wxString>({"outer/inner/leaf", "outer/side"}));
}

TEST_F(ShaderPickerTest, ADoubleClickOnAThumbnailPicksItsShader)
{
    OpenFrame();
    // The size is set before Pick, because the modal loop shows the dialog itself.
    Dock()->SetSize(WIDE);
    std::vector<wxString> shown;
    CModalScript script(Dock(), {
        {"opened with the current name", CanvasReady(),
         [&] {
             // The current shader's item is selected and it alone is shown, outlined.
             EXPECT_EQ(Tree()->GetSelection(), Dock()->FindItem("beams/soft_add"));
             EXPECT_EQ(Dock()->GetShown(), std::vector<wxString>({"beams/soft_add"}));
             const CCanvasPixels pixels(Thumbnails());
             // The outline runs along the cell's left edge at x 4 and its top edge at y 4. A point
             // just right of the cell is black.
             EXPECT_TRUE(NearColour(pixels.At(4, 100), OUTLINE, 8));
             EXPECT_TRUE(NearColour(pixels.At(150, 4), OUTLINE, 8));
             EXPECT_TRUE(NearColour(pixels.At(CELL_W + 20, 100), BLACK));
             // The thumbnail fills 256 by 256 pixels from (8, 8), and the shader's name is drawn
             // in the 16 rows under it.
             EXPECT_GT(pixels.CountOther(8, 8, 256, 256, BLACK, 16), 100) << "no thumbnail";
             EXPECT_GT(pixels.CountOther(8, 264, 256, 16, BLACK, 16), 20) << "no name under the thumbnail";
         }},
        {"choose the folder", [] { return true; },
         [&] {
             SelectBranch("beams");
             shown = Dock()->GetShown();
             ASSERT_EQ(shown.size(), 5u);
             ASSERT_EQ(CShadersDock::Columns(Thumbnails()->GetWidth()), 2);
             // A double click on empty space clears the choice and keeps the window open.
             CanvasMouse(Thumbnails(), wxEVT_LEFT_DCLICK, 2 * CELL_W + 40, 40);
             EXPECT_TRUE(Dock()->IsModal());
             EXPECT_TRUE(Dock()->GetShaderName().empty());
             // The second row's second cell: index 3.
             CanvasMouse(Thumbnails(), wxEVT_LEFT_DOWN, 8 + CELL_W + 100, 8 + CELL_H + 100);
             CanvasMouse(Thumbnails(), wxEVT_LEFT_DCLICK, 8 + CELL_W + 100, 8 + CELL_H + 100);
         }},
    });
    const std::optional<wxString> picked = script.Pick("beams/soft_add");
    ASSERT_TRUE(picked.has_value());
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(*picked, shown[3]);
    EXPECT_EQ(Dock()->GetShaderName(), shown[3]);
    // Picking hides the dialog as well as ending its modal loop.
    EXPECT_FALSE(Dock()->IsShown());
}

TEST_F(ShaderPickerTest, ClosingTheWindowPicksNothing)
{
    OpenFrame();
    CModalScript script(Dock(), {
        {"choose, then close", CanvasReady(),
         [&] {
             // (100, 100) lies in cell 0, the only thumbnail shown for the current name.
             CanvasMouse(Thumbnails(), wxEVT_LEFT_DOWN, 100, 100);
             EXPECT_EQ(Dock()->GetShaderName(), "flares/glow");
             // Close ends the loop with no pick, even though a shader is chosen at that moment.
             Dock()->Close();
         }},
    });
    EXPECT_FALSE(script.Pick("flares/glow").has_value());
    EXPECT_FALSE(Dock()->IsShown());
}

TEST_F(ShaderPickerTest, ActivatingAFolderKeepsTheWindowOpenAndAShaderItemPicksIt)
{
    OpenFrame();
    CModalScript script(Dock(), {
        {"activate a folder", CanvasReady(),
         [&] {
             Activate("flares");
             EXPECT_TRUE(Dock()->IsModal());
         }},
        {"activate a shader", [&] { return Dock()->IsModal(); }, [&] { Activate("flares/disc_blue"); }},
    });
    // An empty current name starts the dialog with no shader chosen.
    const std::optional<wxString> picked = script.Pick(wxString());
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, "flares/disc_blue");
}

TEST_F(ShaderPickerTest, ANameThatIsNotLoadedSelectsNothingAndStaysChosen)
{
    OpenFrame();
    CModalScript first(Dock(), {{"close", CanvasReady(), [&] { Dock()->Close(); }}});
    // The first run only leaves "beams/electric_add" as the tree's selection and shown list for
    // the second run.
    first.Pick("beams/electric_add");
    ASSERT_EQ(Dock()->GetShown(), std::vector<wxString>({"beams/electric_add"}));

    CModalScript second(Dock(), {
        {"look", CanvasReady(),
         [&] {
             wxArrayTreeItemIds selected;
             EXPECT_EQ(Tree()->GetSelections(selected), 0u);
             EXPECT_FALSE(Tree()->IsSelected(Dock()->FindItem("beams/electric_add")));
             // The last selection's thumbnails stay, none of them outlined.
             EXPECT_EQ(Dock()->GetShown(), std::vector<wxString>({"beams/electric_add"}));
             EXPECT_EQ(Dock()->GetShaderName(), "no/such");
             const CCanvasPixels pixels(Thumbnails());
             EXPECT_TRUE(NearColour(pixels.At(4, 100), BLACK));
             Dock()->Close();
         }},
    });
    // The current name matches no tree item, so the selection is cleared, but the name is kept as
    // the choice.
    EXPECT_FALSE(second.Pick("no/such").has_value());
}

TEST_F(ShaderPickerTest, ClicksChooseTheCellUnderThePointerAndTheMarginsChooseNone)
{
    OpenFrame();
    ShowWide();
    SelectBranch("beams");
    const std::vector<wxString> shown = Dock()->GetShown();
    ASSERT_EQ(shown.size(), 5u);
    // Columns is computed from the canvas width alone, and WIDE gives 2.
    const int columns = CShadersDock::Columns(Thumbnails()->GetWidth());
    ASSERT_EQ(columns, 2);
    struct Case {
        const char* name;
        int x, y;
        int cell; // -1: none
    };
    // Cells start at (4, 4) and tile by CELL_W by CELL_H. The index is row * columns + column. For
    // example, (100, 4 + 2 * CELL_H + 10) is row 2, column 0, giving 4.
    const Case cases[] = {
        {"first pixel of cell 0", 4, 4, 0},
        {"last pixel of cell 0", 4 + CELL_W - 1, 4 + CELL_H - 1, 0},
        {"left margin", 3, 100, -1},  // truncation would put it in cell 0
        {"top margin", 100, 3, -1},
        {"top left corner", 0, 0, -1},
        {"cell 1", 4 + CELL_W, 100, 1},
        {"right of the last column", 4 + 2 * CELL_W, 100, -1},
        {"cell 4, first of the third row", 100, 4 + 2 * CELL_H + 10, 4},
        {"beside cell 4, past the last", 4 + CELL_W + 10, 4 + 2 * CELL_H + 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Dock()->CellAt(c.x, c.y), c.cell);
        CanvasMouse(Thumbnails(), wxEVT_LEFT_DOWN, 200, 200); // cell 0 first, so that a miss has to clear it
        ASSERT_EQ(Dock()->GetShaderName(), shown[0]);
        CanvasMouse(Thumbnails(), wxEVT_LEFT_DOWN, c.x, c.y);
        // A miss leaves the choice empty rather than keeping cell 0.
        EXPECT_EQ(Dock()->GetShaderName(), c.cell < 0 ? wxString() : shown[static_cast<size_t>(c.cell)]);
    }

    // The chosen cell is outlined, the others are not.
    CanvasMouse(Thumbnails(), wxEVT_LEFT_DOWN, 4 + CELL_W + 50, 50);
    const CCanvasPixels pixels(Thumbnails());
    EXPECT_TRUE(NearColour(pixels.At(4 + CELL_W, 150), OUTLINE, 8));
    EXPECT_TRUE(NearColour(pixels.At(4, 150), BLACK));
}

TEST_F(ShaderPickerTest, TheScrollRangeCoversEveryRowOfThumbnails)
{
    OpenFrame();
    ShowWide();
    CTexturePreviewCanvas* canvas = Thumbnails();
    const int h = canvas->GetHeight();
    // The expectations below give 3 * CELL_H + 8 = 848, so CELL_H is 280 and one row needs 288.
    // The canvas must hold one row but not three.
    ASSERT_LT(h, 848);
    ASSERT_GT(h, 288);

    SelectBranch("beams"); // five shaders in two columns: three rows
    CCanvasPixels five(canvas);
    EXPECT_EQ(canvas->GetVirtualHeight(), 3 * CELL_H + 8);
    EXPECT_EQ(canvas->GetScrollRange(wxVERTICAL), 848);
    EXPECT_EQ(canvas->GetScrollThumb(wxVERTICAL), h);
    CanvasScroll(canvas, wxEVT_SCROLLWIN_PAGEDOWN);
    // A page down moves by exactly one row of cells.
    EXPECT_EQ(canvas->GetScrollY(), CELL_H);
    // Scrolled a row down, the top left cell under the pointer is cell 2.
    EXPECT_EQ(Dock()->CellAt(100, 100), 2);
    CanvasScroll(canvas, wxEVT_SCROLLWIN_BOTTOM);
    // The furthest scroll is the range minus the visible height.
    EXPECT_EQ(canvas->GetScrollY(), 848 - h);

    SelectBranch("beams/soft_add"); // one row: fits
    CCanvasPixels one(canvas);
    EXPECT_EQ(canvas->GetVirtualHeight(), CELL_H + 8);
    // Making the content shorter than the canvas brings the scroll back to the top.
    EXPECT_EQ(canvas->GetScrollY(), 0);
    EXPECT_LE(canvas->GetScrollRange(wxVERTICAL), canvas->GetScrollThumb(wxVERTICAL));
}

TEST_F(ShaderPickerTest, ASmallCanvasLeavesTheGlslSwitchToTheMenu)
{
    OpenFrame();
    ASSERT_TRUE(States().Caps().glsl) << "the driver offers no GLSL";
    wxMenuItem* glsl = m_frame->GetMenuBar()->FindItem(ID_ENABLE_GLSL);
    ASSERT_TRUE(glsl->IsChecked());
    // The thumbnails have not drawn yet, so the switch is turned off before the canvas's first
    // frame.
    ASSERT_FALSE(Thumbnails()->IsInitialised());
    Command(ID_ENABLE_GLSL);
    ASSERT_FALSE(glsl->IsChecked());
    ASSERT_FALSE(States().Caps().useShaderObjects);

    // The thumbnails draw their first frame only now.
    ShowWide();
    // The canvas's first draw leaves GLSL off and the menu item unchecked.
    EXPECT_FALSE(States().Caps().useShaderObjects);
    EXPECT_FALSE(glsl->IsChecked());
    EXPECT_FALSE(States().Caps().useVertexBufferObject);

    // The menu command still turns shader objects back on afterwards.
    Command(ID_ENABLE_GLSL);
    EXPECT_TRUE(States().Caps().useShaderObjects);
}

} // namespace
