// Offscreen OpenGL contexts for the gl tests, through EGL on Mesa's
// surfaceless platform: no X display is needed.
//
// Each context has a pbuffer surface of its own (RGBA8, depth 24, stencil 8)
// and may share objects with another context. After the first MakeCurrent
// GLEW's entry points are loaded. Contexts of one test must be destroyed
// before the test ends; the display stays open for the whole process.
#pragma once

#include <string>

typedef void* EGLContext;
typedef void* EGLSurface;

class CGLTestContext {
public:
    CGLTestContext() = default;
    ~CGLTestContext();
    CGLTestContext(const CGLTestContext&) = delete;
    CGLTestContext& operator=(const CGLTestContext&) = delete;

    // Creates the context and its width x height pbuffer; share may be null.
    // Returns false with Error() set when EGL refuses.
    bool Create(int width, int height, const CGLTestContext* share = nullptr);
    // Makes it current on this thread and loads GLEW the first time.
    bool MakeCurrent();
    void Destroy();
    const std::string& Error() const { return m_error; }

    // Releases the current context of this thread.
    static void ReleaseCurrent();

private:
    EGLContext m_context = nullptr;
    EGLSurface m_surface = nullptr;
    std::string m_error;
};
