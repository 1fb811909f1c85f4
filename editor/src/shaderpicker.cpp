/*
 * Fills a tree with the loaded shaders' names, split at "/" into folders, and shows the shaders
 * under the selected tree item as a scrolling grid of thumbnails. Clicks on that grid become a
 * chosen or a picked name. Selecting a tree item runs Collect, which lists names into m_shown.
 * RenderThumbnails and CellAt both lay that list out with Columns and the same cell geometry, so a
 * click lands on the cell that was drawn. m_shaderName is the one chosen name: PickShader presets
 * it, clicks change it, and Pick stores it and ends the modal loop that PickShader returns it
 * from.
 */
#include "shaderpicker.h"

#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include "canvasframe.h"
#include "editorimages.h"
#include "frame.h"
#include "gui/font.h"
#include "renderer/renderer.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "texturepreviewcanvas.h"

namespace {

const char* const SHADERPICKER_FONT = "fonts/normal_bold.font";
const float GLYPH_SIZE = 16.0f;   // pixels of a font cell
const int OUTLINE = 4;            // pixels from a cell's edge to its thumbnail
const wxSize DIALOG_SIZE(640, 480);

// Rounds towards minus infinity: a point left of or above the first cell
// must not land in it, as truncation would put it.
int FloorDiv(int value, int divisor)
{
    // Example: FloorDiv(-3, 264) has quotient 0 and remainder -3, so it returns -1; FloorDiv(530,
    // 264) returns 2, as plain division does.
    const int quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

CShadersDock::CShadersDock(CMainFrame* parent)
    : wxDialog(parent, wxID_ANY, "Shaders", wxDefaultPosition, DIALOG_SIZE,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER, "dialog")
{
    SetIcon(parent->GetImageList()->GetIcon(IMAGE_EMBLEM));

    wxSplitterWindow* splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D,
                                                      "splitter");
    m_tree = new wxTreeCtrl(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, wxDefaultValidator, "treeCtrl");
    m_thumbnails = new CTexturePreviewCanvas(splitter, parent->GetPreview());
    m_thumbnails->SetScrollPageSize(1, SHADERPICKER_CELL_HEIGHT);
    m_thumbnails->SetAnimated(true);
    m_thumbnails->SetRenderCallback(this, &CShadersDock::RenderThumbnails);
    m_thumbnails->SetMouseCallback(this, &CShadersDock::OnThumbnailMouse);
    splitter->SplitVertically(m_tree, m_thumbnails, SHADERPICKER_SASH);

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter, 1, wxEXPAND);
    SetSizer(sizer);

    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CShadersDock::OnSelectionChanged, this);
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CShadersDock::OnItemActivated, this);

    RefreshShaderList();
}

CShadersDock::~CShadersDock()
{
    // The image list belongs to the frame, which may already have let it go.
    m_tree->SetImageList(nullptr);
}

bool CShadersDock::IsFolder(const wxTreeItemId& item) const
{
    // An item's kind is kept only as its image. The root counts as a folder whatever its image;
    // any other item is a folder exactly when it shows IMAGE_FOLDER.
    return item == m_tree->GetRootItem() || m_tree->GetItemImage(item) == IMAGE_FOLDER;
}

wxTreeItemId CShadersDock::FindChild(const wxTreeItemId& parent, const wxString& text, bool folder) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(parent, cookie); child.IsOk();
         child = m_tree->GetNextChild(parent, cookie))
        if (m_tree->GetItemText(child) == text && IsFolder(child) == folder)
            return child;
    return wxTreeItemId();
}

void CShadersDock::RefreshShaderList()
{
    m_tree->DeleteAllItems();
    m_tree->SetImageList(static_cast<CMainFrame*>(GetParent())->GetImageList());
    const wxTreeItemId root = m_tree->AddRoot("Shaders", IMAGE_FOLDER, IMAGE_FOLDER);
    for (const Shader* shader : Shaders().GetShaders()) {
        // The escape argument '\0' turns escaping off, so every "/" splits. An empty name gives no
        // parts and adds nothing.
        const wxArrayString parts = wxSplit(wxString::FromUTF8(shader->GetName()), '/', '\0');
        if (parts.empty())
            continue;
        // Folders and shaders are told apart, so a shader "a" and a shader
        // "a/b" are both reachable.
        wxTreeItemId parent = root;
        // Every part but the last is a folder, reused when an earlier shader made it and appended
        // otherwise. For "fx/fire/big", the folders fx and fire come first.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            wxTreeItemId folder = FindChild(parent, parts[i], true);
            if (!folder.IsOk())
                folder = m_tree->AppendItem(parent, parts[i], IMAGE_FOLDER, IMAGE_FOLDER);
            parent = folder;
        }
        m_tree->AppendItem(parent, parts.Last(), IMAGE_SHADER, IMAGE_SHADER);
    }
    // Only the root's direct children are sorted; deeper levels keep the manager's order.
    m_tree->SortChildren(root);
    m_tree->Expand(root);
}

