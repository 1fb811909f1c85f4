// The vertex buffer manager: where every drawable thing keeps its vertices.
//
// A vertex buffer is a run of vertex_t records plus a list of triangle
// indices, of one of two kinds:
// - client kind: the buffer only points at the caller's vertex and index
//   arrays (not owned; they must outlive the buffer) and draws from client
//   arrays. Every buffer is of this kind without vertex buffer objects.
// - buffer-object kind: the vertices live in a GL buffer object. Requests
//   under BUFFERMANAGER_POOL_BYTES share pooled buffer objects of that size,
//   carved first-fit from a free list of blocks of the same usage; larger ones,
//   and those that ask for it (ownBuffer: an owner that maps its buffer while
//   others map theirs, since GL maps a whole buffer object at once), get a
//   buffer object of their own. Indices are copied and rebased to the
//   start of the pool's buffer, so all buffers of a pool share one pointer
//   set-up and Bind can skip it while that buffer stays bound.
//
// Invariants: a buffer-object vertex buffer's offset is a multiple of 96; it
// never writes (Update) or draws (Draw) past the bytes and indices it holds;
// sizes are computed from counts in 64 bits and requests whose size does not
// fit 32 bits are refused. The caller owns each handle from
// CreateVertexBuffer until ReleaseVertexBuffer. Array-buffer bindings go
// through the state manager. Main thread only; GL calls need the current
// context.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "math/vertex.h"
#include "gl/glfunctions.h"

#define BUFFERMANAGER_POOL_BYTES 4194304u       // one shared pool buffer; requests this big get their own
#define BUFFERMANAGER_MAX_BYTES 0xFFFFFFFFull   // largest buffer-object reservation; larger requests are refused
#define BUFFERMANAGER_MAX_INDICES 0x7FFFFFFFll  // most indices one buffer holds (GLsizei)

// Generic attribute kinds of vertex_t, as GLSL program descriptions name them.
enum EVertexAttribute {
    ATTRIBUTE_BINORMAL = 0, // offset 32
    ATTRIBUTE_TANGENT = 1,  // offset 16
    ATTRIBUTE_WEIGHT = 2,   // no data in vertex_t: setting its pointer does nothing
    ATTRIBUTE_NUM_KINDS
};

struct BufferPool;
struct FreeBlock;
class BufferManager;

class VertexBuffer {
public:
    // Client kind: keeps the pointer and count. Buffer-object kind: keeps a
    // copy of the indices rebased by offset / 96. Refuses (assertion) a
    // negative or over-large count, or a null array with triangles.
    void SetIndices(const GLuint* indices, int triangleCount);
    // Client kind: keeps the pointer; vertexCount = byteCount / 96. Buffer-object
    // kind: writes byteCount bytes at its offset; more than it reserved is
    // refused with an assertion and nothing written.
    void Update(const vertex_t* vertices, size_t byteCount);
    // Points the client arrays (vertex, normal, texture coordinate, colour) at the vertices.
    void Bind();
    // Points generic attribute location at the kind's field (3 floats, stride 96).
    void SetAttributePointer(GLuint location, int kind);
    void Unbind();
    // Client kind: the caller's array. Buffer-object kind: the mapped address
    // of its first vertex, or null when GL cannot map.
    void* Map(GLenum access);
    // Client kind: 0. Buffer-object kind: GL's answer.
    GLboolean Unmap();
    // Draws indexCount indices as triangles. Refused with an assertion when no
    // indices are set, when indexCount exceeds them, or when a drawn index
    // names a vertex outside the buffer.
    void Draw(int indexCount);
    bool IsVBO() const { return m_isVBO; }

