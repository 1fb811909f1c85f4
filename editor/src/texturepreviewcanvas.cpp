#include "texturepreviewcanvas.h"

#include <algorithm>
#include <vector>

#include "canvasframe.h"
#include "canvasstates.h"
#include "core/clock.h"
#include "core/console.h"
#include "effectpreview.h"
#include "renderer/renderer.h"
#include "gl/statemanager.h"

namespace {

// Every canvas alive, for RedrawAll and RedrawAnimated.
std::vector<CTexturePreviewCanvas*> s_canvases;

} // namespace

wxGLAttributes CTexturePreviewCanvas::DefaultAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 8).DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

// Only a vertical scroll bar: no panel of the editor has content wider than itself.
CTexturePreviewCanvas::CTexturePreviewCanvas(wxWindow* parent, CEffectPreview* shared, const wxSize& size,
                                             const wxGLAttributes& attributes)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, size, wxVSCROLL, "Texture Preview Canvas")
{
    GetClientSize(&m_width, &m_height);
    SetMinSize(wxSize(CANVAS_MIN_SIZE, CANVAS_MIN_SIZE));

    m_context = new wxGLContext(this, shared ? shared->GetContext() : nullptr);
    if (!m_context->IsOK()) {
        Console().PrintError("Unable to create a shared OpenGL context for a canvas.\n");
        delete m_context;
        m_context = nullptr;
    }

    Bind(wxEVT_SIZE, &CTexturePreviewCanvas::OnSize, this);
    Bind(wxEVT_SCROLLWIN_TOP, &CTexturePreviewCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CTexturePreviewCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CTexturePreviewCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CTexturePreviewCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CTexturePreviewCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CTexturePreviewCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CTexturePreviewCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CTexturePreviewCanvas::OnScroll, this);
    // Every mouse event: buttons, double clicks, motion, wheel, enter and leave.
    Bind(wxEVT_LEFT_DOWN, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_MIDDLE_UP, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_MIDDLE_DCLICK, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_MOTION, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &CTexturePreviewCanvas::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &CTexturePreviewCanvas::OnMouse, this);

    m_frames = new CCanvasFrames(this, [this] { Render(); });
    s_canvases.push_back(this);
}

CTexturePreviewCanvas::~CTexturePreviewCanvas()
{
    s_canvases.erase(std::remove(s_canvases.begin(), s_canvases.end(), this), s_canvases.end());
    delete m_frames;
    m_frames = nullptr;
    CanvasStates_Unregister(this);
    delete m_context;
}

void CTexturePreviewCanvas::FirstFrame()
{
    m_initialised = true;
    const uint32_t record = States().CreateContext();
    // All records taken: the manager has reported it, and the canvas stays blank.
    if (record >= STATEMANAGER_MAX_CONTEXT_COUNT)
        return;
    m_stateContext = static_cast<int>(record);
    States().SetContext(record);
    States().ResetState();
    States().ResetBindings();
    CanvasStates_Register(this, m_context, record);
}

bool CTexturePreviewCanvas::Render(bool swap)
{
    // The renderer, shaders and fonts exist only after the preview's first frame.
    if (!Renderer::GetInstance().GetInitialized() || !m_context || !IsShownOnScreen())
        return false;
    if (!SetCurrent(*m_context))
        return false;
    if (!m_initialised)
        FirstFrame();
    if (m_stateContext < 0)
        return false;
    CanvasStates_ResetIfPending(this);
    States().SetContext(static_cast<uint32_t>(m_stateContext));
    GetClientSize(&m_width, &m_height);
    CanvasFrame_SetViewport(m_width, m_height);

    if (m_renderCallback)
        m_renderCallback(this);
    m_drawnAt = Clock_Now();
    ++m_framesDrawn;

    if (swap)
        SwapBuffers();
    return true;
}

void CTexturePreviewCanvas::RedrawAll()
{
    for (CTexturePreviewCanvas* canvas : s_canvases)
        canvas->Refresh(false);
}

void CTexturePreviewCanvas::RedrawAnimated()
{
    const long long now = Clock_Now();
    for (CTexturePreviewCanvas* canvas : s_canvases)
        if (canvas->m_animated && canvas->m_drawnAt != now && canvas->IsShownOnScreen())
            canvas->Refresh(false);
}

void CTexturePreviewCanvas::SetVirtualSize(int width, int height)
{
    m_virtualWidth = width;
    m_virtualHeight = height;
    UpdateScrollBars();
}

void CTexturePreviewCanvas::SetScrollPageSize(int x, int y)
{
    m_pageX = x;
    m_pageY = y;
}

void CTexturePreviewCanvas::UpdateScrollBars()
{
    auto update = [this](int orient, int content, int client, int& offset) {
        if (content < 0 || content <= client) {
            offset = 0;
            if (CanScroll(orient))
                SetScrollbar(orient, 0, 0, 0);
            return;
        }
        offset = std::max(0, std::min(offset, content - client));
        if (CanScroll(orient))
            SetScrollbar(orient, offset, client, content);
    };
    update(wxVERTICAL, m_virtualHeight, m_height, m_scrollY);
    update(wxHORIZONTAL, m_virtualWidth, m_width, m_scrollX);
}

void CTexturePreviewCanvas::OnSize(wxSizeEvent& event)
{
    event.Skip();
    GetClientSize(&m_width, &m_height);
    // The viewport waits for the next frame. Set here, it would reach the
    // driver before the window has its new size: the software rasteriser
    // sizes its back buffer when the viewport changes, and would keep the old
    // size (the frame then sets the same viewport, which changes nothing).
    // Making this context current here would also leave it current under
    // code that expects the preview's.
    UpdateScrollBars();
}

void CTexturePreviewCanvas::OnScroll(wxScrollWinEvent& event)
{
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    int& offset = vertical ? m_scrollY : m_scrollX;
    const int page = vertical ? m_pageY : m_pageX;
    const int content = vertical ? m_virtualHeight : m_virtualWidth;
    const int client = vertical ? m_height : m_width;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP)
        offset -= 1;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        offset += 1;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        offset -= page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        offset += page;
    else if (type == wxEVT_SCROLLWIN_TOP)
        offset = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        offset = content - client;
    else
        offset = event.GetPosition(); // thumb track and thumb release
    event.Skip();
    UpdateScrollBars(); // clamps the offset to the content
    Refresh(false);
}

void CTexturePreviewCanvas::OnMouse(wxMouseEvent& event)
{
    if (m_mouseCallback)
        m_mouseCallback(this, event);
    // Focus on a click and the wheel's scrolling stay the toolkit's.
    event.Skip();
}
