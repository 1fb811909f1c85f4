/*
 * Sets up the state manager and a plain 2D view for a GL test; both call GL, so a context must be
 * current.
 */
#include "support/glstate.h"

#include "gl/statemanager.h"

void TestResetRenderState(bool vertexBufferObjects)
{
    States().Reset();
    StateCapabilities& caps = States().Caps();
    caps.multitexture = GLEW_ARB_multitexture;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &caps.maxTextureUnits);
    caps.cubeMap = GLEW_ARB_texture_cube_map;
    caps.vertexBufferObject = vertexBufferObjects && GLEW_ARB_vertex_buffer_object;
    States().SetContext(States().CreateContext());
    States().ResetState();
    States().ResetBindings();
}

void TestCentredView(int size)
{
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Integer halves: size 64 gives -32 to 32 on x and y.
    glOrtho(-size / 2, size / 2, -size / 2, size / 2, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
