// CShadersDock: the "Shaders" window, a modal dialog from which the user
// picks a shader by name.
//
// Left, a tree of every loaded shader, its name split at "/" into nested
// folders under the root "Shaders" (a name without "/" sits under the root).
// Right, a CTexturePreviewCanvas showing the shaders of the selected branch
// as 256 x 256 thumbnails with their names, in a grid of cells
// SHADERPICKER_CELL_WIDTH x SHADERPICKER_CELL_HEIGHT starting
// SHADERPICKER_BORDER pixels in; the chosen shader's cell is outlined in green.
//
// A click on a cell chooses its shader, a click on empty space chooses none;
// a double click on a cell, or activating a shader item of the tree, picks it
// and ends the dialog with OK. Closing the window ends it with cancel.
//
// One window, created hidden by the main frame, which refreshes its tree after
// every shader load of the preview. User-interface thread only.
#pragma once

#include <optional>
#include <vector>

#include <wx/dialog.h>
#include <wx/treectrl.h>

class CMainFrame;
class CTexturePreviewCanvas;

#define SHADERPICKER_THUMB_SIZE 256  // pixels of a thumbnail, both ways
#define SHADERPICKER_CELL_WIDTH 264  // thumbnail plus 4 pixels each side
#define SHADERPICKER_CELL_HEIGHT 280 // thumbnail, the name line and the margins; also the page step
#define SHADERPICKER_BORDER 8        // pixels from the canvas edge to the first thumbnail
#define SHADERPICKER_SASH 200        // pixels of the tree's side

class CShadersDock : public wxDialog {
public:
    explicit CShadersDock(CMainFrame* parent);
    ~CShadersDock() override;

    // Rebuilds the tree from the shader manager, in its creation order; the
    // root's children sorted, the root expanded.
    void RefreshShaderList();
    // Shows the window modally with current (empty: none) as the chosen name
    // and its tree item selected when it is loaded. Returns the picked name,
    // or nothing when the window was closed.
    std::optional<wxString> PickShader(const wxString& current = wxString());

    // The chosen name; empty when nothing is chosen.
    const wxString& GetShaderName() const { return m_shaderName; }
    const std::vector<wxString>& GetShown() const { return m_shown; }
    wxTreeCtrl* GetTree() const { return m_tree; }
    CTexturePreviewCanvas* GetThumbnails() const { return m_thumbnails; }
    // The tree item of a "/"-separated name, or an invalid id.
    wxTreeItemId FindItem(const wxString& name) const;
    // Grid columns for a canvas width in pixels: at least 1.
    static int Columns(int width);
    // The index in GetShown() of the cell at canvas pixel (x, y), or -1.
    int CellAt(int x, int y) const;

private:
    bool IsFolder(const wxTreeItemId& item) const;
    // The child of parent with exactly that text and kind, or an invalid id.
    wxTreeItemId FindChild(const wxTreeItemId& parent, const wxString& text, bool folder) const;
    // The texts from below the root down to item's parent, each followed by "/".
    wxString PathPrefix(const wxTreeItemId& item) const;
    void Collect(const wxTreeItemId& item, const wxString& prefix);
    void Pick(const wxString& name);

    void OnSelectionChanged(wxTreeEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void RenderThumbnails(CTexturePreviewCanvas* canvas);
    void OnThumbnailMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event);

    std::vector<wxString> m_shown;   // names shown as thumbnails, in order
    size_t m_shownCount = 0;         // entries of m_shown
    wxTreeCtrl* m_tree;
    CTexturePreviewCanvas* m_thumbnails;
    wxString m_shaderName;           // the chosen name; empty: none
};
