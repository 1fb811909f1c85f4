// CParticleQuads: the quad geometry that the emitter, spline emitter and beam
// hand to the renderer.
//
// It owns a vertex array of 4 vertex_t per quad, an index array of two
// triangles per quad (4k, 4k+1, 4k+2, 4k+1, 4k+3, 4k+2:
// eQuadIndexOrder_EdgeFirst, math/quadindices.h) and one vertex buffer
// over them, all allocated once by Allocate and CreateBuffer; the systems
// rewrite the vertices in place every update and hand the quads in use to the
// buffer with Upload. Without vertex buffer objects the buffer only keeps a
// pointer to this array, so nothing here needs GL until Draw; with them,
// CreateBuffer and Upload copy into the buffer object.
//
// Vertices start with normal (0, 0, -1), texture coordinates (0, 1), (0, 0),
// (1, 1), (1, 0) for the four corners, colour (1, 1, 1, 1) and every other
// field zero, so a program that reads the tangent or binormal sees zeros.
// Main thread only.
#pragma once

#include <vector>

#include "math/vertex.h"
#include "gl/glfunctions.h"

class Shader;
class VertexBuffer;

class CParticleQuads {
public:
    CParticleQuads() = default;
    ~CParticleQuads();
    CParticleQuads(const CParticleQuads&) = delete;
    CParticleQuads& operator=(const CParticleQuads&) = delete;

    // Room for quadCount quads (0 or more), vertices and indices filled as above.
    void Allocate(int quadCount);
    // The four vertices every quad starts as, in corner order; a system that
    // rewrites whole vertices starts from these.
    static const vertex_t* GetCorners();
    // The vertex buffer over all quads (buffer object wanted, dynamic use);
    // label names the allocating source and line.
    void CreateBuffer(const char* label);
    // Hands the vertices of the first quadsInUse quads to the buffer.
    void Upload(int quadsInUse);
    // Binds the buffer and runs the shader's passes, drawing six indices per
    // quad in use, at most as many quads as the last Upload handed over (quads
    // born since then have no vertices in the buffer yet). screenSpace scales by the screen's scale pair (ScreenInfo:
    // window size over 640 x 480) and 0 in z inside a pushed matrix. Nothing
    // without a buffer; no passes without a shader. Needs a current GL context.
    void Draw(Shader* shader, int quadsInUse, bool screenSpace);
    // Releases the buffer and frees both arrays; safe to call twice.
    void Free();

    vertex_t* GetVertices() { return m_vertices.data(); }
    const vertex_t* GetVertices() const { return m_vertices.data(); }
    int GetQuadCount() const { return m_quadCount; }
    VertexBuffer* GetBuffer() const { return m_buffer; }

private:
    std::vector<vertex_t> m_vertices; // 4 per quad
    std::vector<GLuint> m_indices;    // 6 per quad
    int m_quadCount = 0;              // quads allocated, >= 0
    VertexBuffer* m_buffer = nullptr; // owned from CreateBuffer to Free
    int m_uploadedQuads = 0;          // quads the buffer holds vertices for, 0..m_quadCount
};
