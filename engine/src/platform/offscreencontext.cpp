/*
 * Implements COffscreenContext's two backends behind a private Impl that holds every handle.
 * Create resets through Destroy and tries CreateEGL, cleaning up any partial state with Destroy on
 * failure. It then tries CreateGLX the same way and records both reasons if neither succeeds. Each
 * Create* sets backend only after all its handles exist, and MakeCurrent and Swap dispatch on that
 * field, so after a failed Create both return false. Destroy releases whatever handles are set and
 * resets Impl, which also makes the next MakeCurrent load GLEW again.
 */
#include "platform/offscreencontext.h"

#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>

#include <cstdio>

struct COffscreenContext::Impl {
    // This stays BACKEND_NONE until a Create* call has every handle. The other members may be set
    // by a partly failed attempt until Destroy clears them.
    EBackend backend = BACKEND_NONE;
    // EGL
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    EGLContext eglContext = EGL_NO_CONTEXT;
    // GLX
    Display* xDisplay = nullptr;
    GLXPbuffer glxPbuffer = 0;
    GLXContext glxContext = nullptr;
    bool glewLoaded = false;

    bool CreateEGL(int width, int height, std::string& error);
    bool CreateGLX(int width, int height, std::string& error);
};

namespace {

// eglGetError reports the calling thread's last EGL error, so this is called straight after the
// failing call. The message is cut to fit 127 characters.
std::string EglError(const char* what)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", what, eglGetError());
    return text;
}

} // namespace

bool COffscreenContext::Impl::CreateEGL(int width, int height, std::string& error)
{
    // The surfaceless platform is reached through an extension function, so its address is looked
    // up at run time.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "eglGetPlatformDisplayEXT is missing";
        return false;
    }
    eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (eglDisplay == EGL_NO_DISPLAY || !eglInitialize(eglDisplay, &major, &minor)) {
        error = EglError("eglInitialize");
        // Clearing the display stops Destroy from touching a display that never initialized. Later
        // failures leave it set, so Destroy can release the surface and context made on it.
        eglDisplay = EGL_NO_DISPLAY;
        return false;
    }
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only the first matching configuration is taken; count reports how many were written.
    if (!eglChooseConfig(eglDisplay, attributes, &config, 1, &count) || count < 1) {
        error = EglError("eglChooseConfig");
        return false;
    }
    // Binding desktop OpenGL rather than OpenGL ES decides the API of the context created below.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglError("eglBindAPI");
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    eglSurface = eglCreatePbufferSurface(eglDisplay, config, surfaceAttributes);
    if (eglSurface == EGL_NO_SURFACE) {
        error = EglError("eglCreatePbufferSurface");
        return false;
    }
    // The context takes EGL's default attributes and shares with no other context.
    eglContext = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (eglContext == EGL_NO_CONTEXT) {
        error = EglError("eglCreateContext");
        return false;
    }
    backend = BACKEND_EGL;
    return true;
}

bool COffscreenContext::Impl::CreateGLX(int width, int height, std::string& error)
{
    xDisplay = XOpenDisplay(nullptr);
    if (!xDisplay) {
        error = "no X display to fall back to";
        return false;
    }
    // A double-buffered pbuffer first, so that the window's back buffer exists
    // as it does for the EGL pbuffer; any pbuffer of the right depths otherwise.
    for (int doubleBuffer = 1; doubleBuffer >= 0; --doubleBuffer) {
        const int attributes[] = {
            GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
            GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
            GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, doubleBuffer, None,
        };
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(xDisplay, DefaultScreen(xDisplay), attributes, &count);
        if (!configs || count < 1) {
            if (configs)
                XFree(configs);
            continue;
        }
        // The handle is copied out before XFree releases the array that held it.
        GLXFBConfig config = configs[0];
        XFree(configs);
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
        glxPbuffer = glXCreatePbuffer(xDisplay, config, pbufferAttributes);
        // The context is direct and shares with no other. A failure here ends the search without
        // trying the single-buffered pass, and Create's Destroy frees whichever of the two was
        // made.
        glxContext = glXCreateNewContext(xDisplay, config, GLX_RGBA_TYPE, nullptr, True);
        if (glxPbuffer && glxContext) {
            backend = BACKEND_GLX;
            return true;
        }
        error = "glXCreatePbuffer or glXCreateNewContext failed";
        return false;
    }
    error = "no GLX pbuffer configuration with RGBA8, depth 24 and stencil 8";
    return false;
}

