/*
 * Backs the small-canvas helpers: a per-channel colour comparison, a one-frame back-buffer reader
 * with pixel lookup and counting, mouse and scroll events handed straight to a canvas, and a wait
 * for a canvas's first frame. CCanvasPixels reads the pixels right after an unswapped render and
 * keeps a copy, so At and CountOther work only on that copy and never touch GL again.
 */
#include "canvastest.h"

#include <cstdlib>

#include "editortest.h"
#include "texturepreviewcanvas.h"

::testing::AssertionResult NearColour(Rgb actual, Rgb expected, int tolerance)
{
    // Each channel is checked on its own: against (100, 100, 100) with tolerance 2, (101, 102, 98)
    // passes but (100, 103, 100) fails.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // Both triples go into the failure text, so the gtest output shows the colour actually drawn.
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

CCanvasPixels::CCanvasPixels(CTexturePreviewCanvas* canvas)
{
    // One frame shown first, as the timer would: the software rasteriser
    // takes a resized window's new size at a swap.
    canvas->Render(true);
    // This second frame is not swapped, so the back buffer read below still holds it; whether it
    // drew anything is kept in m_drawn.
    m_drawn = canvas->Render(false);
    EXPECT_TRUE(m_drawn) << "the canvas drew nothing";
    m_width = canvas->GetWidth();
    m_height = canvas->GetHeight();
    // Four bytes per pixel (RGBA), zero-filled.
    m_pixels.assign(static_cast<size_t>(m_width) * m_height * 4, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed with no padding, which matches the buffer size assigned above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
}

Rgb CCanvasPixels::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside " << m_width << " x " << m_height;
        // An out-of-range pixel records a failure and yields a triple no real pixel has.
        return {-1, -1, -1};
    }
    // GL rows start at the bottom, so y is flipped: with a height of 100, y = 0 reads the last
    // row, 99.
    const unsigned char* p = &m_pixels[(static_cast<size_t>(m_height - 1 - y) * m_width + x) * 4];
    return {p[0], p[1], p[2]};
}

int CCanvasPixels::CountOther(int x, int y, int w, int h, Rgb colour, int tolerance) const
{
    int count = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (!NearColour(At(i, j), colour, tolerance))
                ++count;
    return count;
}

void CanvasMouse(CTexturePreviewCanvas* canvas, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    // Only down and double-click events carry a held left button; motion events sent here report
    // none.
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
    event.SetEventObject(canvas);
    event.SetId(canvas->GetId());
    // The canvas's own handlers run synchronously, with no input through the display server.
    canvas->ProcessWindowEvent(event);
}

void CanvasScroll(CTexturePreviewCanvas* canvas, wxEventType type, int position)
{
    // Always vertical; position only matters for event types that carry a thumb position.
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(canvas);
    canvas->ProcessWindowEvent(event);
}

bool WaitForCanvas(CTexturePreviewCanvas* canvas)
{
    // A canvas counts as ready only once it is initialised and its window has a height; a window
    // with no size yet keeps the wait going.
    return PumpUntil([canvas] { return canvas->IsInitialised() && canvas->GetHeight() > 0; });
}
