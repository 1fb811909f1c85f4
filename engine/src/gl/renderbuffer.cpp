#include "gl/renderbuffer.h"

#include "core/assert.h"
#include "gl/statemanager.h"

void RenderBuffer::Generate()
{
    ASSERT(m_id==0);
    // Without the extension GL has no such entry point to ask.
    if (!States().Caps().framebufferObject)
        return;
    GL().GenRenderbuffers(1, &m_id);
}

void RenderBuffer::Bind()
{
    if (States().Caps().framebufferObject)
        States().BindRenderbuffer(m_id);
}

void RenderBuffer::Storage(GLenum internalFormat, GLsizei width, GLsizei height)
{
    if (!States().Caps().framebufferObject)
        return;
    Bind();
    GL().RenderbufferStorage(GL_RENDERBUFFER_EXT, internalFormat, width, height);
}

void RenderBuffer::Delete()
{
    if (m_id == 0)
        return;
    // GL falls back to renderbuffer 0 when the bound one is deleted; the record follows.
    if (States().Current().renderbuffer == m_id)
        States().BindRenderbuffer(0);
    GL().DeleteRenderbuffers(1, &m_id);
    m_id = 0;
}