COffscreenContext::COffscreenContext() : m_impl(new Impl) {}

COffscreenContext::~COffscreenContext()
{
    Destroy();
}

bool COffscreenContext::Create(int width, int height, EBackend only)
{
    // A repeated Create first releases the previous context.
    Destroy();
    // "not tried" stays in the message for a skipped backend. For example, with only = BACKEND_EGL
    // and EGL failing, m_error reads "EGL: <reason>; X: not tried".
    std::string eglError = "not tried", glxError = "not tried";
    if (only != BACKEND_GLX) {
        if (m_impl->CreateEGL(width, height, eglError))
            return true;
        // Clearing the partial EGL handles before GLX is tried keeps Impl from mixing the two
        // backends.
        Destroy();
    }
    if (only != BACKEND_EGL) {
        if (m_impl->CreateGLX(width, height, glxError))
            return true;
        Destroy();
    }
    m_error = "EGL: " + eglError + "; X: " + glxError;
    return false;
}

bool COffscreenContext::MakeCurrent()
{
    Impl& impl = *m_impl;
    bool current = false;
    // With BACKEND_NONE, current stays false and the call fails.
    if (impl.backend == BACKEND_EGL)
        current = eglMakeCurrent(impl.eglDisplay, impl.eglSurface, impl.eglSurface, impl.eglContext);
    else if (impl.backend == BACKEND_GLX)
        current = glXMakeContextCurrent(impl.xDisplay, impl.glxPbuffer, impl.glxPbuffer, impl.glxContext);
    if (!current) {
        m_error = "the context could not be made current";
        return false;
    }
    if (!impl.glewLoaded) {
        // GLEW loads every GL entry point before it looks for GLX; without an
        // X display that last step fails (answer 4), which is success here.
        const GLenum result = glewInit();
        if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
            m_error = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
            return false;
        }
        impl.glewLoaded = true;
    }
    return true;
}

bool COffscreenContext::Swap()
{
    Impl& impl = *m_impl;
    // eglSwapBuffers returns its own result; the GLX swap has none, so that branch always answers
    // true.
    if (impl.backend == BACKEND_EGL)
        return eglSwapBuffers(impl.eglDisplay, impl.eglSurface);
    if (impl.backend == BACKEND_GLX) {
        glXSwapBuffers(impl.xDisplay, impl.glxPbuffer);
        return true;
    }
    return false;
}

void COffscreenContext::Destroy()
{
    Impl& impl = *m_impl;
    if (impl.eglDisplay != EGL_NO_DISPLAY) {
        // Releasing the current binding first lets the context and surface be destroyed at once
        // rather than when they are next unbound.
        eglMakeCurrent(impl.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (impl.eglContext != EGL_NO_CONTEXT)
            eglDestroyContext(impl.eglDisplay, impl.eglContext);
        if (impl.eglSurface != EGL_NO_SURFACE)
            eglDestroySurface(impl.eglDisplay, impl.eglSurface);
        // Not terminated: the surfaceless display is one per process, and
        // other contexts of this process may still be using it.
    }
    if (impl.xDisplay) {
        glXMakeContextCurrent(impl.xDisplay, None, None, nullptr);
        if (impl.glxContext)
            glXDestroyContext(impl.xDisplay, impl.glxContext);
        if (impl.glxPbuffer)
            glXDestroyPbuffer(impl.xDisplay, impl.glxPbuffer);
        XCloseDisplay(impl.xDisplay);
    }
    // Assigning a fresh Impl resets every handle to its empty value, backend to BACKEND_NONE and
    // glewLoaded to false.
    impl = Impl();
}

COffscreenContext::EBackend COffscreenContext::GetBackend() const
{
    return m_impl->backend;
}
