/*
 * Implements the two kinds of vertex buffer and the allocator behind the buffer-object kind.
 * CreateVertexBuffer either records the caller's arrays or reserves bytes in a GL buffer object.
 * Small requests are carved first-fit from shared pools through NewPooledBuffer and its free
 * blocks, and ReleaseVertexBuffer gives the bytes back or deletes a pool once it is empty. Every
 * array-buffer binding goes through the state manager, and every path except Bind leaves buffer 0
 * bound when it finishes, which lets Bind skip re-pointing while its pool's buffer stays bound.
 * SetIndices rebases indices so that any buffer of a pool can draw through the pool-wide pointers,
 * and Draw checks those indices against the buffer's range first.
 */
#include "gl/buffermanager.h"

#include <algorithm>

#include "core/assert.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "gl/statemanager.h"

namespace {

const uint32_t VERTEX_BYTES = sizeof(vertex_t);

void VertexBufferStatus()
{
    BufferManager::GetInstance().PrintStatus();
}

void RegisterBufferManager()
{
    BufferManager::GetInstance().RegisterCommands();
}

void ReleaseBuffers()
{
    BufferManager::GetInstance().ReleaseAll();
}

// Evaluated at static initialisation: the comma expression creates the singleton, gives
// RegisterBufferManager to the engine under ENGINE_REGISTER_BUFFERS and gives ReleaseBuffers to
// the graphics hooks under ENGINE_GRAPHICS_BUFFERS; the bool only holds the expression.
[[maybe_unused]] const bool s_created =
    (BufferManager::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_BUFFERS, RegisterBufferManager),
     Engine_SetGraphics(ENGINE_GRAPHICS_BUFFERS, {ReleaseBuffers, nullptr, true}), true);

// Offsets of vertex_t fields as pointers: into the caller's memory, or from
// the start of the bound buffer object when base is null.
const void* FieldPointer(const vertex_t* base, size_t offset)
{
    return reinterpret_cast<const char*>(base) + offset;
}

const void* BufferOffset(size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

// With base null the pointers are byte offsets into whatever buffer is bound to the array target,
// so the same four calls serve every buffer of a pool; with a base they are client addresses and
// buffer 0 must be bound.
void PointClientArrays(const vertex_t* base)
{
    const GLFunctions& gl = GL();
    if (base) {
        gl.VertexPointer(3, GL_FLOAT, VERTEX_BYTES, FieldPointer(base, offsetof(vertex_t, position)));
        gl.NormalPointer(GL_FLOAT, VERTEX_BYTES, FieldPointer(base, offsetof(vertex_t, normal)));
        gl.TexCoordPointer(2, GL_FLOAT, VERTEX_BYTES, FieldPointer(base, offsetof(vertex_t, texCoord)));
        gl.ColorPointer(4, GL_FLOAT, VERTEX_BYTES, FieldPointer(base, offsetof(vertex_t, color)));
    } else {
        gl.VertexPointer(3, GL_FLOAT, VERTEX_BYTES, BufferOffset(offsetof(vertex_t, position)));
        gl.NormalPointer(GL_FLOAT, VERTEX_BYTES, BufferOffset(offsetof(vertex_t, normal)));
        gl.TexCoordPointer(2, GL_FLOAT, VERTEX_BYTES, BufferOffset(offsetof(vertex_t, texCoord)));
        gl.ColorPointer(4, GL_FLOAT, VERTEX_BYTES, BufferOffset(offsetof(vertex_t, color)));
    }
}

} // namespace

// --- VertexBuffer -------------------------------------------------------

