/*
 * Implements the frame driver and three GL helpers that set up the viewport and the panels' pixel
 * space. Paints and timer ticks both end in the draw callback. m_resized links OnSize to the
 * OnPaint that follows it. OnTimer re-arms the one-shot timer itself only when the draw left it
 * stopped while running.
 */
#include "canvasframe.h"

#include <wx/dcclient.h>
#include <wx/window.h>

#include "core/clock.h"
#include "gl/statemanager.h"
#include "texturepreviewcanvas.h"

CCanvasFrames::CCanvasFrames(wxWindow* canvas, DrawFunction draw, int timerId)
    : m_canvas(canvas), m_draw(std::move(draw)), m_timer(this, timerId)
{
    // Bound to this handler, not to the canvas: wx drops the bindings when
    // this handler is destroyed, so no event reaches a half-destroyed canvas.
    m_canvas->Bind(wxEVT_PAINT, &CCanvasFrames::OnPaint, this);
    m_canvas->Bind(wxEVT_ERASE_BACKGROUND, &CCanvasFrames::OnEraseBackground, this);
    m_canvas->Bind(wxEVT_SIZE, &CCanvasFrames::OnSize, this);
    Bind(wxEVT_TIMER, &CCanvasFrames::OnTimer, this, m_timer.GetId());
}

CCanvasFrames::~CCanvasFrames()
{
    m_timer.Stop();
}

void CCanvasFrames::OnPaint(wxPaintEvent&)
{
    // wx requires a wxPaintDC in every paint handler, even one that draws through GL; without it
    // the window can stay invalid and keep receiving paints.
    wxPaintDC dc(m_canvas);
    m_draw();
    if (m_resized) {
        m_resized = false;
        // Refresh(false) queues the second frame without an erase. m_resized is cleared first, so
        // that second frame does not queue a third.
        m_canvas->Refresh(false);
    }
}

void CCanvasFrames::OnSize(wxSizeEvent& event)
{
    event.Skip(); // the canvas's own size handling
    m_resized = true;
    m_canvas->Refresh(false);
}

void CCanvasFrames::OnEraseBackground(wxEraseEvent&)
{
}

void CCanvasFrames::SetPeriod(int period)
{
    m_period = period > 1 ? period : 1;
}

void CCanvasFrames::SetRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (running)
        m_timer.StartOnce(1);
    else
        m_timer.Stop();
}

void CCanvasFrames::OnTimer(wxTimerEvent&)
{
    const long long start = Clock_RealTime();
    if (m_tick)
        m_tick();
    else
        m_draw();
    // The draw may have stopped the timer, or stopped and started it again.
    if (!m_running || m_timer.IsRunning())
        return;
    const long long spent = Clock_RealTime() - start;
    // With a period of 16, a frame that took 5 ms waits 11 ms, one that took 14 ms waits 2, and
    // one that took 15 ms or more waits 1.
    m_timer.StartOnce(static_cast<int>(spent < m_period - 1 ? m_period - spent : 1));
}

void CanvasFrame_SetViewport(int width, int height)
{
    GL().Viewport(0, 0, width, height);
}

void CanvasFrame_PixelSpace(int width, int height, int scrollX, int scrollY)
{
    const GLFunctions& gl = GL();
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // Bottom and top are passed swapped, so y grows downwards from the top edge.
    gl.Ortho(0.0, width, height, 0.0, -1.0, 10000.0);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Translatef(static_cast<float>(-scrollX), static_cast<float>(-scrollY), 0.0f);
}

void CanvasFrame_BeginPanel(const CTexturePreviewCanvas* canvas, float r, float g, float b, float a)
{
    StateManager& states = States();
    // Consulting the state manager's record skips the bind when the window is already the target.
    if (states.Current().framebuffer != 0)
        states.BindFramebuffer(0);
    const GLFunctions& gl = GL();
    gl.ClearColor(r, g, b, a);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CanvasFrame_PixelSpace(canvas->GetWidth(), canvas->GetHeight(), canvas->GetScrollX(), canvas->GetScrollY());
    states.SetDepthTest(false);
}
