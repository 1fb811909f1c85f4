// The one table of OpenGL entry points the renderer modules call.
//
// Every GL call of the state manager, the vertex buffers, the framebuffer
// wrappers, the frustum, the bounding boxes and the frame-rate panel goes
// through GL(), never straight to the driver. The default table forwards to
// the driver through GLEW, so it is usable as soon as a context is current and
// GLEW has loaded its pointers (glewInit or glewContextInit). Tests install a
// recording table instead, which lets them check the exact call sequence of a
// setter without a display.
//
// Extension entry points are the ARB/EXT forms the engine was written against;
// on a modern driver they are the same functions as the core ones.
// Main thread only; the table is process-wide, not per context.
#pragma once

#include <GL/glew.h>

struct GLFunctions {
    // Capabilities and fixed-function state.
    void (*Enable)(GLenum cap);
    void (*Disable)(GLenum cap);
    void (*EnableClientState)(GLenum array);
    void (*DisableClientState)(GLenum array);
    void (*BlendFunc)(GLenum src, GLenum dst);
    void (*DepthFunc)(GLenum func);
    void (*AlphaFunc)(GLenum func, GLclampf ref);
    void (*CullFace)(GLenum mode);
    void (*DepthMask)(GLboolean flag);
    void (*StencilMask)(GLuint mask);
    void (*ColorMask)(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
    void (*StencilFunc)(GLenum func, GLint ref, GLuint mask);
    void (*StencilOp)(GLenum fail, GLenum depthFail, GLenum pass);
    void (*PolygonMode)(GLenum face, GLenum mode);

    // Textures and programs.
    void (*BindTexture)(GLenum target, GLuint texture);
    void (*ActiveTexture)(GLenum unit);       // glActiveTextureARB
    void (*ClientActiveTexture)(GLenum unit); // glClientActiveTextureARB
    void (*UseProgramObject)(GLhandleARB program);

    // Buffer objects (GL_ARB_vertex_buffer_object).
    void (*BindBuffer)(GLenum target, GLuint buffer);
    void (*GenBuffers)(GLsizei count, GLuint* buffers);
    void (*DeleteBuffers)(GLsizei count, const GLuint* buffers);
    void (*BufferData)(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage);
    void (*BufferSubData)(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data);
    void* (*MapBuffer)(GLenum target, GLenum access);
    GLboolean (*UnmapBuffer)(GLenum target);

    // Vertex arrays and drawing.
    void (*VertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*NormalPointer)(GLenum type, GLsizei stride, const void* pointer);
    void (*TexCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*ColorPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*VertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void* pointer);
    void (*DrawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);

    // Framebuffer and renderbuffer objects (GL_EXT_framebuffer_object).
    void (*BindFramebuffer)(GLenum target, GLuint framebuffer);
    void (*GenFramebuffers)(GLsizei count, GLuint* framebuffers);
    void (*DeleteFramebuffers)(GLsizei count, const GLuint* framebuffers);
    void (*FramebufferTexture2D)(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
    void (*FramebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer);
    GLenum (*CheckFramebufferStatus)(GLenum target);
    void (*BindRenderbuffer)(GLenum target, GLuint renderbuffer);
    void (*GenRenderbuffers)(GLsizei count, GLuint* renderbuffers);
    void (*DeleteRenderbuffers)(GLsizei count, const GLuint* renderbuffers);
    void (*RenderbufferStorage)(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height);

    // Matrices and immediate mode (projection, boxes, the frame-rate panel).
    void (*Frustum)(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*Scalef)(GLfloat x, GLfloat y, GLfloat z);
    void (*Translatef)(GLfloat x, GLfloat y, GLfloat z);
    void (*Begin)(GLenum mode);
    void (*End)();
    void (*Vertex2f)(GLfloat x, GLfloat y);
    void (*Vertex3f)(GLfloat x, GLfloat y, GLfloat z);
    void (*Color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
};

// The table in use.
const GLFunctions& GL();
// Installs a table (null restores the driver's); returns the previous one.
// The table must outlive its installation.
const GLFunctions* GL_SetFunctions(const GLFunctions* table);
// The table that forwards to the driver.
const GLFunctions& GL_DriverFunctions();
