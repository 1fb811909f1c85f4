/*
 * Replaces the GL function table while a test runs: constructing a CGLRecorder installs the table
 * of Rec_ functions through GL_SetFunctions and makes that recorder the active one, and destroying
 * it puts the previous table back. Each Rec_ function turns its call into text, such as
 * "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", and appends it to the active recorder's
 * log. With no active recorder the text is dropped and the functions return defaults. Buffer calls
 * also keep a byte store per buffer name, so mapped pointers and sub-data writes reach real
 * memory, and the Gen functions take their names from the recorder.
 */
#include "renderer/glrecorder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// The recorder that Log, NewName and the buffer functions work on; null while no recorder exists.
CGLRecorder* CGLRecorder::s_active = nullptr;

namespace {

struct EnumText {
    GLenum value;
    const char* name;
};

// Searched in order by EnumName. ARB and EXT enums print under their core names, e.g.
// GL_ARRAY_BUFFER_ARB as "GL_ARRAY_BUFFER", so expected call strings must use the core spelling.
// GL_ZERO and GL_ONE are left out and tested after this table.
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
};

// Joins the parts with ", ", e.g. {"2", "1.5", "1"} gives "2, 1.5, 1"; an empty list gives "",
// which Log turns into "name()".
std::string Args(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string E(GLenum value)
{
    return CGLRecorder::EnumName(value);
}

// Primitive modes share their small values with GL_ZERO and GL_ONE.
std::string Primitive(GLenum mode)
{
    // Indexed by the mode value 0 to 7 in GL's own order, so mode 5 prints "GL_TRIANGLE_STRIP";
    // modes of 8 and above go to EnumName and print in hex unless the table knows them.
    static const char* const s_names[] = {"GL_POINTS", "GL_LINES", "GL_LINE_LOOP", "GL_LINE_STRIP", "GL_TRIANGLES",
                                          "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS"};
    return mode < 8 ? s_names[mode] : CGLRecorder::EnumName(mode);
}

// Decimal text; GLboolean arguments therefore print as 0 or 1.
std::string N(long long value)
{
    return std::to_string(value);
}

// %g drops trailing zeros, so 2.0 prints "2" and 1.5 prints "1.5", matching strings like
// "glScalef(2, 1.5, 1)". The decimal point follows the C locale in effect.
std::string F(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Pointers print as decimal integers, so a buffer offset passed as a pointer, say 12, reads "12".
std::string P(const void* pointer)
{
    return CGLRecorder::PointerText(pointer);
}

// Builds "name(args)" and appends it only when a recorder is active; otherwise the call leaves no
// trace.
void Log(const char* name, const std::string& args)
{
    if (CGLRecorder* recorder = CGLRecorder::Active())
        recorder->Log(std::string(name) + "(" + args + ")");
}

// Name 0 when no recorder is active.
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
// Only one binding is remembered, whatever the target, and the BufferData, BufferSubData and
// MapBuffer functions all act on it.
void Rec_BindBuffer(GLenum target, GLuint buffer)
{
    Log("glBindBuffer", Args({E(target), N(buffer)}));
    if (CGLRecorder* recorder = CGLRecorder::Active())
        recorder->boundArrayBuffer = buffer;
}
// Names are filled in before logging, so the entry shows the first new name; a count of 0 logs 0
// and never reads the array.
void Rec_GenBuffers(GLsizei count, GLuint* buffers)
{
    for (GLsizei i = 0; i < count; ++i)
        buffers[i] = NewName();
    Log("glGenBuffers", Args({N(count), N(count ? buffers[0] : 0)}));
}
// Erasing the store of each deleted name means a later BufferData on that name starts from an
// empty store.
void Rec_DeleteBuffers(GLsizei count, const GLuint* buffers)
{
    Log("glDeleteBuffers", Args({N(count), N(count ? buffers[0] : 0)}));
    if (CGLRecorder* recorder = CGLRecorder::Active())
        for (GLsizei i = 0; i < count; ++i)
            recorder->m_storage.erase(buffers[i]);
}
// The store is resized to size zero bytes whatever data holds; the contents are only logged as
// "data" or "null".
void Rec_BufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)
{
    Log("glBufferData", Args({E(target), N(size), data ? "data" : "null", E(usage)}));
    if (CGLRecorder* recorder = CGLRecorder::Active())
        recorder->Storage(recorder->boundArrayBuffer).assign(static_cast<size_t>(size), 0);
}
void Rec_BufferSubData(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data)
{
    Log("glBufferSubData", Args({E(target), N(offset), N(size)}));
    CGLRecorder* recorder = CGLRecorder::Active();
    if (!recorder)
        return;
    std::vector<unsigned char>& storage = recorder->Storage(recorder->boundArrayBuffer);
    // Rejects negative values and any write past the end, counting it in outOfRangeWrites: with 16
    // bytes stored, offset 12 and size 8 reach 20 and nothing is copied.
    if (offset < 0 || size < 0 || static_cast<size_t>(offset + size) > storage.size()) {
        ++recorder->outOfRangeWrites;
        return;
    }
    std::memcpy(storage.data() + offset, data, static_cast<size_t>(size));
}
void* Rec_MapBuffer(GLenum target, GLenum access)
{
    Log("glMapBuffer", Args({E(target), E(access)}));
    CGLRecorder* recorder = CGLRecorder::Active();
    // The pointer goes straight into the bound buffer's store, so writes through it change what
    // later checks read.
    return recorder ? recorder->Storage(recorder->boundArrayBuffer).data() : nullptr;
}
GLboolean Rec_UnmapBuffer(GLenum target)
{
    Log("glUnmapBuffer", E(target));
    // Unmapping always reports success.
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
void Rec_DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    // Primitive is used for the mode, so mode 4 prints GL_TRIANGLES rather than an enum name.
    Log("glDrawElements", Args({Primitive(mode), N(count), E(type), P(indices)}));
}
void Rec_BindFramebuffer(GLenum target, GLuint framebuffer) { Log("glBindFramebuffer", Args({E(target), N(framebuffer)})); }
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
GLenum Rec_CheckFramebufferStatus(GLenum target)
{
    Log("glCheckFramebufferStatus", E(target));
    CGLRecorder* recorder = CGLRecorder::Active();
    // Reports the recorder's framebufferStatus, letting a test choose the answer; complete when no
    // recorder is active.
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

// Initialised by position, so the order must follow the members of GLFunctions; two entries of
// equal signature swapped would still compile and log the wrong name.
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
};

} // namespace

