// CSystemsDock: the "Systems" dock window, the list of the document's
// particle systems drawn on a CTexturePreviewCanvas.
//
// One row of SYSTEMSDOCK_ROW_HEIGHT pixels per system, in effect order: a
// fill (brown for the selected system, grey otherwise) with a black outline,
// a black 64 x 64 square with the system's shader drawn over it when the
// shader is loaded, and three text lines (number, type, particle count). A
// left press on a row selects that system; a press below the last row
// selects none. The canvas scrolls vertically a row per page.
//
// With the list focused, Delete removes the selected system; its context
// menu (which first selects the row under the pointer) duplicates, moves up,
// moves down or removes the selected system. Each is one undoable step of
// the document, as the same commands of the Effect menu are.
//
// The dock keeps nothing about the effect: every frame reads the document's
// effect and selection afresh. It draws when the document says the effect,
// its systems, a definition or the selection changed, and, as the shader
// squares move with the clock, after each preview frame that moved it.
// User-interface thread only.
#pragma once

#include "docking/dockwindow.h"
#include "effectdocument.h"

class CMainFrame;
class CTexturePreviewCanvas;
class wxContextMenuEvent;
class wxKeyEvent;
class wxMouseEvent;

#define SYSTEMSDOCK_ROW_HEIGHT 72 // pixels per system row, also the page step
#define SYSTEMSDOCK_THUMB_SIZE 64 // pixels of the shader square
#define SYSTEMSDOCK_MARGIN 4      // pixels from the row's top left to the square

class CSystemsDock : public CDockWindow, private CEffectDocumentListener {
public:
    CSystemsDock(CMainFrame* parent, CEffectDocument& document);
    ~CSystemsDock() override;

    CTexturePreviewCanvas* GetCanvas() const { return m_canvas; }
    // The system under canvas pixel row y with the scroll offset scroll, or -1.
    int RowAt(int y, int scroll) const;
    // The command of the context menu or the Delete key (ID_REMOVE_SYSTEM,
    // ID_DUPLICATE_SYSTEM, ID_MOVE_SYSTEM_UP, ID_MOVE_SYSTEM_DOWN) on the
    // selected system; false when it cannot act.
    bool RunCommand(int id);

private:
    // CEffectDocumentListener: each asks for a frame.
    void OnEffectReplaced() override;
    void OnSystemsChanged() override;
    void OnDefinitionEdited(int index, CEffectDocumentListener* source, bool restart) override;
    void OnSelectionChanged(int selected) override;

    void Render(CTexturePreviewCanvas* canvas);
    void OnMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenu(wxCommandEvent& event);
    void DrawRow(int index, float y, float width);

    CEffectDocument& m_document;
    CTexturePreviewCanvas* m_canvas; // child of the dock's panel; renders, clicks and keys come here
};
