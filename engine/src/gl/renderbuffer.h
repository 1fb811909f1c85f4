// RenderBuffer: a thin wrapper around one GL_EXT_framebuffer_object
// renderbuffer name (the renderer's depth attachment, for one).
//
// Binding goes through the state manager and does nothing to GL without the
// framebuffer-object capability.
#pragma once

#include "gl/glfunctions.h"

class RenderBuffer {
public:
    // Asks GL for a name; a renderbuffer that has one reports an assertion
    // first and then forgets the old name without deleting it. Without the capability it gets no name.
    void Generate();
    void Bind();
    // Binds, then allocates width x height pixels of internalFormat.
    void Storage(GLenum internalFormat, GLsizei width, GLsizei height);
    // Deletes the GL object when there is one; harmless when repeated.
    void Delete();
    GLuint GetId() const { return m_id; }

private:
    GLuint m_id = 0; // GL name, 0 for none
};
