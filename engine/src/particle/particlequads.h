// CParticleQuads: the quad geometry that the emitter, spline emitter and beam
// hand to the renderer.
//
// Allocate fills a vertex array of 4 vertex_t per quad and an index array of
// two triangles per quad (4k, 4k+1, 4k+2, 4k+1, 4k+3, 4k+2:
// eQuadIndexOrder_EdgeFirst, math/quadindices.h); CreateBuffer makes the one
// vertex buffer over them. The systems then rewrite the quads in use between
// Map and Unmap, of one of two kinds, as the buffer's kind allows:
// - client kind (no vertex buffer objects): the buffer only points at the
//   array, Map answers the array itself and Unmap hands the quads to the
//   buffer. Nothing needs GL until Draw; the systems write when they update.
// - direct (buffer objects): the vertices and indices exist once, in the
//   buffer. CreateBuffer copies the array into a buffer object of the quads'
//   own (pooled ones cannot be mapped by two systems at once, and the particle
//   manager maps all its systems together), hands the indices to the buffer,
//   which keeps them rebased, and frees both arrays. Map maps the buffer
//   object without invalidating it, so fields a system leaves alone keep their
//   values (the emitter writes colours only while they change); it needs the
//   drawing context current, so the systems write just before drawing
//   (CParticleSystem::BeginBuild(true)). When GL reports the contents lost at
//   Unmap, nothing is drawn until the next Map, which first rewrites every
//   quad as it started (NeedsRefill tells the writer to write every field it
//   keeps too).
//
// Vertices start with normal (0, 0, -1), texture coordinates (0, 1), (0, 0),
// (1, 1), (1, 0) for the four corners, colour (1, 1, 1, 1) and every other
// field zero, so a program that reads the tangent or binormal sees zeros.
// Main thread only; the mapped vertices may be written from any thread
// between Map and Unmap.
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

    // Room for quadCount quads (0 or more), vertices and indices filled as
    // above; any buffer is released.
    void Allocate(int quadCount);
    // The four vertices every quad starts as, in corner order; a system that
    // rewrites whole vertices starts from these.
    static const vertex_t* GetCorners();
    // The vertex buffer over all quads (buffer object wanted, dynamic use),
    // holding the array's vertices as they are now; label names the
    // allocating source and line. A buffer object makes the quads direct.
    void CreateBuffer(const char* label);
    // The vertices of the first quadsInUse quads (clamped to those
    // allocated), to be written until Unmap: the array, or the mapped buffer
    // object when direct (needs the drawing context current). Null when
    // there is nothing to write or GL cannot map; Unmap is still due.
    vertex_t* Map(int quadsInUse);
    // Ends the write of the last Map: the quads it gave are what Draw draws
    // from now on (none when direct and GL lost the contents).
    void Unmap();
    // Direct quads whose contents GL lost: the next Map rewrites every quad
    // as it started, so its writer must write every field it keeps as well.
    bool NeedsRefill() const { return m_lost; }
    // Binds the buffer and runs the shader's passes, drawing six indices per
    // quad in use, at most as many quads as the last Unmap handed over (quads
    // born since then have no vertices in the buffer yet). screenSpace scales
    // by the screen's scale pair (ScreenInfo: window size over 640 x 480) and
    // 0 in z inside a pushed matrix. Nothing without a buffer or while
    // mapped; no passes without a shader. Needs a current GL context.
    void Draw(Shader* shader, int quadsInUse, bool screenSpace);
    // Releases the buffer and frees both arrays; safe to call twice.
    void Free();

    // The array; null when direct (the vertices are only in the buffer object).
    vertex_t* GetVertices() { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    const vertex_t* GetVertices() const { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    int GetQuadCount() const { return m_quadCount; }
    // Quads the buffer holds vertices for: those of the last Unmap.
    int GetUploadedQuads() const { return m_uploadedQuads; }
    VertexBuffer* GetBuffer() const { return m_buffer; }
    // True when the vertices live only in the buffer object.
    bool IsDirect() const { return m_direct; }

private:
    std::vector<vertex_t> m_vertices; // 4 per quad; empty when direct
    std::vector<GLuint> m_indices;    // 6 per quad; empty when direct
    int m_quadCount = 0;              // quads allocated, >= 0
    VertexBuffer* m_buffer = nullptr; // owned from CreateBuffer to Free
    bool m_direct = false;            // m_buffer is a buffer object and the only copy
    int m_uploadedQuads = 0;          // quads the buffer holds vertices for, 0..m_quadCount
    int m_mappedQuads = -1;           // quads the current Map gave; -1 outside Map .. Unmap
    bool m_bufferMapped = false;      // direct: GL has the buffer object mapped
    bool m_lost = false;              // direct: GL lost the contents at an Unmap
};
