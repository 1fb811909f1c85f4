#include "canvasframe.h"

#include <wx/dcclient.h>
#include <wx/window.h>

#include "gl/statemanager.h"
#include "texturepreviewcanvas.h"

CCanvasFrames::CCanvasFrames(wxWindow* canvas, int period, DrawFunction draw, int timerId)
    : m_canvas(canvas), m_period(period), m_draw(std::move(draw)), m_timer(this, timerId)
{
    // Bound to this handler, not to the canvas: wx drops the bindings when
    // this handler is destroyed, so no event reaches a half-destroyed canvas.
    m_canvas->Bind(wxEVT_PAINT, &CCanvasFrames::OnPaint, this);
    m_canvas->Bind(wxEVT_ERASE_BACKGROUND, &CCanvasFrames::OnEraseBackground, this);
    Bind(wxEVT_TIMER, &CCanvasFrames::OnTimer, this, m_timer.GetId());
    m_timer.StartOnce(m_period);
}

CCanvasFrames::~CCanvasFrames()
{
    m_timer.Stop();
}

void CCanvasFrames::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(m_canvas);
    m_draw();
}

void CCanvasFrames::OnEraseBackground(wxEraseEvent&)
{
}

void CCanvasFrames::OnTimer(wxTimerEvent&)
{
    m_draw();
    m_timer.StartOnce(m_period);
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
    gl.Ortho(0.0, width, height, 0.0, -1.0, 10000.0);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Translatef(static_cast<float>(-scrollX), static_cast<float>(-scrollY), 0.0f);
}

void CanvasFrame_BeginPanel(const CTexturePreviewCanvas* canvas, float r, float g, float b, float a)
{
    StateManager& states = States();
    if (states.Current().framebuffer != 0)
        states.BindFramebuffer(0);
    const GLFunctions& gl = GL();
    gl.ClearColor(r, g, b, a);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CanvasFrame_PixelSpace(canvas->GetWidth(), canvas->GetHeight(), canvas->GetScrollX(), canvas->GetScrollY());
    states.SetDepthTest(false);
}
