/*
 * Records GL calls as text instead of running them. Constructing a CGLRecorder installs the
 * s_recording table through GL_SetFunctions and keeps the table it replaced, and its destructor
 * puts that table back. Each Rec_ function formats its arguments into "glName(args)" and hands the
 * line to Log, which passes it to the active recorder and drops it when there is none. Object
 * names come from the recorder's NextName counter, and buffer contents live in per-name byte
 * storage chosen by the last bound buffer, so BufferSubData and MapBuffer act on real bytes.
 * Queries answer with zeros, empty strings, location -1 or the recorder's framebufferStatus.
 */
#include "gl/glrecorder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Null whenever no recorder exists. Log, NewName and every Rec_ function that touches recorder
// state check it first.
CGLRecorder* CGLRecorder::s_active = nullptr;

namespace {

// One value and its printed name, used both for enums and for glClear's buffer bits.
struct EnumText {
    GLenum value;
    const char* name;
};

// Searched from the start by EnumName, and the first entry whose value matches wins. Names are
// printed without their ARB or EXT suffix, so recorded logs read the same whichever form of a
// constant the caller used.
const EnumText s_enums[] = {
    {GL_BLEND, "GL_BLEND"}, {GL_LIGHTING, "GL_LIGHTING"}, {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_ALPHA_TEST, "GL_ALPHA_TEST"}, {GL_CULL_FACE, "GL_CULL_FACE"}, {GL_STENCIL_TEST, "GL_STENCIL_TEST"},
    {GL_FOG, "GL_FOG"}, {GL_TEXTURE_2D, "GL_TEXTURE_2D"}, {GL_TEXTURE_CUBE_MAP, "GL_TEXTURE_CUBE_MAP"},
    {GL_SRC_ALPHA, "GL_SRC_ALPHA"}, {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
    {GL_DST_COLOR, "GL_DST_COLOR"}, {GL_ALWAYS, "GL_ALWAYS"}, {GL_LEQUAL, "GL_LEQUAL"}, {GL_LESS, "GL_LESS"},
    {GL_GREATER, "GL_GREATER"}, {GL_EQUAL, "GL_EQUAL"}, {GL_KEEP, "GL_KEEP"}, {GL_REPLACE, "GL_REPLACE"},
    {GL_INCR, "GL_INCR"}, {GL_BACK, "GL_BACK"}, {GL_FRONT, "GL_FRONT"}, {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
    {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"}, {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"},
    {GL_NORMAL_ARRAY, "GL_NORMAL_ARRAY"}, {GL_COLOR_ARRAY, "GL_COLOR_ARRAY"},
    {GL_ARRAY_BUFFER_ARB, "GL_ARRAY_BUFFER"}, {GL_FRAMEBUFFER_EXT, "GL_FRAMEBUFFER"},
    {GL_RENDERBUFFER_EXT, "GL_RENDERBUFFER"}, {GL_UNSIGNED_INT, "GL_UNSIGNED_INT"}, {GL_FLOAT, "GL_FLOAT"}, {GL_DYNAMIC_DRAW_ARB, "GL_DYNAMIC_DRAW"},
    {GL_STATIC_DRAW_ARB, "GL_STATIC_DRAW"}, {GL_STREAM_DRAW_ARB, "GL_STREAM_DRAW"},
    {GL_WRITE_ONLY_ARB, "GL_WRITE_ONLY"}, {GL_FILL, "GL_FILL"}, {GL_LINE, "GL_LINE"},
    {GL_COLOR_ATTACHMENT0_EXT, "GL_COLOR_ATTACHMENT0"}, {GL_DEPTH_ATTACHMENT_EXT, "GL_DEPTH_ATTACHMENT"},
    {GL_DEPTH_COMPONENT24, "GL_DEPTH_COMPONENT24"},
    {GL_MODELVIEW, "GL_MODELVIEW"}, {GL_PROJECTION, "GL_PROJECTION"}, {GL_TEXTURE, "GL_TEXTURE"},
    {GL_COLOR_ATTACHMENT1_EXT, "GL_COLOR_ATTACHMENT1"}, {GL_SMOOTH, "GL_SMOOTH"},
    {GL_PACK_ALIGNMENT, "GL_PACK_ALIGNMENT"}, {GL_UNPACK_ALIGNMENT, "GL_UNPACK_ALIGNMENT"}, {GL_RGB, "GL_RGB"},
    {GL_RGBA, "GL_RGBA"}, {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"}, {GL_TEXTURE_MIN_FILTER, "GL_TEXTURE_MIN_FILTER"},
    {GL_TEXTURE_MAG_FILTER, "GL_TEXTURE_MAG_FILTER"}, {GL_TEXTURE_WRAP_S, "GL_TEXTURE_WRAP_S"},
    {GL_TEXTURE_WRAP_T, "GL_TEXTURE_WRAP_T"}, {GL_TEXTURE_GEN_S, "GL_TEXTURE_GEN_S"},
    {GL_TEXTURE_GEN_T, "GL_TEXTURE_GEN_T"}, {GL_FOG_COLOR, "GL_FOG_COLOR"},
    {GL_CURRENT_COLOR, "GL_CURRENT_COLOR"}, {GL_PROJECTION_MATRIX, "GL_PROJECTION_MATRIX"},
    {GL_MULTISAMPLE_ARB, "GL_MULTISAMPLE"}, {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"},
};

// Joins the parts with ", ", giving "a, b" for {"a", "b"} and "" for an empty list. The separator
// depends on the text built so far, so an empty first part drops the separator before the next
// part: {"", "x"} gives "x".
std::string Args(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Short form used throughout the Rec_ functions to print an enum through the recorder's table.
std::string E(GLenum value)
{
    return CGLRecorder::EnumName(value);
}

// Primitive modes share their small values with GL_ZERO and GL_ONE.
std::string Primitive(GLenum mode)
{
    static const char* const s_names[] = {"GL_POINTS", "GL_LINES", "GL_LINE_LOOP", "GL_LINE_STRIP", "GL_TRIANGLES",
                                          "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS"};
    return mode < 8 ? s_names[mode] : CGLRecorder::EnumName(mode);
}

// long long holds every GLint, GLuint and GLsizei value without sign change, and GLboolean
// arguments print as 0 or 1.
std::string N(long long value)
{
    return std::to_string(value);
}

// %g prints at most six significant digits in the shortest form, so 0.5 gives "0.5", 3 gives "3"
// and 1e-7 gives "1e-07".
std::string F(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// The 16 values of a column-major matrix.
std::string Matrix(const GLfloat* m)
{
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += (i ? ", " : "") + F(m[i]);
    return text;
}

// Pointers are logged as their integer value, so a null pointer prints "0" and a byte offset into
// a bound buffer, such as 12, prints "12".
std::string P(const void* pointer)
{
    return CGLRecorder::PointerText(pointer);
}

// Buffer bits of glClear by name, the rest in hexadecimal.
std::string ClearMask(GLbitfield mask)
{
    static const EnumText s_bits[] = {{GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
                                      {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
                                      {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"}};
    std::string text;
    for (const EnumText& bit : s_bits)
        if (mask & bit.value) {
            text += (text.empty() ? "" : " | ") + std::string(bit.name);
            mask &= ~bit.value;
        }
    if (mask != 0 || text.empty()) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "0x%04X", mask);
        text += (text.empty() ? "" : " | ") + std::string(hex);
    }
    return text;
}

// Values a Get* query writes: whole matrices for the matrix names, four for
// colours and rectangles, one for the rest.
int QueryCount(GLenum name)
{
    switch (name) {
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
        return 16;
    case GL_CURRENT_COLOR:
    case GL_COLOR_CLEAR_VALUE:
    case GL_VIEWPORT:
        return 4;
    default:
        return 1;
    }
}

// Calls that arrive while no recorder is active are dropped, not buffered.
void Log(const char* name, const std::string& args)
{
    if (CGLRecorder* recorder = CGLRecorder::Active())
        recorder->Log(std::string(name) + "(" + args + ")");
}

// Without an active recorder every generated name is 0.
GLuint NewName()
{
    CGLRecorder* recorder = CGLRecorder::Active();
    return recorder ? recorder->NextName() : 0;
}

void Rec_Enable(GLenum cap) { Log("glEnable", E(cap)); }
void Rec_Disable(GLenum cap) { Log("glDisable", E(cap)); }
void Rec_EnableClientState(GLenum array) { Log("glEnableClientState", E(array)); }
void Rec_DisableClientState(GLenum array) { Log("glDisableClientState", E(array)); }
void Rec_BlendFunc(GLenum src, GLenum dst) { Log("glBlendFunc", Args({E(src), E(dst)})); }
void Rec_DepthFunc(GLenum func) { Log("glDepthFunc", E(func)); }
void Rec_AlphaFunc(GLenum func, GLclampf ref) { Log("glAlphaFunc", Args({E(func), F(ref)})); }
void Rec_CullFace(GLenum mode) { Log("glCullFace", E(mode)); }
void Rec_DepthMask(GLboolean flag) { Log("glDepthMask", N(flag)); }
void Rec_StencilMask(GLuint mask) { Log("glStencilMask", N(mask)); }
void Rec_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    Log("glColorMask", Args({N(r), N(g), N(b), N(a)}));
}
void Rec_StencilFunc(GLenum func, GLint ref, GLuint mask) { Log("glStencilFunc", Args({E(func), N(ref), N(mask)})); }
void Rec_StencilOp(GLenum fail, GLenum depthFail, GLenum pass)
{
    Log("glStencilOp", Args({E(fail), E(depthFail), E(pass)}));
}
void Rec_PolygonMode(GLenum face, GLenum mode) { Log("glPolygonMode", Args({E(face), E(mode)})); }
void Rec_BindTexture(GLenum target, GLuint texture) { Log("glBindTexture", Args({E(target), N(texture)})); }
void Rec_ActiveTexture(GLenum unit) { Log("glActiveTexture", E(unit)); }
void Rec_ClientActiveTexture(GLenum unit) { Log("glClientActiveTexture", E(unit)); }
void Rec_UseProgramObject(GLhandleARB program) { Log("glUseProgramObject", N(program)); }
// The bound name is stored whatever the target is, so binding any target changes which storage
// BufferData, BufferSubData and MapBuffer act on.
void Rec_BindBuffer(GLenum target, GLuint buffer)
{
    Log("glBindBuffer", Args({E(target), N(buffer)}));
    if (CGLRecorder* recorder = CGLRecorder::Active())
        recorder->boundArrayBuffer = buffer;
}
// Names are written before logging so the line shows the first new name. Only the first is shown,
// and with count 0 the array is not read and 0 is logged.
void Rec_GenBuffers(GLsizei count, GLuint* buffers)
{
    for (GLsizei i = 0; i < count; ++i)
        buffers[i] = NewName();
    Log("glGenBuffers", Args({N(count), N(count ? buffers[0] : 0)}));
}
// Drops the recorded bytes of each deleted name. boundArrayBuffer keeps its value, so a later
// BufferData on that name starts a fresh storage.
void Rec_DeleteBuffers(GLsizei count, const GLuint* buffers)
{
    Log("glDeleteBuffers", Args({N(count), N(count ? buffers[0] : 0)}));
    if (CGLRecorder* recorder = CGLRecorder::Active())
        for (GLsizei i = 0; i < count; ++i)
            recorder->m_storage.erase(buffers[i]);
}
// The storage is resized to size bytes and zero-filled. The contents of data are never copied, and
// the log only tells whether a pointer was passed.
void Rec_BufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)
{
    Log("glBufferData", Args({E(target), N(size), data ? "data" : "null", E(usage)}));
    if (CGLRecorder* recorder = CGLRecorder::Active())
        recorder->Storage(recorder->boundArrayBuffer).assign(static_cast<size_t>(size), 0);
}
// Every write outside the buffer is counted instead of copied. With 96 bytes of storage, offset 90
// and size 8 end at 98 > 96, so outOfRangeWrites goes up by one. A write that ends exactly at the
// end, such as offset 88 and size 8, is copied.
void Rec_BufferSubData(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data)
{
    Log("glBufferSubData", Args({E(target), N(offset), N(size)}));
    CGLRecorder* recorder = CGLRecorder::Active();
    if (!recorder)
        return;
    std::vector<unsigned char>& storage = recorder->Storage(recorder->boundArrayBuffer);
    if (offset < 0 || size < 0 || static_cast<size_t>(offset + size) > storage.size()) {
        ++recorder->outOfRangeWrites;
        return;
    }
    std::memcpy(storage.data() + offset, data, static_cast<size_t>(size));
}
// Returns the start of the recorder's own bytes, so writes through the mapped pointer change what
// later calls see. The pointer stays valid only until a BufferData on the same name resizes the
// vector.
void* Rec_MapBuffer(GLenum target, GLenum access)
{
    Log("glMapBuffer", Args({E(target), E(access)}));
    CGLRecorder* recorder = CGLRecorder::Active();
    return recorder ? recorder->Storage(recorder->boundArrayBuffer).data() : nullptr;
}
// Unmapping always succeeds and changes no state.
GLboolean Rec_UnmapBuffer(GLenum target)
{
    Log("glUnmapBuffer", E(target));
    return GL_TRUE;
}
void Rec_VertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    Log("glVertexPointer", Args({N(size), E(type), N(stride), P(pointer)}));
}
void Rec_NormalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    Log("glNormalPointer", Args({E(type), N(stride), P(pointer)}));
}
void Rec_TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    Log("glTexCoordPointer", Args({N(size), E(type), N(stride), P(pointer)}));
}
void Rec_ColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    Log("glColorPointer", Args({N(size), E(type), N(stride), P(pointer)}));
}
void Rec_VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                             const void* pointer)
{
    Log("glVertexAttribPointer", Args({N(index), N(size), E(type), N(normalized), N(stride), P(pointer)}));
}
// indices is only logged as a number and is never read, so offsets into a bound element buffer
// print as plain integers.
void Rec_DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    Log("glDrawElements", Args({Primitive(mode), N(count), E(type), P(indices)}));
}
void Rec_BindFramebuffer(GLenum target, GLuint framebuffer) { Log("glBindFramebuffer", Args({E(target), N(framebuffer)})); }
// Framebuffers, renderbuffers, buffers, textures and GLSL objects all draw on the same NextName
// counter, so no two recorded objects share a name, whatever their kind.
void Rec_GenFramebuffers(GLsizei count, GLuint* framebuffers)
{
    for (GLsizei i = 0; i < count; ++i)
        framebuffers[i] = NewName();
    Log("glGenFramebuffers", Args({N(count), N(count ? framebuffers[0] : 0)}));
}
void Rec_DeleteFramebuffers(GLsizei count, const GLuint* framebuffers)
{
    Log("glDeleteFramebuffers", Args({N(count), N(count ? framebuffers[0] : 0)}));
}
void Rec_FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    Log("glFramebufferTexture2D", Args({E(target), E(attachment), E(textarget), N(texture), N(level)}));
}
void Rec_FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer)
{
    Log("glFramebufferRenderbuffer", Args({E(target), E(attachment), E(rbtarget), N(renderbuffer)}));
}
// Returns the recorder's framebufferStatus, so a test can make completeness checks fail. Without a
// recorder the answer is GL_FRAMEBUFFER_COMPLETE_EXT.
GLenum Rec_CheckFramebufferStatus(GLenum target)
{
    Log("glCheckFramebufferStatus", E(target));
    CGLRecorder* recorder = CGLRecorder::Active();
    return recorder ? recorder->framebufferStatus : GL_FRAMEBUFFER_COMPLETE_EXT;
}
void Rec_BindRenderbuffer(GLenum target, GLuint renderbuffer)
{
    Log("glBindRenderbuffer", Args({E(target), N(renderbuffer)}));
}
void Rec_GenRenderbuffers(GLsizei count, GLuint* renderbuffers)
{
    for (GLsizei i = 0; i < count; ++i)
        renderbuffers[i] = NewName();
    Log("glGenRenderbuffers", Args({N(count), N(count ? renderbuffers[0] : 0)}));
}
void Rec_DeleteRenderbuffers(GLsizei count, const GLuint* renderbuffers)
{
    Log("glDeleteRenderbuffers", Args({N(count), N(count ? renderbuffers[0] : 0)}));
}
void Rec_RenderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height)
{
    Log("glRenderbufferStorage", Args({E(target), E(internalFormat), N(width), N(height)}));
}
void Rec_Frustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    Log("glFrustum", Args({F(l), F(r), F(b), F(t), F(n), F(f)}));
}
void Rec_PushMatrix() { Log("glPushMatrix", ""); }
void Rec_PopMatrix() { Log("glPopMatrix", ""); }
void Rec_Scalef(GLfloat x, GLfloat y, GLfloat z) { Log("glScalef", Args({F(x), F(y), F(z)})); }
void Rec_Translatef(GLfloat x, GLfloat y, GLfloat z) { Log("glTranslatef", Args({F(x), F(y), F(z)})); }
void Rec_Begin(GLenum mode) { Log("glBegin", Primitive(mode)); }
void Rec_End() { Log("glEnd", ""); }
void Rec_Vertex2f(GLfloat x, GLfloat y) { Log("glVertex2f", Args({F(x), F(y)})); }
void Rec_Vertex3f(GLfloat x, GLfloat y, GLfloat z) { Log("glVertex3f", Args({F(x), F(y), F(z)})); }
void Rec_Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Log("glColor4f", Args({F(r), F(g), F(b), F(a)})); }
void Rec_MatrixMode(GLenum mode) { Log("glMatrixMode", E(mode)); }
void Rec_LoadIdentity() { Log("glLoadIdentity", ""); }
void Rec_LoadMatrixf(const GLfloat* m) { Log("glLoadMatrixf", Matrix(m)); }
void Rec_MultMatrixf(const GLfloat* m) { Log("glMultMatrixf", Matrix(m)); }
void Rec_Ortho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    Log("glOrtho", Args({F(l), F(r), F(b), F(t), F(n), F(f)}));
}
void Rec_Rotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z)
{
    Log("glRotatef", Args({F(degrees), F(x), F(y), F(z)}));
}
void Rec_Vertex2i(GLint x, GLint y) { Log("glVertex2i", Args({N(x), N(y)})); }
void Rec_TexCoord2f(GLfloat s, GLfloat t) { Log("glTexCoord2f", Args({F(s), F(t)})); }
void Rec_Color3f(GLfloat r, GLfloat g, GLfloat b) { Log("glColor3f", Args({F(r), F(g), F(b)})); }
void Rec_Color3fv(const GLfloat* rgb) { Log("glColor3fv", Args({F(rgb[0]), F(rgb[1]), F(rgb[2])})); }
void Rec_Viewport(GLint x, GLint y, GLsizei w, GLsizei h) { Log("glViewport", Args({N(x), N(y), N(w), N(h)})); }
void Rec_DrawBuffer(GLenum buffer) { Log("glDrawBuffer", E(buffer)); }
void Rec_ReadBuffer(GLenum buffer) { Log("glReadBuffer", E(buffer)); }
void Rec_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    Log("glClearColor", Args({F(r), F(g), F(b), F(a)}));
}
void Rec_ClearStencil(GLint value) { Log("glClearStencil", N(value)); }
void Rec_Clear(GLbitfield mask) { Log("glClear", ClearMask(mask)); }
void Rec_PixelStorei(GLenum name, GLint value) { Log("glPixelStorei", Args({E(name), N(value)})); }
void Rec_ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    Log("glReadPixels", Args({N(x), N(y), N(w), N(h), E(format), E(type), P(pixels)}));
}
void Rec_ShadeModel(GLenum mode) { Log("glShadeModel", E(mode)); }
void Rec_Hint(GLenum target, GLenum mode) { Log("glHint", Args({E(target), E(mode)})); }
void Rec_LineWidth(GLfloat width) { Log("glLineWidth", F(width)); }
void Rec_PointSize(GLfloat size) { Log("glPointSize", F(size)); }
void Rec_LightModelf(GLenum name, GLfloat value) { Log("glLightModelf", Args({E(name), F(value)})); }
void Rec_TexGeni(GLenum coord, GLenum name, GLint value) { Log("glTexGeni", Args({E(coord), E(name), N(value)})); }
void Rec_Fogfv(GLenum name, const GLfloat* v)
{
    // Only the fog colour is set through the vector form.
    Log("glFogfv", Args({E(name), F(v[0]), F(v[1]), F(v[2]), F(v[3])}));
}
// Light and material vectors are four components (positions, colours).
void Rec_Lightfv(GLenum light, GLenum name, const GLfloat* v)
{
    Log("glLightfv", Args({E(light), E(name), F(v[0]), F(v[1]), F(v[2]), F(v[3])}));
}
void Rec_Materialfv(GLenum face, GLenum name, const GLfloat* v)
{
    Log("glMaterialfv", Args({E(face), E(name), F(v[0]), F(v[1]), F(v[2]), F(v[3])}));
}
void Rec_Materialf(GLenum face, GLenum name, GLfloat value) { Log("glMaterialf", Args({E(face), E(name), F(value)})); }
// Fills the caller's array from the shared counter and logs the count and the first name, like
// Rec_GenBuffers.
void Rec_GenTextures(GLsizei count, GLuint* textures)
{
    for (GLsizei i = 0; i < count; ++i)
        textures[i] = NewName();
    Log("glGenTextures", Args({N(count), N(count ? textures[0] : 0)}));
}
void Rec_DeleteTextures(GLsizei count, const GLuint* textures)
{
    Log("glDeleteTextures", Args({N(count), N(count ? textures[0] : 0)}));
}
void Rec_TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border,
                    GLenum format, GLenum type, const void* pixels)
{
    // internalFormat arrives as GLint and is cast to GLenum only to look up its name. A format
    // missing from s_enums, such as GL_RGB8, prints in hex.
    Log("glTexImage2D", Args({E(target), N(level), E(static_cast<GLenum>(internalFormat)), N(w), N(h), N(border),
                              E(format), E(type), pixels ? "data" : "null"}));
}
void Rec_TexParameteri(GLenum target, GLenum name, GLint value)
{
    Log("glTexParameteri", Args({E(target), E(name), N(value)}));
}
void Rec_TexParameterf(GLenum target, GLenum name, GLfloat value)
{
    Log("glTexParameterf", Args({E(target), E(name), F(value)}));
}
// Logs the query and answers with QueryCount(name) zeros, so GL_VIEWPORT fills four values and
// GL_LINE_WIDTH one.
void Rec_GetFloatv(GLenum name, GLfloat* values)
{
    Log("glGetFloatv", E(name));
    for (int i = 0; i < QueryCount(name); ++i)
        values[i] = 0.0f;
}
void Rec_GetIntegerv(GLenum name, GLint* values)
{
    Log("glGetIntegerv", E(name));
    for (int i = 0; i < QueryCount(name); ++i)
        values[i] = 0;
}
// Always an empty string. It is a string literal, so the pointer stays valid for the whole
// program.
const GLubyte* Rec_GetString(GLenum name)
{
    Log("glGetString", E(name));
    return reinterpret_cast<const GLubyte*>("");
}
void Rec_EnableVertexAttribArray(GLuint index) { Log("glEnableVertexAttribArray", N(index)); }
void Rec_DisableVertexAttribArray(GLuint index) { Log("glDisableVertexAttribArray", N(index)); }
// Only the first three floats are logged, whatever count is.
void Rec_Uniform3fv(GLint location, GLsizei count, const GLfloat* v)
{
    Log("glUniform3fv", Args({N(location), N(count), F(v[0]), F(v[1]), F(v[2])}));
}
// Only the first matrix is logged, whatever count is. transpose prints as 0 or 1.
void Rec_UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* m)
{
    Log("glUniformMatrix4fv", Args({N(location), N(count), N(transpose), Matrix(m)}));
}

