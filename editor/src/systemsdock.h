// CSystemsDock: the "Systems" dock window, the list of g_effect's particle
// systems drawn on a CTexturePreviewCanvas.
//
// One row of SYSTEMSDOCK_ROW_HEIGHT pixels per system, in effect order: a
// fill (brown for g_selectedSystem, grey otherwise) with a black outline, a
// black 64 x 64 square with the system's shader drawn over it when the shader
// is loaded, and three text lines (number, type, particle count). A left
// press on a row selects that system through the main frame's SelectSystem;
// a press below the last row selects none. The canvas scrolls vertically a
// row per page.
//
// The dock keeps nothing about the effect: every frame reads g_effect and
// g_selectedSystem afresh. User-interface thread only.
#pragma once

#include "docking/dockwindow.h"

class CMainFrame;
class CTexturePreviewCanvas;
class wxMouseEvent;

#define SYSTEMSDOCK_ROW_HEIGHT 72 // pixels per system row, also the page step
#define SYSTEMSDOCK_THUMB_SIZE 64 // pixels of the shader square
#define SYSTEMSDOCK_MARGIN 4      // pixels from the row's top left to the square

class CSystemsDock : public CDockWindow {
public:
    explicit CSystemsDock(CMainFrame* parent);

    CTexturePreviewCanvas* GetCanvas() const { return m_canvas; }
    // The system under content row y (canvas pixels, scrolling applied), or -1.
    static int RowAt(int y, int scroll);

private:
    void Render(CTexturePreviewCanvas* canvas);
    void OnMouse(CTexturePreviewCanvas* canvas, wxMouseEvent& event);
    void DrawRow(int index, float y, float width);

    CTexturePreviewCanvas* m_canvas; // child of the dock's panel; renders and clicks come here
};
