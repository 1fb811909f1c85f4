#include "gl/glextensions.h"

#include <GL/glew.h>
#include <GL/glxew.h>

#include <cstring>

bool GLExtensions_Load(const char** error)
{
    const GLenum result = glewInit();
    if (result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY)
        return true;
    if (error)
        *error = reinterpret_cast<const char*>(glewGetErrorString(result));
    return false;
}

const char* GLExtensions_Version()
{
    return reinterpret_cast<const char*>(glewGetString(GLEW_VERSION));
}

bool GLExtensions_Has(const char* name)
{
    // GLEW's GLX flags are only filled when it found a GLX display; asking
    // glxewIsSupported without one would query a display that is not there.
    if (std::strncmp(name, "GLX_", 4) == 0)
        return std::strcmp(name, "GLX_ARB_multisample") == 0 && GLXEW_ARB_multisample;
    return glewIsSupported(name);
}