    const std::string& GetLabel() const { return m_label; }
    int GetVertexCount() const { return m_vertexCount; }
    const GLuint* GetIndices() const { return m_tris; }
    int GetTriangleCount() const { return m_triCount; }
    GLuint GetBuffer() const { return m_buffer; }
    uint32_t GetOffset() const { return m_offset; }
    uint32_t GetSize() const { return m_size; }
    BufferPool* GetPool() const { return m_pool; }

private:
    friend class BufferManager;
    VertexBuffer() = default;
    bool IndicesInRange(int indexCount) const;

    bool m_isVBO = false;
    std::string m_label;              // allocating source file and line
    const vertex_t* m_vertices = nullptr; // client kind: the caller's array
    int m_vertexCount = 0;            // client kind: vertices in it, >= 0
    const GLuint* m_tris = nullptr;   // triangle indices, 3 each; buffer-object kind: m_indexCopy
    int m_triCount = 0;               // triangles in m_tris, >= 0
    GLenum m_primitive = GL_TRIANGLES;
    GLuint m_buffer = 0;              // buffer-object kind: GL buffer name
    uint32_t m_offset = 0;            // buffer-object kind: bytes from the buffer start, multiple of 96
    uint32_t m_size = 0;              // buffer-object kind: bytes reserved
    BufferPool* m_pool = nullptr;     // buffer-object kind: owner of the GL buffer
    std::vector<GLuint> m_indexCopy;  // buffer-object kind: rebased indices
};

// A GL buffer object shared by the vertex buffers carved from it.
struct BufferPool {
    std::vector<VertexBuffer*> buffers; // carved from it, in allocation order
    GLuint buffer = 0;                  // GL buffer name
    uint32_t size = 0;                  // bytes of the GL buffer
    GLenum usage = 0;                   // GL_STATIC_DRAW_ARB, GL_DYNAMIC_DRAW_ARB, ...
    std::list<FreeBlock*> freeBlocks;   // its free ranges, newest first
};

// A free range inside a pool.
struct FreeBlock {
    GLuint buffer = 0;     // the pool's GL buffer name
    uint32_t size = 0;     // bytes
    uint32_t offset = 0;   // bytes from the buffer start, multiple of 96
    GLenum usage = 0;
    BufferPool* pool = nullptr;
};

class BufferManager : public CSingleton<BufferManager> {
public:
    ~BufferManager();

    // A buffer-object vertex buffer when the capability is there and wantVBO,
    // else a client-kind one; ownBuffer keeps a buffer object out of the
    // pools whatever its size. Returns null (with an error message) for a
    // negative count or one whose byte size does not fit 32 bits.
    VertexBuffer* CreateVertexBuffer(const vertex_t* vertices, int vertexCount, bool wantVBO, GLenum usage,
                                     const char* label, bool ownBuffer = false);
    // Returns the buffer's space and destroys it; null does nothing.
    void ReleaseVertexBuffer(VertexBuffer* vertexBuffer);
    // Deletes every pool's GL buffer, every vertex buffer and free block.
    void ReleaseAll();
    // Registers Render_VertexBufferStatus.
    void RegisterCommands();
    // Logs the listing of Render_VertexBufferStatus.
    void PrintStatus() const;

    const std::list<VertexBuffer*>& GetClientBuffers() const { return m_clientBuffers; }
    const std::list<FreeBlock*>& GetFreeList() const { return m_freeList; }
    const std::vector<BufferPool*>& GetPools() const { return m_pools; }

    // The listing's label of a usage: "STADR", "DYNDR", "STRDR" or "OTHER".
    static const char* UsageLabel(GLenum usage);

private:
    VertexBuffer* NewPooledBuffer(const vertex_t* vertices, uint32_t bytes, GLenum usage, const char* label);
    static void Upload(GLuint buffer, uint32_t offset, uint32_t bytes, const vertex_t* vertices);
    void RemoveFreeBlock(FreeBlock* block);

    std::list<VertexBuffer*> m_clientBuffers; // newest first
    std::list<FreeBlock*> m_freeList;         // newest first
    std::vector<BufferPool*> m_pools;         // creation order
};