wxTreeItemId CShadersDock::FindItem(const wxString& name) const
{
    const wxTreeItemId root = m_tree->GetRootItem();
    if (name.empty() || !root.IsOk())
        return wxTreeItemId();
    const wxArrayString parts = wxSplit(name, '/', '\0');
    wxTreeItemId item = root;
    for (size_t i = 0; i + 1 < parts.size() && item.IsOk(); ++i)
        item = FindChild(item, parts[i], true);
    if (!item.IsOk())
        return item;
    const wxTreeItemId shader = FindChild(item, parts.Last(), false);
    // The leaf is looked up first as a shader, then as a folder, so "a" finds the shader "a" when
    // a shader and a folder of that name sit side by side.
    return shader.IsOk() ? shader : FindChild(item, parts.Last(), true);
}

std::optional<wxString> CShadersDock::PickShader(const wxString& current)
{
    m_shaderName = current;
    // Redraws so the outline follows the preset name even when the tree selection stays the same.
    m_thumbnails->Refresh(false); // the outline
    if (!current.empty()) {
        const wxTreeItemId item = FindItem(current);
        if (item.IsOk()) {
            m_tree->SelectItem(item);
            m_tree->EnsureVisible(item);
        } else {
            m_tree->UnselectAll();
        }
    }
    // Pick ends the loop with wxID_OK after storing the name; closing the window ends it with
    // another code and returns nothing.
    if (ShowModal() != wxID_OK)
        return std::nullopt;
    return m_shaderName;
}

wxString CShadersDock::PathPrefix(const wxTreeItemId& item) const
{
    const wxTreeItemId root = m_tree->GetRootItem();
    wxString prefix;
    // Climbs from the parent to just below the root, prepending each text. An item "big" under
    // fx/fire gives "fx/fire/"; a child of the root gives an empty prefix.
    for (wxTreeItemId parent = m_tree->GetItemParent(item); parent.IsOk() && parent != root;
         parent = m_tree->GetItemParent(parent))
        prefix = m_tree->GetItemText(parent) + "/" + prefix;
    return prefix;
}

void CShadersDock::Collect(const wxTreeItemId& item, const wxString& prefix)
{
    // The root's text "Shaders" is never part of a name, so its children start with an empty
    // prefix.
    const bool root = item == m_tree->GetRootItem();
    if (!root && !IsFolder(item)) {
        m_shown.push_back(prefix + m_tree->GetItemText(item));
        return;
    }
    const wxString inner = root ? wxString() : prefix + m_tree->GetItemText(item) + "/";
    wxTreeItemIdValue cookie;
    // Depth first in tree order, so a folder lists every shader beneath it in the order the tree
    // shows them.
    for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
         child = m_tree->GetNextChild(item, cookie))
        Collect(child, inner);
}

void CShadersDock::OnSelectionChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // Deleting the items reports a selection of nothing: the last shown stay.
    if (!item.IsOk())
        return;
    m_shown.clear();
    Collect(item, PathPrefix(item));
    m_shownCount = m_shown.size();
    m_thumbnails->Refresh(false);
}

void CShadersDock::Pick(const wxString& name)
{
    m_shaderName = name;
    if (IsModal())
        EndModal(wxID_OK);
}

void CShadersDock::OnItemActivated(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk() || IsFolder(item))
        return;
    Pick(PathPrefix(item) + m_tree->GetItemText(item));
}

int CShadersDock::Columns(int width)
{
    // Example: a width of 800 gives (800 - 8) / 264 = 3 columns; anything narrower than one cell
    // plus the border still gives 1.
    const int columns = (width - SHADERPICKER_BORDER) / SHADERPICKER_CELL_WIDTH;
    return columns < 1 ? 1 : columns;
}

