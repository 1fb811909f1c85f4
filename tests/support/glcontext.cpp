/*
 * Makes offscreen GL contexts over one EGL display, which the first Create opens together with its
 * config and then keeps for the whole process. Each CGLTestContext owns one context and its own
 * pbuffer, and Create must succeed before MakeCurrent. MakeCurrent binds both to the calling
 * thread and loads GLEW's entry points once per process. Destroy, also run by the destructor,
 * unbinds the context if it is current and frees both handles. Every failure leaves a message in
 * m_error.
 */
#include "support/glcontext.h"

#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace {

// Set only after every step of OpenDisplay has succeeded, so a failed attempt is retried in full
// on the next Create.
EGLDisplay s_display = EGL_NO_DISPLAY;
// The first config matching the attributes; every pbuffer and context of the process is made with
// it.
EGLConfig s_config = nullptr;
bool s_glewLoaded = false;

std::string EglError(const char* what)
{
    char text[128];
    // eglGetError reports the calling thread's last EGL error, so this must run right after the
    // failing call; the code is printed as at least four hex digits.
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", what, eglGetError());
    return text;
}

bool OpenDisplay(std::string& error)
{
    if (s_display != EGL_NO_DISPLAY)
        return true;
    // An extension entry point, so it is looked up at run time; without it no surfaceless display
    // can be opened.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "eglGetPlatformDisplayEXT is missing";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = EglError("eglInitialize");
        return false;
    }
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE,
    };
    EGLint count = 0;
    // count < 1 catches the case where the call succeeds but no config matches the attributes.
    if (!eglChooseConfig(display, attributes, &s_config, 1, &count) || count < 1) {
        error = EglError("eglChooseConfig");
        return false;
    }
    // Selects desktop OpenGL, not OpenGL ES, as the API for the eglCreateContext calls that
    // follow.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglError("eglBindAPI");
        return false;
    }
    s_display = display;
    return true;
}

} // namespace

CGLTestContext::~CGLTestContext()
{
    Destroy();
}

bool CGLTestContext::Create(int width, int height, const CGLTestContext* share)
{
    if (!OpenDisplay(m_error))
        return false;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_surface = eglCreatePbufferSurface(s_display, s_config, surfaceAttributes);
    if (m_surface == EGL_NO_SURFACE) {
        m_error = EglError("eglCreatePbufferSurface");
        return false;
    }
    // A compatibility context: the engine draws with the fixed-function pipeline.
    m_context = eglCreateContext(s_display, s_config, share ? share->m_context : EGL_NO_CONTEXT, nullptr);
    // m_surface stays set when this fails; Destroy frees it later.
    if (m_context == EGL_NO_CONTEXT) {
        m_error = EglError("eglCreateContext");
        return false;
    }
    return true;
}

bool CGLTestContext::MakeCurrent()
{
    if (!eglMakeCurrent(s_display, m_surface, m_surface, m_context)) {
        m_error = EglError("eglMakeCurrent");
        return false;
    }
    // The flag is shared by all contexts, so later contexts reuse the entry points loaded for the
    // first one.
    if (!s_glewLoaded) {
        // glewInit loads every GL entry point first and then looks for a GLX
        // display, which a surfaceless context has not: that answer (4) is success.
        GLenum result = glewInit();
        if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
            m_error = "glewInit failed: " + std::string(reinterpret_cast<const char*>(glewGetErrorString(result)));
            return false;
        }
        // Set only on success, so a failed glewInit is tried again on the next MakeCurrent.
        s_glewLoaded = true;
    }
    return true;
}

void CGLTestContext::Destroy()
{
    // Without a display, Create never got past OpenDisplay, so there are no handles to free.
    if (s_display == EGL_NO_DISPLAY)
        return;
    if (m_context || m_surface) {
        // Unbinds the context first, so it is not left current on this thread once destroyed.
        if (eglGetCurrentContext() == m_context)
            ReleaseCurrent();
        if (m_context)
            eglDestroyContext(s_display, m_context);
        if (m_surface)
            eglDestroySurface(s_display, m_surface);
    }
    // Cleared so that a second Destroy, such as the destructor's after an explicit call, does
    // nothing.
    m_context = nullptr;
    m_surface = nullptr;
}

void CGLTestContext::ReleaseCurrent()
{
    // Unbinds whichever context is current on this thread, not only this object's.
    if (s_display != EGL_NO_DISPLAY)
        eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
