#include "particle/particlequads.h"

#include <cstring>

#include "core/assert.h"

#include "gl/buffermanager.h"
#include "math/quadindices.h"
#include "renderer/screeninfo.h"
#include "shader/shader.h"
#include "shader/shaderstage.h"

CParticleQuads::~CParticleQuads()
{
    Free();
}

const vertex_t* CParticleQuads::GetCorners()
{
    static const struct Corners {
        vertex_t corner[4];
        Corners()
        {
            std::memset(corner, 0, sizeof(corner));
            static const float s_texCoords[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
            for (int i = 0; i < 4; ++i) {
                corner[i].normal[2] = -1.0f;
                corner[i].texCoord[0] = s_texCoords[i][0];
                corner[i].texCoord[1] = s_texCoords[i][1];
                corner[i].color[0] = corner[i].color[1] = corner[i].color[2] = corner[i].color[3] = 1.0f;
            }
        }
    } s_corners;
    return s_corners.corner;
}

void CParticleQuads::Allocate(int quadCount)
{
    Free();
    m_quadCount = quadCount > 0 ? quadCount : 0;

    const vertex_t* corner = GetCorners();
    m_vertices.resize(static_cast<size_t>(m_quadCount) * 4);
    for (size_t v = 0; v < m_vertices.size(); ++v)
        m_vertices[v] = corner[v & 3];

    m_indices.resize(static_cast<size_t>(m_quadCount) * 6);
    QuadIndices_Build(m_indices.data(), m_quadCount, eQuadIndexOrder_EdgeFirst);
}

void CParticleQuads::CreateBuffer(const char* label)
{
    // Direct quads have no array left to fill a new buffer from.
    ASSERT_RETURN(!m_direct && m_mappedQuads < 0);
    BufferManager& buffers = BufferManager::GetInstance();
    buffers.ReleaseVertexBuffer(m_buffer);
    m_buffer = buffers.CreateVertexBuffer(m_vertices.data(), m_quadCount * 4, true, GL_DYNAMIC_DRAW_ARB, label, true);
    m_uploadedQuads = m_buffer ? m_quadCount : 0;
    if (!m_buffer)
        return;
    m_buffer->SetIndices(m_indices.data(), m_quadCount * 2);
    if (m_buffer->IsVBO()) {
        // The buffer object holds the vertices and the buffer its rebased
        // indices: the arrays would only be second copies.
        m_direct = true;
        std::vector<vertex_t>().swap(m_vertices);
        std::vector<GLuint>().swap(m_indices);
    }
}

vertex_t* CParticleQuads::Map(int quadsInUse)
{
    ASSERT_RETURN(m_mappedQuads < 0, nullptr);
    m_mappedQuads = quadsInUse < 0 ? 0 : (quadsInUse > m_quadCount ? m_quadCount : quadsInUse);
    if (!m_direct)
        return m_mappedQuads > 0 ? m_vertices.data() : nullptr;
    // An unmapped buffer would be drawn from while being written; nothing
    // that the last Unmap handed over is drawn until this write ends.
    m_uploadedQuads = 0;
    if (m_mappedQuads == 0 && !m_lost)
        return nullptr;
    vertex_t* vertices = static_cast<vertex_t*>(m_buffer->Map(GL_WRITE_ONLY_ARB));
    if (!vertices) {
        m_mappedQuads = 0;
        return nullptr;
    }
    m_bufferMapped = true;
    if (m_lost) {
        const vertex_t* corner = GetCorners();
        const size_t count = static_cast<size_t>(m_quadCount) * 4;
        for (size_t v = 0; v < count; ++v)
            vertices[v] = corner[v & 3];
        m_lost = false;
    }
    return m_mappedQuads > 0 ? vertices : nullptr;
}

void CParticleQuads::Unmap()
{
    if (m_mappedQuads < 0)
        return;
    const int quads = m_mappedQuads;
    m_mappedQuads = -1;
    if (!m_direct) {
        if (m_buffer)
            m_buffer->Update(m_vertices.data(), static_cast<size_t>(quads) * 4 * sizeof(vertex_t));
        m_uploadedQuads = m_buffer ? quads : 0;
        return;
    }
    if (!m_bufferMapped)
        return; // nothing mapped: nothing to draw either
    m_bufferMapped = false;
    // False means the contents were lost (a mode change, say): nothing of
    // them is drawn until the next Map has written them again.
    if (m_buffer->Unmap()) {
        m_uploadedQuads = quads;
    } else {
        m_uploadedQuads = 0;
        m_lost = true;
    }
}

void CParticleQuads::Draw(Shader* shader, int quadsInUse, bool screenSpace)
{
    if (!m_buffer || m_bufferMapped)
        return;
    const int quads = quadsInUse < 0 ? 0 : (quadsInUse > m_uploadedQuads ? m_uploadedQuads : quadsInUse);
    const GLFunctions& gl = GL();
    m_buffer->Bind();
    if (screenSpace) {
        const ScreenInfo& screen = GetScreenInfo();
        gl.PushMatrix();
        gl.Scalef(screen.scaleX, screen.scaleY, 0.0f);
    }
    if (shader) {
        shader->Begin();
        while (shader->NextPass()) {
            shader->CurrentPass()->Apply();
            // An empty pool still runs its passes, so their state changes match;
            // the buffer refuses a draw of nothing.
            if (quads > 0)
                m_buffer->Draw(quads * 6);
            shader->AdvancePass();
        }
    }
    if (screenSpace)
        gl.PopMatrix();
}

void CParticleQuads::Free()
{
    if (m_buffer) {
        if (m_bufferMapped)
            m_buffer->Unmap();
        BufferManager::GetInstance().ReleaseVertexBuffer(m_buffer);
    }
    m_buffer = nullptr;
    m_direct = false;
    m_uploadedQuads = 0;
    m_mappedQuads = -1;
    m_bufferMapped = false;
    m_lost = false;
    // Swapping with empty vectors gives the memory back; clear() would keep it.
    std::vector<vertex_t>().swap(m_vertices);
    std::vector<GLuint>().swap(m_indices);
    m_quadCount = 0;
}