// GLSL objects: names come from the recorder's counter; queries answer as a
// driver with no compiler would (status 0, empty logs, nothing active).
std::string Values(const GLfloat* v, long long n)
{
    // Prints n floats from v separated by ", ". The Uniform*fv recorders pass count times
    // components in long long, so the product cannot overflow int.
    std::string text;
    for (long long i = 0; i < n; ++i)
        text += (i ? ", " : "") + F(v[i]);
    return text;
}
// The integer counterpart of Values, used by the Uniform*iv recorders.
std::string Values(const GLint* v, long long n)
{
    std::string text;
    for (long long i = 0; i < n; ++i)
        text += (i ? ", " : "") + N(v[i]);
    return text;
}
// Program handles come from the same counter as every other name, and 0 is returned when no
// recorder is active.
GLhandleARB Rec_CreateProgramObject()
{
    CGLRecorder* recorder = CGLRecorder::Active();
    const GLhandleARB name = recorder ? recorder->NextName() : 0;
    Log("glCreateProgramObject", "");
    return name;
}
GLhandleARB Rec_CreateShaderObject(GLenum type)
{
    CGLRecorder* recorder = CGLRecorder::Active();
    const GLhandleARB name = recorder ? recorder->NextName() : 0;
    Log("glCreateShaderObject", E(type));
    return name;
}
// The source strings and their lengths are ignored; only the shader and the count are logged.
void Rec_ShaderSource(GLhandleARB shader, GLsizei count, const GLcharARB**, const GLint*)
{
    Log("glShaderSource", Args({N(shader), N(count)}));
}
void Rec_CompileShader(GLhandleARB shader) { Log("glCompileShader", N(shader)); }
void Rec_AttachObject(GLhandleARB program, GLhandleARB shader) { Log("glAttachObject", Args({N(program), N(shader)})); }
void Rec_LinkProgram(GLhandleARB program) { Log("glLinkProgram", N(program)); }
void Rec_DeleteObject(GLhandleARB object) { Log("glDeleteObject", N(object)); }
// Every parameter, compile and link status included, reads as 0, so code that checks status sees
// failure.
void Rec_GetObjectParameteriv(GLhandleARB object, GLenum name, GLint* value)
{
    Log("glGetObjectParameteriv", Args({N(object), E(name)}));
    *value = 0;
}
// Writes an empty, terminated log only when there is room for its terminator. A null length or log
// pointer is skipped.
void Rec_GetInfoLog(GLhandleARB object, GLsizei room, GLsizei* length, GLcharARB* log)
{
    Log("glGetInfoLog", Args({N(object), N(room)}));
    if (length)
        *length = 0;
    if (log && room > 0)
        log[0] = 0;
}
void Rec_BindAttribLocation(GLhandleARB program, GLuint index, const GLcharARB* name)
{
    Log("glBindAttribLocation", Args({N(program), N(index), name}));
}
// -1 is what GL returns for a name that is not an active attribute.
GLint Rec_GetAttribLocation(GLhandleARB program, const GLcharARB* name)
{
    Log("glGetAttribLocation", Args({N(program), name}));
    return -1;
}
// Shared by GetActiveAttrib and GetActiveUniform, which differ only in the logged call name. size
// and type are always written, so both must point somewhere. name is written only when room is
// above zero.
void Rec_GetActive(const char* call, GLhandleARB program, GLuint index, GLsizei room, GLsizei* length, GLint* size,
                   GLenum* type, GLcharARB* name)
{
    Log(call, Args({N(program), N(index)}));
    if (length)
        *length = 0;
    *size = 0;
    *type = 0;
    if (room > 0)
        name[0] = 0;
}
void Rec_GetActiveAttrib(GLhandleARB program, GLuint index, GLsizei room, GLsizei* length, GLint* size, GLenum* type,
                         GLcharARB* name)
{
    Rec_GetActive("glGetActiveAttrib", program, index, room, length, size, type, name);
}
void Rec_GetActiveUniform(GLhandleARB program, GLuint index, GLsizei room, GLsizei* length, GLint* size,
                          GLenum* type, GLcharARB* name)
{
    Rec_GetActive("glGetActiveUniform", program, index, room, length, size, type, name);
}
// Every uniform reads as inactive, so uniform writes made with this location go to -1.
GLint Rec_GetUniformLocation(GLhandleARB program, const GLcharARB* name)
{
    Log("glGetUniformLocation", Args({N(program), name}));
    return -1;
}
void Rec_Uniform1f(GLint location, GLfloat value) { Log("glUniform1f", Args({N(location), F(value)})); }
void Rec_Uniform1fv(GLint l, GLsizei c, const GLfloat* v) { Log("glUniform1fv", Args({N(l), N(c), Values(v, c)})); }
void Rec_Uniform2fv(GLint l, GLsizei c, const GLfloat* v) { Log("glUniform2fv", Args({N(l), N(c), Values(v, 2LL * c)})); }
void Rec_Uniform4fv(GLint l, GLsizei c, const GLfloat* v) { Log("glUniform4fv", Args({N(l), N(c), Values(v, 4LL * c)})); }
void Rec_Uniform1iv(GLint l, GLsizei c, const GLint* v) { Log("glUniform1iv", Args({N(l), N(c), Values(v, c)})); }
void Rec_Uniform2iv(GLint l, GLsizei c, const GLint* v) { Log("glUniform2iv", Args({N(l), N(c), Values(v, 2LL * c)})); }
void Rec_Uniform3iv(GLint l, GLsizei c, const GLint* v) { Log("glUniform3iv", Args({N(l), N(c), Values(v, 3LL * c)})); }
void Rec_Uniform4iv(GLint l, GLsizei c, const GLint* v) { Log("glUniform4iv", Args({N(l), N(c), Values(v, 4LL * c)})); }
// Only the first value is written, whatever the size of the uniform.
void Rec_GetUniformfv(GLhandleARB program, GLint location, GLfloat* values)
{
    Log("glGetUniformfv", Args({N(program), N(location)}));
    values[0] = 0;
}
void Rec_GetUniformiv(GLhandleARB program, GLint location, GLint* values)
{
    Log("glGetUniformiv", Args({N(program), N(location)}));
    values[0] = 0;
}
void Rec_TexBuffer(GLenum target, GLenum internalFormat, GLuint buffer)
{
    Log("glTexBuffer", Args({E(target), E(internalFormat), N(buffer)}));
}