void VertexBuffer::SetIndices(const GLuint* indices, int triangleCount)
{
    // Computed in 64 bits so triangleCount * 3 cannot overflow int before the check against
    // BUFFERMANAGER_MAX_INDICES.
    const int64_t indexCount = static_cast<int64_t>(triangleCount) * 3;
    ASSERT_RETURN(triangleCount>=0 && indexCount<=BUFFERMANAGER_MAX_INDICES);
    ASSERT_RETURN(indices!=0 || triangleCount==0);
    if (!m_isVBO) {
        m_tris = indices;
        m_triCount = triangleCount;
        return;
    }
    ASSERT_RETURN((m_offset%sizeof(vertex_t))==0);
    // Rebased indices address the pool buffer from its start; a sum past 32 bits
    // is kept at the largest value, which Draw refuses as out of range.
    const uint64_t base = m_offset / VERTEX_BYTES;
    // Example: a buffer at byte offset 960 starts at vertex 960 / 96 = 10, so its index 3 is
    // stored as 13, that vertex's place in the whole pool buffer.
    m_indexCopy.resize(static_cast<size_t>(indexCount));
    for (int64_t i = 0; i < indexCount; ++i)
        m_indexCopy[i] = static_cast<GLuint>(std::min<uint64_t>(indices[i] + base, 0xFFFFFFFFull));
    // With zero triangles m_tris becomes null, so Draw refuses until indices are set again.
    m_tris = triangleCount ? m_indexCopy.data() : nullptr;
    m_triCount = triangleCount;
}

void VertexBuffer::Update(const vertex_t* vertices, size_t byteCount)
{
    if (!m_isVBO) {
        // The count must fit an int, and a byteCount that is not a whole number of vertices loses
        // the partial one: 200 bytes give 2 vertices.
        ASSERT_RETURN(byteCount/sizeof(vertex_t)<=0x7FFFFFFF);
        m_vertices = vertices;
        m_vertexCount = static_cast<int>(byteCount / VERTEX_BYTES);
        return;
    }
    ASSERT_RETURN(byteCount<=m_size);
    // A null or empty update on a buffer object writes nothing and keeps the old contents.
    if (byteCount == 0 || !vertices)
        return;
    // BufferSubData writes to the buffer bound to the array target, so the buffer is bound for the
    // call and unbound after, keeping Bind the only path that leaves a binding.
    States().BindArrayBuffer(m_buffer);
    GL().BufferSubData(GL_ARRAY_BUFFER_ARB, m_offset, static_cast<GLsizeiptrARB>(byteCount), vertices);
    Unbind();
}

void VertexBuffer::Bind()
{
    if (!m_isVBO) {
        // Buffer 0 must be bound, or GL would read the client addresses as offsets into the last
        // bound buffer.
        States().BindArrayBuffer(0);
        PointClientArrays(m_vertices);
        return;
    }
    // Every buffer of this pool uses the same pointer set-up.
    if (States().Current().arrayBuffer == m_buffer)
        return;
    States().BindArrayBuffer(m_buffer);
    PointClientArrays(nullptr);
}

void VertexBuffer::SetAttributePointer(GLuint location, int kind)
{
    size_t offset;
    switch (kind) {
    case ATTRIBUTE_BINORMAL:
        offset = offsetof(vertex_t, binormal);
        break;
    case ATTRIBUTE_TANGENT:
        offset = offsetof(vertex_t, tangent);
        break;
    default:
        return; // ATTRIBUTE_WEIGHT has no data in vertex_t
    }
    // For the buffer-object kind the offset counts from the start of the pool buffer, matching the
    // rebased indices; GL records the array buffer bound at this call, so Bind must come first.
    const void* pointer = m_isVBO ? BufferOffset(offset) : FieldPointer(m_vertices, offset);
    GL().VertexAttribPointer(location, 3, GL_FLOAT, GL_TRUE, VERTEX_BYTES, pointer);
}

void VertexBuffer::Unbind()
{
    // The client kind never binds a buffer, and the check saves a state change when nothing is
    // bound.
    if (m_isVBO && States().Current().arrayBuffer != 0)
        States().BindArrayBuffer(0);
}

void* VertexBuffer::Map(GLenum access)
{
    if (!m_isVBO)
        return const_cast<vertex_t*>(m_vertices); // the caller's own, writable array
    States().BindArrayBuffer(m_buffer);
    // GL maps the whole buffer object, so the address is advanced by m_offset to this buffer's
    // first vertex; while it is mapped, no other buffer of the same pool can be mapped.
    char* mapped = static_cast<char*>(GL().MapBuffer(GL_ARRAY_BUFFER_ARB, access));
    // A binding left behind would let the next Bind of this pool skip its
    // pointer set-up while the pointers still aim at another buffer.
    Unbind();
    return mapped ? mapped + m_offset : nullptr;
}

