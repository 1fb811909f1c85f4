// CTexturePreviewCanvas: the small OpenGL canvas of the editor's panels (the
// systems list, the spline graph, the shader thumbnails).
//
// Each canvas has a GL context of its own, created with the preview's context
// as share context, so the engine's textures, shaders and fonts draw in it;
// and a render-state record of its own (canvasstates.h), made on its first
// frame. It draws nothing itself: on every paint it makes its context
// current, selects its record, sets the viewport over the client area and
// calls its owner's render callback; every mouse event goes to the owner's
// mouse callback. Nothing renders before the preview's first frame has
// started the renderer, nor while the canvas is not on screen.
//
// A canvas draws only when something it shows may have changed: a paint
// from the window system, a size change, a scroll, its owner's Refresh
// after an edit, RedrawAll once the renderer has started or reloaded its
// resources. A canvas marked animated (its pictures are shaders, which move
// with the engine's clock) also draws when RedrawAnimated finds the clock
// moved since its last frame; the preview calls that after each of its
// frames, so a paused or minimised editor leaves every canvas asleep.
//
// The canvas never changes the engine's capability switches
// (r_ext_shaderObjects and the others): the preview's first frame sets them
// once, and the Enable GLSL menu item stays the only other writer.
//
// Scrolling: content coordinates are canvas pixels; a callback translates by
// (-GetScrollX(), -GetScrollY()). SetVirtualSize gives the content size (-1:
// no scrolling in that direction); the scroll bar then covers the content,
// and the offset stays within 0 .. virtual - client size.
//
// User-interface thread only.
#pragma once

#include <functional>

#include <wx/glcanvas.h>

class CCanvasFrames;
class CEffectPreview;

#define CANVAS_MIN_SIZE 10 // pixels, both directions

class CTexturePreviewCanvas : public wxGLCanvas {
public:
    typedef std::function<void(CTexturePreviewCanvas* canvas)> RenderCallback;
    typedef std::function<void(CTexturePreviewCanvas* canvas, wxMouseEvent& event)> MouseCallback;

    // shared: the canvas whose context this one's shares (the preview; null
    // gives a context that shares nothing, for which nothing loaded exists).
    CTexturePreviewCanvas(wxWindow* parent, CEffectPreview* shared, const wxSize& size = wxDefaultSize,
                          const wxGLAttributes& attributes = DefaultAttributes());
    ~CTexturePreviewCanvas() override;

    // RGBA 8/8/8/8, double buffering, depth 24, stencil 8.
    static wxGLAttributes DefaultAttributes();

    // owner->method(canvas) on every frame; a null owner removes the callback.
    template <class T>
    void SetRenderCallback(T* owner, void (T::*method)(CTexturePreviewCanvas*))
    {
        if (owner)
            m_renderCallback = [owner, method](CTexturePreviewCanvas* canvas) { (owner->*method)(canvas); };
        else
            m_renderCallback = nullptr;
    }
    // owner->method(canvas, event) for every mouse event; a null owner removes it.
    template <class T>
    void SetMouseCallback(T* owner, void (T::*method)(CTexturePreviewCanvas*, wxMouseEvent&))
    {
        if (owner)
            m_mouseCallback = [owner, method](CTexturePreviewCanvas* canvas, wxMouseEvent& event) {
                (owner->*method)(canvas, event);
            };
        else
            m_mouseCallback = nullptr;
    }

    // Content size in pixels, -1 for no scrolling in that direction; updates the scroll bars.
    void SetVirtualSize(int width, int height);
    // The steps of page up and page down, pixels.
    void SetScrollPageSize(int x, int y);

    // One frame when the renderer runs and the canvas is on screen; false
    // when nothing was drawn. Tests read the back buffer before it is
    // swapped (swap false).
    bool Render(bool swap = true);

    // What the canvas shows moves with the engine's clock.
    void SetAnimated(bool animated) { m_animated = animated; }
    bool IsAnimated() const { return m_animated; }
    // Asks every canvas for a paint: the renderer started, or the resources
    // they draw were loaded again.
    static void RedrawAll();
    // Asks every animated canvas whose last frame showed another clock
    // reading than now for a paint.
    static void RedrawAnimated();

    wxGLContext* GetContext() const { return m_context; }
    bool IsInitialised() const { return m_initialised; }
    int GetStateContext() const { return m_stateContext; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetVirtualWidth() const { return m_virtualWidth; }
    int GetVirtualHeight() const { return m_virtualHeight; }
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }
    int GetPageX() const { return m_pageX; }
    int GetPageY() const { return m_pageY; }
    // Frames drawn so far (tests see when the canvas draws).
    long long GetFramesDrawn() const { return m_framesDrawn; }

private:
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouse(wxMouseEvent& event);
    void FirstFrame();
    void UpdateScrollBars();

    CCanvasFrames* m_frames;          // owned; the paints
    bool m_animated = false;          // draws again when the clock moved
    long long m_drawnAt = -1;         // the clock's reading at the last frame; -1 before it
    long long m_framesDrawn = 0;
    bool m_initialised = false;       // the first frame has made the state record
    int m_stateContext = -1;          // state manager record; -1 before the first frame or when none was left
    int m_width = 0;                  // client size, pixels
    int m_height = 0;
    int m_virtualWidth = -1;          // content size, pixels; -1: no scrolling that way
    int m_virtualHeight = -1;
    int m_scrollX = 0;                // scroll offset, pixels, 0 .. virtual - client size
    int m_scrollY = 0;
    int m_pageX = 1;                  // page-up/page-down step, pixels
    int m_pageY = 1;
    RenderCallback m_renderCallback;  // may be empty
    MouseCallback m_mouseCallback;    // may be empty
    wxGLContext* m_context = nullptr; // owned; shares the preview's objects
};
