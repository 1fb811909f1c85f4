/*
 * Builds the default driver table and keeps the pointer that GL() returns. Plain GL 1.1 functions
 * go into the table by address. ARB and EXT entry points go through one-line Driver_ forwarders.
 * s_driver is a constant aggregate filled by position, and s_current starts at it, so GL() works
 * with no setup. GL_SetFunctions swaps s_current for another table and hands back the old one,
 * while GL_DriverFunctions reaches s_driver even when another table is installed.
 */
#include "gl/glfunctions.h"

namespace {

// GLEW keeps extension entry points in pointers it fills when it loads; these
// forwarders read them at call time, so the driver table never holds a pointer
// taken before GLEW was ready.
void Driver_ActiveTexture(GLenum unit) { glActiveTextureARB(unit); }
// Each forwarder takes its slot's exact parameter types, so it converts to that slot's pointer
// type without a cast; any mismatch fails to compile.
void Driver_ClientActiveTexture(GLenum unit) { glClientActiveTextureARB(unit); }
// Program 0 returns GL to fixed-function processing.
void Driver_UseProgramObject(GLhandleARB program) { glUseProgramObjectARB(program); }
void Driver_BindBuffer(GLenum target, GLuint buffer) { glBindBufferARB(target, buffer); }
// count names are written to buffers, which must have room for count values.
void Driver_GenBuffers(GLsizei count, GLuint* buffers) { glGenBuffersARB(count, buffers); }
void Driver_DeleteBuffers(GLsizei count, const GLuint* buffers) { glDeleteBuffersARB(count, buffers); }
// size is in bytes; null data allocates the store without filling it.
void Driver_BufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)
{
    glBufferDataARB(target, size, data, usage);
}
// offset plus size must lie inside the store that BufferData allocated, or GL reports
// GL_INVALID_VALUE.
void Driver_BufferSubData(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data)
{
    glBufferSubDataARB(target, offset, size, data);
}
// Returns null when the driver cannot map; the pointer is valid only until UnmapBuffer.
void* Driver_MapBuffer(GLenum target, GLenum access) { return glMapBufferARB(target, access); }
// GL_FALSE means the store's contents became undefined while mapped and must be uploaded again.
GLboolean Driver_UnmapBuffer(GLenum target) { return glUnmapBufferARB(target); }
// pointer is a byte offset into the bound array buffer when one is bound, otherwise a client
// address.
void Driver_VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void* pointer)
{
    glVertexAttribPointerARB(index, size, type, normalized, stride, pointer);
}
// Name 0 returns drawing to the window-system framebuffer.
void Driver_BindFramebuffer(GLenum target, GLuint framebuffer) { glBindFramebufferEXT(target, framebuffer); }
void Driver_GenFramebuffers(GLsizei count, GLuint* framebuffers) { glGenFramebuffersEXT(count, framebuffers); }
void Driver_DeleteFramebuffers(GLsizei count, const GLuint* framebuffers)
{
    glDeleteFramebuffersEXT(count, framebuffers);
}
// level selects the mipmap level that is attached; FrameBuffer passes 0.
void Driver_FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    glFramebufferTexture2DEXT(target, attachment, textarget, texture, level);
}
void Driver_FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer)
{
    glFramebufferRenderbufferEXT(target, attachment, rbtarget, renderbuffer);
}
// Returns GL_FRAMEBUFFER_COMPLETE_EXT or a reason code, which FrameBuffer::CompletenessMessage
// maps to text.
GLenum Driver_CheckFramebufferStatus(GLenum target) { return glCheckFramebufferStatusEXT(target); }
void Driver_BindRenderbuffer(GLenum target, GLuint renderbuffer) { glBindRenderbufferEXT(target, renderbuffer); }
void Driver_GenRenderbuffers(GLsizei count, GLuint* renderbuffers) { glGenRenderbuffersEXT(count, renderbuffers); }
void Driver_DeleteRenderbuffers(GLsizei count, const GLuint* renderbuffers)
{
    glDeleteRenderbuffersEXT(count, renderbuffers);
}
// Storage is allocated for the currently bound renderbuffer, which is why RenderBuffer::Storage
// binds first.
void Driver_RenderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height)
{
    glRenderbufferStorageEXT(target, internalFormat, width, height);
}
void Driver_EnableVertexAttribArray(GLuint index) { glEnableVertexAttribArrayARB(index); }
void Driver_DisableVertexAttribArray(GLuint index) { glDisableVertexAttribArrayARB(index); }
// count counts vectors, not floats: count 2 reads 6 floats.
void Driver_Uniform3fv(GLint location, GLsizei count, const GLfloat* values)
{
    glUniform3fvARB(location, count, values);
}
// count 1 reads 16 floats; with transpose GL_FALSE they are taken column-major.
void Driver_UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values)
{
    glUniformMatrix4fvARB(location, count, transpose, values);
}
// Returns 0 when the object cannot be created.
GLhandleARB Driver_CreateProgramObject() { return glCreateProgramObjectARB(); }
GLhandleARB Driver_CreateShaderObject(GLenum type) { return glCreateShaderObjectARB(type); }
// With null lengths each string is read up to its terminator; otherwise only entries with a
// negative length are.
void Driver_ShaderSource(GLhandleARB shader, GLsizei count, const GLcharARB** strings, const GLint* lengths)
{
    glShaderSourceARB(shader, count, strings, lengths);
}
void Driver_CompileShader(GLhandleARB shader) { glCompileShaderARB(shader); }
void Driver_AttachObject(GLhandleARB program, GLhandleARB shader) { glAttachObjectARB(program, shader); }
void Driver_LinkProgram(GLhandleARB program) { glLinkProgramARB(program); }
void Driver_DeleteObject(GLhandleARB object) { glDeleteObjectARB(object); }
// Compile and link status come back in value as GL_TRUE or GL_FALSE.
void Driver_GetObjectParameteriv(GLhandleARB object, GLenum name, GLint* value)
{
    glGetObjectParameterivARB(object, name, value);
}
// room counts the terminator and length excludes it: with room 256 and a 300-character log, 255
// characters plus a terminator are written.
void Driver_GetInfoLog(GLhandleARB object, GLsizei room, GLsizei* length, GLcharARB* log)
{
    glGetInfoLogARB(object, room, length, log);
}
void Driver_BindAttribLocation(GLhandleARB program, GLuint index, const GLcharARB* name)
{
    glBindAttribLocationARB(program, index, name);
}
GLint Driver_GetAttribLocation(GLhandleARB program, const GLcharARB* name)
{
    return glGetAttribLocationARB(program, name);
}
// index runs from 0 to one below the program's active-attribute count; size is the array length, 1
// for a non-array.
void Driver_GetActiveAttrib(GLhandleARB program, GLuint index, GLsizei room, GLsizei* length, GLint* size,
                            GLenum* type, GLcharARB* name)
{
    glGetActiveAttribARB(program, index, room, length, size, type, name);
}
void Driver_GetActiveUniform(GLhandleARB program, GLuint index, GLsizei room, GLsizei* length, GLint* size,
                             GLenum* type, GLcharARB* name)
{
    glGetActiveUniformARB(program, index, room, length, size, type, name);
}
GLint Driver_GetUniformLocation(GLhandleARB program, const GLcharARB* name)
{
    return glGetUniformLocationARB(program, name);
}
// The uniform setters act on the program in use, so UseProgram must come before them.
void Driver_Uniform1f(GLint location, GLfloat value) { glUniform1fARB(location, value); }
void Driver_Uniform1fv(GLint location, GLsizei count, const GLfloat* values) { glUniform1fvARB(location, count, values); }
void Driver_Uniform2fv(GLint location, GLsizei count, const GLfloat* values) { glUniform2fvARB(location, count, values); }
void Driver_Uniform4fv(GLint location, GLsizei count, const GLfloat* values) { glUniform4fvARB(location, count, values); }
void Driver_Uniform1iv(GLint location, GLsizei count, const GLint* values) { glUniform1ivARB(location, count, values); }
void Driver_Uniform2iv(GLint location, GLsizei count, const GLint* values) { glUniform2ivARB(location, count, values); }
void Driver_Uniform3iv(GLint location, GLsizei count, const GLint* values) { glUniform3ivARB(location, count, values); }
void Driver_Uniform4iv(GLint location, GLsizei count, const GLint* values) { glUniform4ivARB(location, count, values); }
// values must hold every component of the uniform, for example 16 floats for a mat4.
void Driver_GetUniformfv(GLhandleARB program, GLint location, GLfloat* values)
{
    glGetUniformfvARB(program, location, values);
}
void Driver_GetUniformiv(GLhandleARB program, GLint location, GLint* values)
{
    glGetUniformivARB(program, location, values);
}
// The texture bound to target reads the buffer's bytes as texels of internalFormat; no pixels are
// copied.
void Driver_TexBuffer(GLenum target, GLenum internalFormat, GLuint buffer)
{
    glTexBufferARB(target, internalFormat, buffer);
}