GLboolean VertexBuffer::Unmap()
{
    if (!m_isVBO)
        return GL_FALSE;
    // UnmapBuffer acts on the buffer bound to the target, so the pool buffer is bound for the
    // call.
    States().BindArrayBuffer(m_buffer);
    GLboolean result = GL().UnmapBuffer(GL_ARRAY_BUFFER_ARB);
    Unbind();
    return result;
}

bool VertexBuffer::IndicesInRange(int indexCount) const
{
    // Example: a buffer-object buffer at offset 960 holding 480 bytes may name vertices [10, 15);
    // a client buffer with a null array may name none, so any index fails.
    uint64_t first = 0, end = 0; // vertices the indices may name: [first, end)
    if (m_isVBO) {
        first = m_offset / VERTEX_BYTES;
        end = first + m_size / VERTEX_BYTES;
    } else if (m_vertices) {
        end = static_cast<uint64_t>(m_vertexCount);
    }
    for (int i = 0; i < indexCount; ++i)
        if (m_tris[i] < first || m_tris[i] >= end)
            return false;
    return true;
}

void VertexBuffer::Draw(int indexCount)
{
    ASSERT_RETURN(m_tris!=0);
    // Example: 4 triangles give 12 indices, so Draw(12) draws them all and Draw(13) is refused.
    const int64_t available = static_cast<int64_t>(m_triCount) * 3;
    ASSERT_RETURN(indexCount>=0 && indexCount<=available);
    ASSERT_RETURN(IndicesInRange(indexCount));
    // Draws through the pointers set by the last Bind, so this buffer, or another of its pool,
    // must have been bound before.
    GL().DrawElements(m_primitive, indexCount, GL_UNSIGNED_INT, m_tris);
}

// --- BufferManager ------------------------------------------------------

BufferManager::~BufferManager()
{
    ReleaseAll();
}

const char* BufferManager::UsageLabel(GLenum usage)
{
    switch (usage) {
    case GL_STATIC_DRAW_ARB:
        return "STADR";
    case GL_DYNAMIC_DRAW_ARB:
        return "DYNDR";
    case GL_STREAM_DRAW_ARB:
        return "STRDR";
    default:
        return "OTHER";
    }
}

void BufferManager::Upload(GLuint buffer, uint32_t offset, uint32_t bytes, const vertex_t* vertices)
{
    States().BindArrayBuffer(buffer);
    // Without vertices the reservation is made and filled later by Update.
    if (vertices && bytes)
        GL().BufferSubData(GL_ARRAY_BUFFER_ARB, offset, bytes, vertices);
    // Bind skips its pointer set-up while its pool's buffer is bound, so only
    // Bind may leave a buffer bound.
    States().BindArrayBuffer(0);
}

VertexBuffer* BufferManager::CreateVertexBuffer(const vertex_t* vertices, int vertexCount, bool wantVBO,
                                                GLenum usage, const char* label, bool ownBuffer)
{
    // A null label is stored as an empty string so that messages and the listing can print it.
    const char* name = label ? label : "";
    if (vertexCount < 0) {
        Console().PrintError("Vertex buffer with %i vertices refused ^13(%s)\n", vertexCount, name);
        return nullptr;
    }
    // Without the capability, a request for a buffer object falls back to the client kind, so
    // callers learn the kind from IsVBO.
    if (!wantVBO || !States().Caps().vertexBufferObject) {
        VertexBuffer* vb = new VertexBuffer;
        vb->m_label = name;
        vb->m_vertices = vertices;
        vb->m_vertexCount = vertexCount;
        m_clientBuffers.push_front(vb);
        return vb;
    }

    // Example: 50,000,000 vertices take 4,800,000,000 bytes, more than 0xFFFFFFFF, and are
    // refused; the 64-bit product cannot wrap before the check.
    const uint64_t bytes64 = static_cast<uint64_t>(vertexCount) * VERTEX_BYTES;
    if (bytes64 > BUFFERMANAGER_MAX_BYTES) {
        Console().PrintError("Vertex buffer of %i vertices is too large ^13(%s)\n", vertexCount, name);
        return nullptr;
    }
    const uint32_t bytes = static_cast<uint32_t>(bytes64);
    // Example: 43,690 vertices are 4,194,240 bytes, under the 4,194,304-byte pool, and are pooled;
    // 43,691 vertices are 4,194,336 bytes and get their own buffer. A zero-vertex request is
    // pooled and takes no bytes.
    if (bytes < BUFFERMANAGER_POOL_BYTES && !ownBuffer)
        return NewPooledBuffer(vertices, bytes, usage, name);

    // Large and own requests get a buffer object of exactly their size and no free block.
    BufferPool* pool = new BufferPool;
    pool->size = bytes;
    pool->usage = usage;
    GL().GenBuffers(1, &pool->buffer);
    States().BindArrayBuffer(pool->buffer);
    // BufferData with null allocates uninitialised storage; Upload fills it only when vertices are
    // given.
    GL().BufferData(GL_ARRAY_BUFFER_ARB, bytes, nullptr, usage);
    Upload(pool->buffer, 0, bytes, vertices);
    // An own buffer is still a pool, holding one buffer and no free blocks, so release and the
    // listing treat it like any other.
    m_pools.push_back(pool);

    VertexBuffer* vb = new VertexBuffer;
    vb->m_isVBO = true;
    vb->m_label = name;
    vb->m_buffer = pool->buffer;
    vb->m_offset = 0;
    vb->m_size = bytes;
    vb->m_pool = pool;
    pool->buffers.push_back(vb);
    return vb;
}

