// FrameBuffer: a thin wrapper around one GL_EXT_framebuffer_object name.
//
// Binding goes through the state manager, and every operation that binds does
// nothing to GL without the framebuffer-object capability. The framebuffer
// does not own what is attached to it. IsComplete reports why a framebuffer is
// incomplete only when asked to; incompleteness is never fatal.
#pragma once

#include "gl/glfunctions.h"

class RenderBuffer;

class FrameBuffer {
public:
    // Asks GL for a name; a framebuffer that has one reports an assertion first
    // and then forgets the old name without deleting it. Without the capability it gets no name.
    void Generate();
    void Bind();
    // Binds, then attaches level 0 of a 2D texture (its GL name) at attachment.
    void AttachTexture(GLenum attachment, GLuint texture);
    // Binds, then attaches the renderbuffer at attachment.
    void AttachRenderBuffer(GLenum attachment, const RenderBuffer& renderBuffer);
    // Binds and asks GL. Incomplete: false, and with report the reason is
    // logged as an error (an unknown status reports an assertion instead).
    bool IsComplete(bool report);
    // Deletes the GL object when there is one; harmless when repeated.
    void Delete();
    GLuint GetId() const { return m_id; }

    // The logged text of an incomplete status, or null for a status without one.
    static const char* CompletenessMessage(GLenum status);

private:
    GLuint m_id = 0; // GL name, 0 for none
};
