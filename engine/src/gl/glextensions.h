// The renderer's questions to GLEW: loading the GL entry points and asking
// whether an extension is there.
//
// Kept apart because the window-system header of GLEW drags in X11's macros.
// On a context without an X display (EGL on Mesa's surfaceless platform)
// GLEW loads every GL entry point and then fails to find GLX: that is success
// for the engine, which needs no GLX extension; the window-system extensions
// then all read as missing.
#pragma once

// The window-system extension that multisampling needs besides GL_ARB_multisample.
#define GLEXTENSIONS_WINDOW_MULTISAMPLE "GLX_ARB_multisample"

// Loads the entry points of the current context. Returns true on success;
// otherwise error receives GLEW's text.
bool GLExtensions_Load(const char** error);
// GLEW's version text.
const char* GLExtensions_Version();
// Whether the current context offers the named GL or GLX extension.
bool GLExtensions_Has(const char* name);