VertexBuffer* BufferManager::NewPooledBuffer(const vertex_t* vertices, uint32_t bytes, GLenum usage,
                                             const char* label)
{
    VertexBuffer* vb = new VertexBuffer;
    vb->m_isVBO = true;
    vb->m_label = label;
    vb->m_size = bytes;

    // First fit, newest block first.
    for (FreeBlock* block : m_freeList) {
        // Blocks of another usage are passed over, since each pool's GL buffer was created with a
        // single usage hint.
        if (block->size < bytes || block->usage != usage)
            continue;
        BufferPool* pool = block->pool;
        Upload(block->buffer, block->offset, bytes, vertices);
        vb->m_buffer = block->buffer;
        vb->m_offset = block->offset;
        vb->m_pool = pool;
        pool->buffers.push_back(vb);
        // The request is cut from the front of the block, and since bytes is a whole number of
        // vertices the remainder's offset stays a multiple of 96; an exact fit removes the block.
        if (block->size > bytes) {
            block->offset += bytes;
            block->size -= bytes;
        } else {
            RemoveFreeBlock(block);
        }
        return vb;
    }

    // When no block fits, a new pool is made whose first bytes go to this request and whose rest
    // becomes one free block: a 9,600-byte request leaves a block at offset 9,600 of 4,184,704
    // bytes.
    BufferPool* pool = new BufferPool;
    pool->size = BUFFERMANAGER_POOL_BYTES;
    pool->usage = usage;
    GL().GenBuffers(1, &pool->buffer);
    States().BindArrayBuffer(pool->buffer);
    GL().BufferData(GL_ARRAY_BUFFER_ARB, BUFFERMANAGER_POOL_BYTES, nullptr, usage);
    Upload(pool->buffer, 0, bytes, vertices);

    FreeBlock* block = new FreeBlock;
    block->buffer = pool->buffer;
    block->offset = bytes;
    block->size = BUFFERMANAGER_POOL_BYTES - bytes;
    block->usage = usage;
    block->pool = pool;
    m_freeList.push_front(block);
    pool->freeBlocks.push_front(block);
    m_pools.push_back(pool);

    vb->m_buffer = pool->buffer;
    vb->m_offset = 0;
    vb->m_pool = pool;
    pool->buffers.push_back(vb);
    return vb;
}

void BufferManager::RemoveFreeBlock(FreeBlock* block)
{
    // Each block is on both the global list and its pool's list, and must leave both before it is
    // deleted.
    m_freeList.remove(block);
    block->pool->freeBlocks.remove(block);
    delete block;
}

