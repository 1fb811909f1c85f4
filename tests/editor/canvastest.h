// Helpers of the small-canvas tests: real mouse and scroll events sent to a
// CTexturePreviewCanvas, and its back buffer read with its own context.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <wx/event.h>

class CTexturePreviewCanvas;

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult NearColour(Rgb actual, Rgb expected, int tolerance = 2);

// One frame of the canvas, not swapped, read back; (x, y) from the top left.
class CCanvasPixels {
public:
    explicit CCanvasPixels(CTexturePreviewCanvas* canvas);
    Rgb At(int x, int y) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Pixels of the rectangle that differ from colour by more than tolerance.
    int CountOther(int x, int y, int w, int h, Rgb colour, int tolerance = 8) const;

private:
    std::vector<unsigned char> m_pixels;
    int m_width = 0, m_height = 0;
    bool m_drawn = false;
};

// A mouse event of that type at canvas pixel (x, y), handled by the canvas.
void CanvasMouse(CTexturePreviewCanvas* canvas, wxEventType type, int x, int y);
// A scroll event of that type (vertical), handled by the canvas.
void CanvasScroll(CTexturePreviewCanvas* canvas, wxEventType type, int position = 0);
// Pumps events until the canvas has drawn its first frame; false when it never did.
bool WaitForCanvas(CTexturePreviewCanvas* canvas);
