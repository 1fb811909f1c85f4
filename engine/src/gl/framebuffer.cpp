/*
 * Wraps one framebuffer-object name. Generate obtains the name. The Attach calls and IsComplete
 * each bind it through the state manager before issuing their EXT call. Delete releases the name
 * and keeps the state manager's bound-framebuffer record in step. Generate, Bind, the Attach calls
 * and IsComplete all check the framebufferObject capability first and return without a GL call
 * when it is absent.
 */
#include "gl/framebuffer.h"

#include "core/assert.h"
#include "core/console.h"
#include "gl/renderbuffer.h"
#include "gl/statemanager.h"

namespace {

struct CompletenessText {
    GLenum status;
    const char* message;
};

// Statuses not listed here, such as GL_FRAMEBUFFER_UNSUPPORTED_EXT, have no text, and IsComplete
// turns them into an assertion.
const CompletenessText s_completenessTexts[] = {
    {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, "FBO Completeness Failed - Incomplete attachments\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "FBO Completeness Failed - Invalid attachment formats\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "FBO Completeness Failed - Invalid attachment dimensions\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, "FBO Completeness Failed - Missing a attachment\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, "FBO Completeness Failed - Incomplete draw buffer\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, "FBO Completeness Failed - Incomplete read buffer\n"},
};

} // namespace

const char* FrameBuffer::CompletenessMessage(GLenum status)
{
    // Linear search over the six entries; the first entry whose status matches supplies the text.
    for (const CompletenessText& text : s_completenessTexts)
        if (text.status == status)
            return text.message;
    return nullptr;
}

void FrameBuffer::Generate()
{
    ASSERT(m_id==0);
    // Without the extension GL has no such entry point to ask.
    if (!States().Caps().framebufferObject)
        return;
    GL().GenFramebuffers(1, &m_id);
}

void FrameBuffer::Bind()
{
    if (States().Caps().framebufferObject)
        States().BindFramebuffer(m_id);
}

void FrameBuffer::AttachTexture(GLenum attachment, GLuint texture)
{
    if (!States().Caps().framebufferObject)
        return;
    // Attachment calls act on whatever framebuffer is bound, so binding first makes them land on
    // this one; the binding stays in place afterwards.
    Bind();
    GL().FramebufferTexture2D(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, texture, 0);
}

void FrameBuffer::AttachRenderBuffer(GLenum attachment, const RenderBuffer& renderBuffer)
{
    if (!States().Caps().framebufferObject)
        return;
    Bind();
    GL().FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, renderBuffer.GetId());
}

bool FrameBuffer::IsComplete(bool report)
{
    if (!States().Caps().framebufferObject)
        return false;
    // The status query also examines the bound framebuffer, so this one is bound first.
    Bind();
    const GLenum status = GL().CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
        return true;
    if (!report)
        return false;
    const char* message = CompletenessMessage(status);
    if (message)
        Console().PrintError("%s", message);
    else
        ASSERTMSG(false, "Framebuffer object incomplete, programming error.");
    return false;
}

void FrameBuffer::Delete()
{
    if (m_id == 0)
        return;
    // GL falls back to framebuffer 0 when the bound one is deleted; the record follows.
    if (States().Current().framebuffer == m_id)
        States().BindFramebuffer(0);
    GL().DeleteFramebuffers(1, &m_id);
    m_id = 0;
}