// Filled by position, so each function must sit at the same place as its member in GLFunctions. A
// function placed in a neighbour's slot with the same signature still compiles.
const GLFunctions s_recording = {
    Rec_Enable, Rec_Disable, Rec_EnableClientState, Rec_DisableClientState, Rec_BlendFunc, Rec_DepthFunc,
    Rec_AlphaFunc, Rec_CullFace, Rec_DepthMask, Rec_StencilMask, Rec_ColorMask, Rec_StencilFunc, Rec_StencilOp,
    Rec_PolygonMode, Rec_BindTexture, Rec_ActiveTexture, Rec_ClientActiveTexture, Rec_UseProgramObject,
    Rec_BindBuffer, Rec_GenBuffers, Rec_DeleteBuffers, Rec_BufferData, Rec_BufferSubData, Rec_MapBuffer,
    Rec_UnmapBuffer, Rec_VertexPointer, Rec_NormalPointer, Rec_TexCoordPointer, Rec_ColorPointer,
    Rec_VertexAttribPointer, Rec_DrawElements, Rec_BindFramebuffer, Rec_GenFramebuffers, Rec_DeleteFramebuffers,
    Rec_FramebufferTexture2D, Rec_FramebufferRenderbuffer, Rec_CheckFramebufferStatus, Rec_BindRenderbuffer,
    Rec_GenRenderbuffers, Rec_DeleteRenderbuffers, Rec_RenderbufferStorage, Rec_Frustum, Rec_PushMatrix,
    Rec_PopMatrix, Rec_Scalef, Rec_Translatef, Rec_Begin, Rec_End, Rec_Vertex2f, Rec_Vertex3f, Rec_Color4f,
    Rec_MatrixMode, Rec_LoadIdentity, Rec_LoadMatrixf, Rec_MultMatrixf, Rec_Ortho, Rec_Rotatef, Rec_Vertex2i,
    Rec_TexCoord2f, Rec_Color3f, Rec_Color3fv, Rec_Viewport, Rec_DrawBuffer, Rec_ReadBuffer, Rec_ClearColor,
    Rec_ClearStencil, Rec_Clear, Rec_PixelStorei, Rec_ReadPixels, Rec_ShadeModel, Rec_Hint, Rec_LineWidth,
    Rec_PointSize, Rec_LightModelf, Rec_TexGeni, Rec_Fogfv, Rec_Lightfv, Rec_Materialfv,
    Rec_Materialf, Rec_GenTextures, Rec_DeleteTextures, Rec_TexImage2D,
    Rec_TexParameteri, Rec_TexParameterf, Rec_GetFloatv, Rec_GetIntegerv, Rec_GetString,
    Rec_EnableVertexAttribArray, Rec_DisableVertexAttribArray, Rec_Uniform3fv, Rec_UniformMatrix4fv,
    Rec_CreateProgramObject, Rec_CreateShaderObject, Rec_ShaderSource, Rec_CompileShader, Rec_AttachObject,
    Rec_LinkProgram, Rec_DeleteObject, Rec_GetObjectParameteriv, Rec_GetInfoLog, Rec_BindAttribLocation,
    Rec_GetAttribLocation, Rec_GetActiveAttrib, Rec_GetActiveUniform, Rec_GetUniformLocation, Rec_Uniform1f,
    Rec_Uniform1fv, Rec_Uniform2fv, Rec_Uniform4fv, Rec_Uniform1iv, Rec_Uniform2iv, Rec_Uniform3iv, Rec_Uniform4iv,
    Rec_GetUniformfv, Rec_GetUniformiv, Rec_TexBuffer,
};

} // namespace

