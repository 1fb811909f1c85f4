// COffscreenContext: an OpenGL context with an offscreen drawable, for
// programs that render without a window (the command-line renderer).
//
// Create tries EGL on Mesa's surfaceless platform first, which needs no
// display server at all, and falls back to a GLX pbuffer on the X display
// named by DISPLAY when EGL cannot make a context. Either way the drawable is
// a width x height pbuffer with 8-bit RGBA, a 24-bit depth and an 8-bit
// stencil buffer, and the context is a compatibility context (the engine
// draws with the fixed-function pipeline). MakeCurrent loads GLEW's entry
// points the first time. One thread; the context is destroyed with the object.
#pragma once

#include <memory>
#include <string>

class COffscreenContext {
public:
    enum EBackend { BACKEND_NONE, BACKEND_EGL, BACKEND_GLX };

    COffscreenContext();
    ~COffscreenContext();
    COffscreenContext(const COffscreenContext&) = delete;
    COffscreenContext& operator=(const COffscreenContext&) = delete;

    // Returns false, with Error() telling why each backend refused. With only
    // set to one backend, the other is not tried.
    bool Create(int width, int height, EBackend only = BACKEND_NONE);
    // Makes the context current and loads the GL entry points; false on failure.
    bool MakeCurrent();
    // Presents the drawable (a pbuffer keeps its contents; this only flushes).
    bool Swap();
    void Destroy();

    EBackend GetBackend() const;
    const std::string& Error() const { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_error;
};
