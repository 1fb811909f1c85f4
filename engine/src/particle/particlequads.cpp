#include "particle/particlequads.h"

#include <cstring>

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
    BufferManager& buffers = BufferManager::GetInstance();
    buffers.ReleaseVertexBuffer(m_buffer);
    m_buffer = buffers.CreateVertexBuffer(m_vertices.data(), m_quadCount * 4, true, GL_DYNAMIC_DRAW_ARB, label);
    if (m_buffer)
        m_buffer->SetIndices(m_indices.data(), m_quadCount * 2);
    m_uploadedQuads = m_buffer ? m_quadCount : 0;
}

void CParticleQuads::Upload(int quadsInUse)
{
    if (!m_buffer)
        return;
    const int quads = quadsInUse < 0 ? 0 : (quadsInUse > m_quadCount ? m_quadCount : quadsInUse);
    m_buffer->Update(m_vertices.data(), static_cast<size_t>(quads) * 4 * sizeof(vertex_t));
    m_uploadedQuads = quads;
}

void CParticleQuads::Draw(Shader* shader, int quadsInUse, bool screenSpace)
{
    if (!m_buffer)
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
    if (m_buffer)
        BufferManager::GetInstance().ReleaseVertexBuffer(m_buffer);
    m_buffer = nullptr;
    m_uploadedQuads = 0;
    // Swapping with empty vectors gives the memory back; clear() would keep it.
    std::vector<vertex_t>().swap(m_vertices);
    std::vector<GLuint>().swap(m_indices);
    m_quadCount = 0;
}