// s_active is set before the table is installed, so the very first recorded call already finds
// this recorder. The replaced table is kept for the destructor.
CGLRecorder::CGLRecorder()
{
    s_active = this;
    m_previous = GL_SetFunctions(&s_recording);
}

// The old table goes back before s_active is cleared. s_active is cleared, not restored, so after
// destroying a recorder made while another was alive, no recorder is active.
CGLRecorder::~CGLRecorder()
{
    GL_SetFunctions(m_previous);
    s_active = nullptr;
}

// Matches by prefix, so "glEnable" also counts glEnableClientState and glEnableVertexAttribArray
// lines. Passing "glEnable(" counts only glEnable itself.
int CGLRecorder::Count(const std::string& prefix) const
{
    int count = 0;
    for (const std::string& call : m_calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

std::string CGLRecorder::EnumName(GLenum value)
{
    // Texture units are named by arithmetic before the table is searched, so GL_TEXTURE0_ARB + 3
    // gives "GL_TEXTURE3" for units 0 through 31.
    if (value >= GL_TEXTURE0_ARB && value < GL_TEXTURE0_ARB + 32)
        return "GL_TEXTURE" + std::to_string(value - GL_TEXTURE0_ARB);
    for (const EnumText& text : s_enums)
        if (text.value == value)
            return text.name;
    // GL_ONE and GL_ZERO are tried only after the table, so a table entry with the same value
    // takes precedence.
    if (value == GL_ONE)
        return "GL_ONE";
    if (value == GL_ZERO)
        return "GL_ZERO";
    // Values with no name print as uppercase hex padded to at least four digits.
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%04X", value);
    return hex;
}

// The decimal form of the address, the same text P writes into every pointer argument.
std::string CGLRecorder::PointerText(const void* pointer)
{
    return std::to_string(reinterpret_cast<uintptr_t>(pointer));
}