void BufferManager::ReleaseVertexBuffer(VertexBuffer* vb)
{
    if (!vb)
        return;
    if (!vb->m_isVBO) {
        m_clientBuffers.remove(vb);
        delete vb;
        return;
    }

    BufferPool* pool = vb->m_pool;
    pool->buffers.erase(std::remove(pool->buffers.begin(), pool->buffers.end(), vb), pool->buffers.end());
    // While other buffers still use the pool, the released range goes back as free space.
    if (!pool->buffers.empty()) {
        // Merge with at most one neighbouring free block: the one behind, else the one in front.
        const uint32_t end = vb->m_offset + vb->m_size;
        // Example: releasing 480 bytes at offset 960 moves a block starting at 1,440 down to
        // offset 960; failing that, a block ending at 960 grows by 480; otherwise a new 480-byte
        // block is made at 960.
        FreeBlock* merged = nullptr;
        for (FreeBlock* block : pool->freeBlocks) {
            if (block->offset == end) {
                block->offset = vb->m_offset;
                block->size += vb->m_size;
                merged = block;
                break;
            }
        }
        if (!merged) {
            for (FreeBlock* block : pool->freeBlocks) {
                if (block->offset + block->size == vb->m_offset) {
                    block->size += vb->m_size;
                    merged = block;
                    break;
                }
            }
        }
        if (!merged) {
            FreeBlock* block = new FreeBlock;
            block->buffer = pool->buffer;
            block->offset = vb->m_offset;
            block->size = vb->m_size;
            block->usage = pool->usage;
            block->pool = pool;
            m_freeList.push_front(block);
            pool->freeBlocks.push_front(block);
        }
    } else {
        // With its last buffer gone, the whole GL buffer is deleted together with its free blocks,
        // for pooled and own buffers alike.
        m_pools.erase(std::remove(m_pools.begin(), m_pools.end(), pool), m_pools.end());
        if (States().Current().arrayBuffer == pool->buffer)
            States().BindArrayBuffer(0); // GL unbinds a deleted buffer; so must the record
        GL().DeleteBuffers(1, &pool->buffer);
        while (!pool->freeBlocks.empty())
            RemoveFreeBlock(pool->freeBlocks.front());
        delete pool;
    }
    delete vb;
}

void BufferManager::ReleaseAll()
{
    // Deletes every vertex buffer, including handles callers still hold; none may be used or
    // passed to ReleaseVertexBuffer afterwards.
    for (BufferPool* pool : m_pools) {
        if (States().Current().arrayBuffer == pool->buffer)
            States().BindArrayBuffer(0);
        GL().DeleteBuffers(1, &pool->buffer);
        for (VertexBuffer* vb : pool->buffers)
            delete vb;
        delete pool;
    }
    m_pools.clear();
    // Every free block is on m_freeList, so deleting through it frees each one exactly once; the
    // pools' own lists went away with the pools.
    for (FreeBlock* block : m_freeList)
        delete block;
    m_freeList.clear();
    for (VertexBuffer* vb : m_clientBuffers)
        delete vb;
    m_clientBuffers.clear();
}

void BufferManager::RegisterCommands()
{
    RegistryCommandDesc desc;
    desc.name = "Render_VertexBufferStatus";
    desc.callback = NewSlot(&VertexBufferStatus);
    Registry().AddCommand(desc);
}

void BufferManager::PrintStatus() const
{
    CEngineConsole& console = Console();
    console.Print("\n");
    console.Print("^6Vertex Buffer Status (VBO)\n");
    console.Print("^6ID Type  Size     Allocation File         \n");
    console.Print("^6-- ----- -------- ------------------------\n");
    // Buffer-object entries are listed by pool in creation order, then in allocation order within
    // each pool; client entries follow, newest first.
    for (const BufferPool* pool : m_pools)
        for (const VertexBuffer* vb : pool->buffers)
            console.Print("^13%02i %5s %08i %-25s\n", static_cast<int>(pool->buffer), UsageLabel(pool->usage),
                          static_cast<int>(vb->m_size), vb->m_label.c_str());
    console.Print("\n");
    console.Print("^6Vertex Buffer Status (Normal)\n");
    console.Print("^6# Verts  Allocation File         \n");
    console.Print("^6-------- ------------------------\n");
    for (const VertexBuffer* vb : m_clientBuffers)
        console.Print("^13%08i %-25s\n", vb->m_vertexCount, vb->m_label.c_str());
}