CGLRecorder::CGLRecorder()
{
    s_active = this;
    // The previous table returned by GL_SetFunctions is kept so the destructor can restore it.
    m_previous = GL_SetFunctions(&s_recording);
}

CGLRecorder::~CGLRecorder()
{
    GL_SetFunctions(m_previous);
    s_active = nullptr;
}

// Matches by prefix, so "glBegin(" counts every glBegin call while a full call string counts only
// calls beginning with exactly that text.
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
    // Texture units come first: GL_TEXTURE0_ARB + 3 prints "GL_TEXTURE3"; only the first 32 units
    // are named this way.
    if (value >= GL_TEXTURE0_ARB && value < GL_TEXTURE0_ARB + 32)
        return "GL_TEXTURE" + std::to_string(value - GL_TEXTURE0_ARB);
    for (const EnumText& text : s_enums)
        if (text.value == value)
            return text.name;
    // Checked after the table so any table entry with the same value takes precedence.
    if (value == GL_ONE)
        return "GL_ONE";
    if (value == GL_ZERO)
        return "GL_ZERO";
    char hex[16];
    // Unknown values print as at least four upper-case hex digits after "0x".
    std::snprintf(hex, sizeof(hex), "0x%04X", value);
    return hex;
}

std::string CGLRecorder::PointerText(const void* pointer)
{
    return std::to_string(reinterpret_cast<uintptr_t>(pointer));
}