// Plain GL 1.1 functions are real exports of the GL library, so their addresses are fixed already
// during static initialization, unlike GLEW's extension pointers.
const GLFunctions s_driver = {
    glEnable,
    glDisable,
    glEnableClientState,
    glDisableClientState,
    glBlendFunc,
    glDepthFunc,
    glAlphaFunc,
    glCullFace,
    glDepthMask,
    glStencilMask,
    glColorMask,
    glStencilFunc,
    glStencilOp,
    glPolygonMode,
    glBindTexture,
    Driver_ActiveTexture,
    Driver_ClientActiveTexture,
    Driver_UseProgramObject,
    Driver_BindBuffer,
    Driver_GenBuffers,
    Driver_DeleteBuffers,
    Driver_BufferData,
    Driver_BufferSubData,
    Driver_MapBuffer,
    Driver_UnmapBuffer,
    glVertexPointer,
    glNormalPointer,
    glTexCoordPointer,
    glColorPointer,
    Driver_VertexAttribPointer,
    glDrawElements,
    Driver_BindFramebuffer,
    Driver_GenFramebuffers,
    Driver_DeleteFramebuffers,
    Driver_FramebufferTexture2D,
    Driver_FramebufferRenderbuffer,
    Driver_CheckFramebufferStatus,
    Driver_BindRenderbuffer,
    Driver_GenRenderbuffers,
    Driver_DeleteRenderbuffers,
    Driver_RenderbufferStorage,
    glFrustum,
    glPushMatrix,
    glPopMatrix,
    glScalef,
    glTranslatef,
    glBegin,
    glEnd,
    glVertex2f,
    glVertex3f,
    glColor4f,
    glMatrixMode,
    glLoadIdentity,
    glLoadMatrixf,
    glMultMatrixf,
    glOrtho,
    glRotatef,
    glVertex2i,
    glTexCoord2f,
    glColor3f,
    glColor3fv,
    glViewport,
    glDrawBuffer,
    glReadBuffer,
    glClearColor,
    glClearStencil,
    glClear,
    glPixelStorei,
    glReadPixels,
    glShadeModel,
    glHint,
    glLineWidth,
    glPointSize,
    glLightModelf,
    glTexGeni,
    glFogfv,
    glLightfv,
    glMaterialfv,
    glMaterialf,
    glGenTextures,
    glDeleteTextures,
    glTexImage2D,
    glTexParameteri,
    glTexParameterf,
    glGetFloatv,
    glGetIntegerv,
    glGetString,
    Driver_EnableVertexAttribArray,
    Driver_DisableVertexAttribArray,
    Driver_Uniform3fv,
    Driver_UniformMatrix4fv,
    Driver_CreateProgramObject,
    Driver_CreateShaderObject,
    Driver_ShaderSource,
    Driver_CompileShader,
    Driver_AttachObject,
    Driver_LinkProgram,
    Driver_DeleteObject,
    Driver_GetObjectParameteriv,
    Driver_GetInfoLog,
    Driver_BindAttribLocation,
    Driver_GetAttribLocation,
    Driver_GetActiveAttrib,
    Driver_GetActiveUniform,
    Driver_GetUniformLocation,
    Driver_Uniform1f,
    Driver_Uniform1fv,
    Driver_Uniform2fv,
    Driver_Uniform4fv,
    Driver_Uniform1iv,
    Driver_Uniform2iv,
    Driver_Uniform3iv,
    Driver_Uniform4iv,
    Driver_GetUniformfv,
    Driver_GetUniformiv,
    Driver_TexBuffer,
};

// A mutable pointer to a constant table; it starts at the driver so that calls work before any
// recorder is installed.
const GLFunctions* s_current = &s_driver;

} // namespace

const GLFunctions& GL()
{
    return *s_current;
}

const GLFunctions* GL_SetFunctions(const GLFunctions* table)
{
    const GLFunctions* previous = s_current;
    // Example: a test installs recorder R, receives the driver table back, and restores it with
    // GL_SetFunctions(previous); passing null has the same effect.
    s_current = table ? table : &s_driver;
    return previous;
}

const GLFunctions& GL_DriverFunctions()
{
    // Stays the driver table even while a recorder is installed, so a recorder can forward to it.
    return s_driver;
}
