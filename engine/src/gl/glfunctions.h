// The one table of OpenGL entry points the engine and its hosts call.
//
// Every GL call of the engine (state manager, buffers, framebuffer objects,
// textures, shaders, renderer, console view, screenshots, fonts, particle
// systems), of the editor's canvases and of the command-line renderer goes
// through GL(), never straight to the driver; only the platform layer's
// context creation talks to GLX and EGL itself. The default table forwards to
// the driver through GLEW, so it is usable as soon as a context is current and
// GLEW has loaded its pointers (glewInit or glewContextInit). Tests install a
// recording table instead, which lets them check the exact call sequence of a
// setter without a display. The table is only the way to the driver: GL state
// that the state manager records (capabilities, blending, depth, bindings)
// still changes through States(), which calls the table itself.
//
// Tables are filled by position: the driver table and the tests' recorder
// list the entries in this order. A table left short is a missing-initializer
// warning; an entry wired to a neighbour of the same signature is not, which
// is why tests/gl/glfunctions_gl_test checks each against the driver.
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

    // Matrices and immediate mode (projections, 2D drawing, boxes, panels).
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
    void (*MatrixMode)(GLenum mode);
    void (*LoadIdentity)();
    void (*LoadMatrixf)(const GLfloat* m); // column-major 4x4
    void (*MultMatrixf)(const GLfloat* m); // column-major 4x4, applied to vertices first
    void (*Ortho)(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
    void (*Rotatef)(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z);
    void (*Vertex2i)(GLint x, GLint y);
    void (*TexCoord2f)(GLfloat s, GLfloat t);
    void (*Color3f)(GLfloat r, GLfloat g, GLfloat b);
    void (*Color3fv)(const GLfloat* rgb);

    // The frame: viewport, colour buffers, clearing and reading back.
    void (*Viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
    void (*DrawBuffer)(GLenum buffer);
    void (*ReadBuffer)(GLenum buffer);
    void (*ClearColor)(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
    void (*ClearStencil)(GLint value);
    void (*Clear)(GLbitfield mask);
    void (*PixelStorei)(GLenum name, GLint value);
    void (*ReadPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);

    // Fixed-function settings no state manager record covers: they are set
    // once at start-up or restored by whoever changes them.
    void (*ShadeModel)(GLenum mode);
    void (*Hint)(GLenum target, GLenum mode);
    void (*LineWidth)(GLfloat width);  // pixels
    void (*PointSize)(GLfloat size);   // pixels
    void (*LightModelf)(GLenum name, GLfloat value);
    void (*TexGeni)(GLenum coord, GLenum name, GLint value);
    void (*Fogfv)(GLenum name, const GLfloat* values);
    void (*Lightfv)(GLenum light, GLenum name, const GLfloat* values);
    void (*Materialfv)(GLenum face, GLenum name, const GLfloat* values);
    void (*Materialf)(GLenum face, GLenum name, GLfloat value);

    // Texture objects and their images.
    void (*GenTextures)(GLsizei count, GLuint* textures);
    void (*DeleteTextures)(GLsizei count, const GLuint* textures);
    void (*TexImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels);
    void (*TexParameteri)(GLenum target, GLenum name, GLint value);
    void (*TexParameterf)(GLenum target, GLenum name, GLfloat value);

    // Queries.
    void (*GetFloatv)(GLenum name, GLfloat* values);
    void (*GetIntegerv)(GLenum name, GLint* values);
    const GLubyte* (*GetString)(GLenum name); // null on error

    // GLSL program inputs (GL_ARB_shader_objects, GL_ARB_vertex_shader).
    void (*EnableVertexAttribArray)(GLuint index);  // glEnableVertexAttribArrayARB
    void (*DisableVertexAttribArray)(GLuint index); // glDisableVertexAttribArrayARB
    void (*Uniform3fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*UniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values);

    // GLSL program and shader objects (GL_ARB_shader_objects): building,
    // linking, the driver's logs and the active inputs the listings show.
    GLhandleARB (*CreateProgramObject)();
    GLhandleARB (*CreateShaderObject)(GLenum type);
    void (*ShaderSource)(GLhandleARB shader, GLsizei count, const GLcharARB** strings, const GLint* lengths);
    void (*CompileShader)(GLhandleARB shader);
    void (*AttachObject)(GLhandleARB program, GLhandleARB shader);
    void (*LinkProgram)(GLhandleARB program);
    void (*DeleteObject)(GLhandleARB object);
    void (*GetObjectParameteriv)(GLhandleARB object, GLenum name, GLint* value);
    void (*GetInfoLog)(GLhandleARB object, GLsizei room, GLsizei* length, GLcharARB* log);
    void (*BindAttribLocation)(GLhandleARB program, GLuint index, const GLcharARB* name);
    GLint (*GetAttribLocation)(GLhandleARB program, const GLcharARB* name); // -1 when not active
    void (*GetActiveAttrib)(GLhandleARB program, GLuint index, GLsizei room, GLsizei* length, GLint* size,
                            GLenum* type, GLcharARB* name);
    void (*GetActiveUniform)(GLhandleARB program, GLuint index, GLsizei room, GLsizei* length, GLint* size,
                             GLenum* type, GLcharARB* name);
    GLint (*GetUniformLocation)(GLhandleARB program, const GLcharARB* name); // -1 when not active

    // GLSL uniform values of the current program (the stage's sends), and
    // reading them back.
    void (*Uniform1f)(GLint location, GLfloat value);
    void (*Uniform1fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*Uniform2fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*Uniform4fv)(GLint location, GLsizei count, const GLfloat* values);
    void (*Uniform1iv)(GLint location, GLsizei count, const GLint* values);
    void (*Uniform2iv)(GLint location, GLsizei count, const GLint* values);
    void (*Uniform3iv)(GLint location, GLsizei count, const GLint* values);
    void (*Uniform4iv)(GLint location, GLsizei count, const GLint* values);
    void (*GetUniformfv)(GLhandleARB program, GLint location, GLfloat* values);
    void (*GetUniformiv)(GLhandleARB program, GLint location, GLint* values);
    // Buffer textures (GL_ARB_texture_buffer_object): a buffer object read by
    // a program as a texture (the particle sprites' records).
    void (*TexBuffer)(GLenum target, GLenum internalFormat, GLuint buffer);
};

// The table in use.
const GLFunctions& GL();
// Installs a table (null restores the driver's); returns the previous one.
// The table must outlive its installation.
const GLFunctions* GL_SetFunctions(const GLFunctions* table);
// The table that forwards to the driver.
const GLFunctions& GL_DriverFunctions();