int CShadersDock::CellAt(int x, int y) const
{
    const int columns = Columns(m_thumbnails->GetWidth());
    // Drawn cell edges start BORDER - OUTLINE = 4 pixels in. So x = 270 gives FloorDiv(266, 264),
    // column 1, while x = 2 gives -1 and misses.
    const int column = FloorDiv(x - OUTLINE, SHADERPICKER_CELL_WIDTH);
    const int row = FloorDiv(y + m_thumbnails->GetScrollY() - OUTLINE, SHADERPICKER_CELL_HEIGHT);
    if (column < 0 || row < 0 || column >= columns)
        return -1;
    // Cells fill row by row; a cell in the empty tail of the last row lies past the last name and
    // gives -1.
    const size_t index = static_cast<size_t>(column) + static_cast<size_t>(columns) * static_cast<size_t>(row);
    return index < m_shownCount ? static_cast<int>(index) : -1;
}

void CShadersDock::RenderThumbnails(CTexturePreviewCanvas* canvas)
{
    StateManager& states = States();
    Renderer& renderer = Renderer::GetInstance();
    const GLFunctions& gl = GL();
    const int w = canvas->GetWidth(), h = canvas->GetHeight();
    const int columns = Columns(w);
    // Rows round up: 5 names in 3 columns need 2 rows, a content height of 2 * 280 + 8 = 568. An
    // empty list still reserves one row.
    const int rows = static_cast<int>((m_shownCount + columns - 1) / columns);
    // The content size first: it may clamp the offset this frame draws with.
    canvas->SetVirtualSize(-1, (rows < 1 ? 1 : rows) * SHADERPICKER_CELL_HEIGHT + SHADERPICKER_BORDER);
    const int scroll = canvas->GetScrollY();

    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    CanvasFrame_BeginPanel(canvas, 0.0f, 0.0f, 0.0f, 0.0f);

    CFont* font = ::GetFont(SHADERPICKER_FONT);
    const float thumbSize[2] = {static_cast<float>(SHADERPICKER_THUMB_SIZE),
                                static_cast<float>(SHADERPICKER_THUMB_SIZE)};
    const float cellSize[2] = {static_cast<float>(SHADERPICKER_CELL_WIDTH),
                               static_cast<float>(SHADERPICKER_CELL_HEIGHT)};
    for (size_t i = 0; i < m_shownCount; ++i) {
        const int column = static_cast<int>(i % columns), row = static_cast<int>(i / columns);
        const int x = SHADERPICKER_BORDER + SHADERPICKER_CELL_WIDTH * column;
        const int y = SHADERPICKER_BORDER + SHADERPICKER_CELL_HEIGHT * row;
        const int top = y - OUTLINE; // the cell's top edge
        // Cells wholly above the visible band are skipped. Cells come in top-to-bottom order, so
        // the first one starting below the band ends the loop.
        if (scroll >= top + SHADERPICKER_CELL_HEIGHT)
            continue;
        if (top >= scroll + h)
            break;
        const wxString& name = m_shown[i];
        const wxScopedCharBuffer utf8 = name.utf8_str();
        const float thumbPosition[2] = {static_cast<float>(x), static_cast<float>(y)};
        // A name that is no longer loaded keeps its cell but draws no thumbnail or label.
        if (Shader* shader = Shaders().FindShader(utf8.data())) {
            renderer.DrawShaderRect(shader, thumbPosition, thumbSize);
            gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
            DrawText(font, static_cast<float>(x), static_cast<float>(y + SHADERPICKER_THUMB_SIZE), GLYPH_SIZE,
                     GLYPH_SIZE, "%s", utf8.data());
        }
        states.UnbindAllTextures();
        states.UseProgram(0);
        if (name == m_shaderName) {
            // The outline spans the whole cell from its top-left edge and is drawn as a wireframe
            // quad. Every state it changes is put back for the next thumbnail.
            const float cellPosition[2] = {static_cast<float>(x - OUTLINE), static_cast<float>(top)};
            states.SetTexture2D(false);
            gl.Color3f(0.25f, 0.9f, 0.0f);
            gl.LineWidth(2.0f);
            gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            renderer.DrawQuad(cellPosition, cellSize);
            gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
            states.SetTexture2D(true);
            gl.LineWidth(1.0f);
            gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
    }
}

void CShadersDock::OnThumbnailMouse(CTexturePreviewCanvas*, wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_LEFT_DCLICK)
        return;
    const int cell = CellAt(event.GetX(), event.GetY());
    m_thumbnails->Refresh(false); // the outline moves
    if (cell < 0) {
        m_shaderName.clear(); // a double click on empty space does not end the dialog
        return;
    }
    // A single press only chooses the name and moves the outline; a double click picks the name
    // and, when modal, closes the dialog with it.
    if (type == wxEVT_LEFT_DOWN)
        m_shaderName = m_shown[static_cast<size_t>(cell)];
    else
        Pick(m_shown[static_cast<size_t>(cell)]);
}
