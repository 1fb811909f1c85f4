// The frames of the editor's OpenGL canvases: what drives them, and how a
// panel canvas starts one.
//
// CCanvasFrames drives the frames of one canvas (the preview, the panels'
// small canvases): every paint draws a frame, background erases are
// swallowed (each frame covers every pixel, and erasing would flicker), and a
// size change asks for a paint. Only a canvas whose picture moves by itself
// (the playing preview) runs the timer: it starts stopped, and while running,
// a one-shot timer draws a frame (or runs the tick that decides whether one
// is due) a period after the previous timer frame began, and at least 1 ms
// after it ended. The timer is armed again only once its frame is drawn: a repeating
// timer whose frames take longer than its period is always due, and the
// toolkit's layout and drawing, which wait for the event loop to be idle,
// would never run. A canvas that shows nothing new stays asleep: its owner
// asks for a paint (wxWindow::Refresh) when something it draws has changed.
// The handlers leave the canvas when it goes, so it may be deleted at any
// point of the canvas's destruction.
//
// After a size change the canvas draws twice: the software rasteriser takes a
// window's new size at a swap, so the first frame after it may still land in
// the buffer of the old size.
//
// Pixel space is the panels' 2D: x to the right and y downwards from the top
// left of the client area, one unit a pixel, shifted by the canvas's scroll
// offset so that callbacks draw in content coordinates.
//
// The GL calls work on the context current when they are made. User-interface
// thread only.
#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/timer.h>

class CTexturePreviewCanvas;
class wxWindow;

class CCanvasFrames : public wxEvtHandler {
public:
    typedef std::function<void()> DrawFunction;

    // Binds canvas's paint, erase and size events: draw runs for every paint.
    // The timer stays stopped until SetRunning(true).
    CCanvasFrames(wxWindow* canvas, DrawFunction draw, int timerId = wxID_ANY);
    ~CCanvasFrames() override; // stops the timer

    // The timer runs tick instead of draw: it decides whether a frame is due.
    void SetTick(DrawFunction tick) { m_tick = std::move(tick); }
    // The period of the next timer frames, ms (at least 1).
    void SetPeriod(int period);
    int GetPeriod() const { return m_period; }
    // Stops the timer, or starts it again at once; paints draw either way.
    void SetRunning(bool running);
    bool IsRunning() const { return m_running; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxWindow* m_canvas;   // not owned; outlives this
    int m_period = 1;     // ms from the start of one timer frame to the next
    bool m_running = false;
    bool m_resized = false; // a size change waits for its second frame
    DrawFunction m_draw;
    DrawFunction m_tick;  // may be empty: the timer draws
    wxTimer m_timer;      // one-shot, owned by this handler
};

// Viewport over the whole client area of width x height pixels.
void CanvasFrame_SetViewport(int width, int height);
// Pixel space over width x height pixels with content point (scrollX,
// scrollY) at the top left; depth from -1 to 10000.
void CanvasFrame_PixelSpace(int width, int height, int scrollX, int scrollY);
// A panel's frame start: the canvas's own window as target (not the
// renderer's offscreen framebuffer), colour and depth cleared to the colour,
// pixel space at the canvas's size and scroll offset, depth test off. The
// canvas's viewport is its own (CTexturePreviewCanvas::Render sets it).
void CanvasFrame_BeginPanel(const CTexturePreviewCanvas* canvas, float r, float g, float b, float a);
