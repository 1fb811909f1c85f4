#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "gl/buffermanager.h"
#include "gl/glrecorder.h"
#include "gl/statemanager.h"
#include "support/testsupport.h"

namespace {

// The recorded GL calls, each as text, compared in order.
typedef std::vector<std::string> Calls;

// Byte size of one pooled buffer object; the offset and size checks subtract carved ranges from
// it.
const uint32_t POOL = BUFFERMANAGER_POOL_BYTES;

// Searches every recorded fatal message for the substring, so a test can check an assertion's
// condition text without matching the whole message.
bool AssertionShown(const std::string& text)
{
    for (const std::string& shown : FatalRecorder::Texts())
        if (shown.find(text) != std::string::npos)
            return true;
    return false;
}

// Builds distinct vertex data: the x of vertex i is seed + i, so uploads made with different seeds
// can be told apart byte for byte after memcmp.
std::vector<vertex_t> MakeVertices(int count, float seed)
{
    std::vector<vertex_t> vertices(count);
    for (int i = 0; i < count; ++i) {
        // Zeroes every field, padding included, so whole vertices compare equal under memcmp.
        std::memset(&vertices[i], 0, sizeof(vertex_t));
        vertices[i].position[0] = seed + static_cast<float>(i);
        vertices[i].color[3] = 1.0f;
    }
    return vertices;
}

// Vertex buffer objects available, the recorder in place, no buffers held.
class BufferManagerTest : public ::testing::Test {
protected:
    // Resets the fatal recorder, the state manager and its capabilities first, then creates and
    // selects a state record and clears its bindings. Only after that are the shared buffers
    // dropped and the call log cleared, so each test's log starts empty.
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        States().Reset();
        States().Caps().vertexBufferObject = true;
        States().SetContext(States().CreateContext());
        States().ResetBindings();
        Buffers().ReleaseAll();
        m_gl.Clear();
    }
    // Releases every buffer so the shared manager holds nothing into the next test.
    void TearDown() override { Buffers().ReleaseAll(); }

    static BufferManager& Buffers() { return BufferManager::GetInstance(); }
    // Each buffer made here asks for a buffer object and is labelled "test:1", the label the
    // status listing prints.
    VertexBuffer* Create(int count, GLenum usage = GL_DYNAMIC_DRAW_ARB, const vertex_t* vertices = nullptr)
    {
        return Buffers().CreateVertexBuffer(vertices, count, true, usage, "test:1");
    }
    // Expects exactly one free block across all pools and returns it.
    const FreeBlock& OnlyFreeBlock()
    {
        EXPECT_EQ(Buffers().GetFreeList().size(), 1u);
        return *Buffers().GetFreeList().front();
    }

    // Records every GL call, the contents of each buffer's storage, and writes outside a buffer's
    // bounds.
    CGLRecorder m_gl;
};

TEST_F(BufferManagerTest, FirstRequestMakesAPoolAndTheNextIsCarvedBehindIt)
{
    const std::vector<vertex_t> first = MakeVertices(1000, 0.0f), second = MakeVertices(1000, 5000.0f);
    // The first request generates name 1, allocates a whole pool with no data, uploads 1000 x 96 =
    // 96000 bytes at offset 0 and unbinds.
    VertexBuffer* a = Create(1000, GL_DYNAMIC_DRAW_ARB, first.data());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glGenBuffers(1, 1)", "glBindBuffer(GL_ARRAY_BUFFER, 1)",
                                   "glBufferData(GL_ARRAY_BUFFER, 4194304, null, GL_DYNAMIC_DRAW)",
                                   "glBufferSubData(GL_ARRAY_BUFFER, 0, 96000)", "glBindBuffer(GL_ARRAY_BUFFER, 0)"}));
    EXPECT_TRUE(a->IsVBO());
    EXPECT_EQ(a->GetOffset(), 0u);
    EXPECT_EQ(a->GetSize(), 96000u);
    // What is left of the pool becomes one tail block behind the buffer.
    EXPECT_EQ(OnlyFreeBlock().offset, 96000u);
    EXPECT_EQ(OnlyFreeBlock().size, POOL - 96000u);

    // A second request of the same usage is carved from the tail: offset 96000, leaving the tail
    // at 192000.
    VertexBuffer* b = Create(1000, GL_DYNAMIC_DRAW_ARB, second.data());
    EXPECT_EQ(b->GetBuffer(), a->GetBuffer());
    EXPECT_EQ(b->GetOffset(), 96000u);
    EXPECT_EQ(OnlyFreeBlock().offset, 192000u);
    EXPECT_EQ(OnlyFreeBlock().size, POOL - 192000u);
    ASSERT_EQ(Buffers().GetPools().size(), 1u);
    // The pool lists its buffers in the order they were carved.
    EXPECT_EQ(Buffers().GetPools()[0]->buffers, (std::vector<VertexBuffer*>{a, b}));
    // The second upload landed at its offset.
    EXPECT_EQ(std::memcmp(m_gl.Storage(1).data() + 96000, second.data(), 96000), 0);
    // No upload wrote past the end of the 4194304 bytes of storage.
    EXPECT_EQ(m_gl.outOfRangeWrites, 0);
}

TEST_F(BufferManagerTest, AnotherUsageNeverTakesAFreeBlockOfTheFirst)
{
    VertexBuffer* dynamic = Create(10, GL_DYNAMIC_DRAW_ARB);
    // Usage picks the pool, so the static request opens a second pool at offset 0 even though the
    // dynamic pool has room.
    VertexBuffer* stat = Create(10, GL_STATIC_DRAW_ARB);
    EXPECT_NE(stat->GetBuffer(), dynamic->GetBuffer());
    EXPECT_EQ(stat->GetOffset(), 0u);
    EXPECT_EQ(Buffers().GetPools().size(), 2u);
    // Each pool contributes its own tail block to the shared free list.
    EXPECT_EQ(Buffers().GetFreeList().size(), 2u);
}

TEST_F(BufferManagerTest, RequestsOfPoolSizeGetADedicatedBuffer)
{
    // 43690 x 96 = 4194240 bytes fits in a pool, with 64 bytes to spare.
    VertexBuffer* pooled = Create(43690); // 4194240 bytes: just fits a pool
    // 43691 x 96 = 4194336 bytes is larger than a pool, so it gets a buffer object of exactly that
    // size.
    VertexBuffer* dedicated = Create(43691); // 4194336 bytes
    EXPECT_EQ(pooled->GetSize(), 4194240u);
    EXPECT_EQ(dedicated->GetSize(), 4194336u);
    EXPECT_NE(dedicated->GetBuffer(), pooled->GetBuffer());
    EXPECT_EQ(m_gl.Count("glBufferData(GL_ARRAY_BUFFER, 4194336, null, GL_DYNAMIC_DRAW)"), 1);
    ASSERT_EQ(Buffers().GetPools().size(), 2u);
    // The dedicated buffer is a pool of its own with no free blocks, so nothing else is ever
    // carved from it.
    EXPECT_TRUE(Buffers().GetPools()[1]->freeBlocks.empty());
    EXPECT_EQ(OnlyFreeBlock().size, POOL - 4194240u); // only the first pool's tail
}

TEST_F(BufferManagerTest, AnOwnBufferOfAnySizeStaysOutOfThePools)
{
    // An owner that maps its buffer while others map theirs: GL maps whole
    // buffer objects, so a pooled neighbour would be mapped twice.
    const std::vector<vertex_t> vertices = MakeVertices(10, 3.0f);
    VertexBuffer* pooled = Create(10);
    // The last argument asks for an own buffer: 10 x 96 = 960 bytes in a buffer object sized
    // exactly, filled with the given vertices.
    VertexBuffer* own =
        Buffers().CreateVertexBuffer(vertices.data(), 10, true, GL_DYNAMIC_DRAW_ARB, "test:2", true);
    VertexBuffer* next = Create(10);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsVBO());
    EXPECT_NE(own->GetBuffer(), pooled->GetBuffer());
    EXPECT_EQ(own->GetOffset(), 0u);
    EXPECT_EQ(own->GetSize(), 960u);
    EXPECT_EQ(m_gl.Count("glBufferData(GL_ARRAY_BUFFER, 960, null, GL_DYNAMIC_DRAW)"), 1);
    EXPECT_EQ(std::memcmp(m_gl.Storage(own->GetBuffer()).data(), vertices.data(), 960), 0);
    EXPECT_EQ(next->GetBuffer(), pooled->GetBuffer()) << "later requests still share the pool";
    ASSERT_EQ(Buffers().GetPools().size(), 2u);
    EXPECT_EQ(own->GetPool()->buffers, (std::vector<VertexBuffer*>{own}));
    EXPECT_TRUE(own->GetPool()->freeBlocks.empty());
    // Only the shared pool's tail is free; the own buffer adds no block.
    EXPECT_EQ(Buffers().GetFreeList().size(), 1u);

    const GLuint name = own->GetBuffer();
    // Releasing the only buffer of its pool deletes the buffer object and removes the pool.
    Buffers().ReleaseVertexBuffer(own);
    EXPECT_EQ(m_gl.Count("glDeleteBuffers(1, " + std::to_string(name) + ")"), 1);
    EXPECT_EQ(Buffers().GetPools().size(), 1u);
    // Without buffer objects the option changes nothing: a client buffer.
    States().Caps().vertexBufferObject = false;
    VertexBuffer* client =
        Buffers().CreateVertexBuffer(vertices.data(), 10, true, GL_DYNAMIC_DRAW_ARB, "test:3", true);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->IsVBO());
}

TEST_F(BufferManagerTest, FreedRangeIsReusedAndAnExactFitConsumesItsBlock)
{
    VertexBuffer* a = Create(1000);
    VertexBuffer* b = Create(500);
    Create(1000);
    // a covers [0, 96000), b covers [96000, 144000) and the third buffer covers [144000, 240000).
    Buffers().ReleaseVertexBuffer(b); // between two live buffers: a block of its own
    ASSERT_EQ(Buffers().GetFreeList().size(), 2u);
    // The free list puts newest blocks first, so the hole comes before the tail.
    const FreeBlock* hole = Buffers().GetFreeList().front();
    EXPECT_EQ(hole->offset, 96000u);
    EXPECT_EQ(hole->size, 48000u);

    // 500 vertices fill the 48000-byte hole exactly, so the block is removed rather than left at
    // size 0.
    VertexBuffer* reuse = Create(500);
    EXPECT_EQ(reuse->GetOffset(), 96000u);
    EXPECT_EQ(reuse->GetBuffer(), a->GetBuffer());
    EXPECT_EQ(OnlyFreeBlock().offset, 240000u); // only the tail is left
}

TEST_F(BufferManagerTest, ReleaseMergesWithOneNeighbour)
{
    // In front of the tail block: one block covering both.
    VertexBuffer* a = Create(1000);
    // a covers [0, 96000) and b covers [96000, 192000).
    VertexBuffer* b = Create(1000);
    // b's range touches the tail, so the tail grows back to start at 96000.
    Buffers().ReleaseVertexBuffer(b);
    EXPECT_EQ(OnlyFreeBlock().offset, 96000u);
    EXPECT_EQ(OnlyFreeBlock().size, POOL - 96000u);

    // Behind a free block: that block grows; a block on the other side stays apart.
    VertexBuffer* b2 = Create(1000);
    VertexBuffer* c = Create(1000);
    Create(1000);
    Buffers().ReleaseVertexBuffer(a);  // [0, 96000)
    Buffers().ReleaseVertexBuffer(c);  // [192000, 288000)
    Buffers().ReleaseVertexBuffer(b2); // joins c's block, not a's as well
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    // Reads the blocks straight from the pool, in list order.
    for (const FreeBlock* block : Buffers().GetPools()[0]->freeBlocks)
        blocks.push_back({block->offset, block->size});
    // Newest first: c's grown block, a's block, the tail behind the last buffer.
    EXPECT_EQ(blocks, (std::vector<std::pair<uint32_t, uint32_t>>{{96000u, 192000u}, {0u, 96000u},
                                                                   {384000u, POOL - 384000u}}));
}

TEST_F(BufferManagerTest, ReleasingTheLastBufferOfAPoolDeletesItAndItsBlocks)
{
    VertexBuffer* a = Create(100);
    VertexBuffer* b = Create(100);
    // A static buffer opens a second pool, which must survive the release below.
    Create(100, GL_STATIC_DRAW_ARB);
    Buffers().ReleaseVertexBuffer(a);
    // a's range sits in front of b, so it stays a block of its own.
    EXPECT_EQ(Buffers().GetFreeList().size(), 3u); // a's block, the dynamic tail, the static tail
    m_gl.Clear();
    // b is the last buffer of the dynamic pool, so buffer object 1 is deleted along with both of
    // that pool's blocks.
    Buffers().ReleaseVertexBuffer(b);
    EXPECT_EQ(m_gl.Count("glDeleteBuffers(1, 1)"), 1);
    EXPECT_FALSE(m_gl.BufferExists(1));
    ASSERT_EQ(Buffers().GetPools().size(), 1u);
    EXPECT_EQ(Buffers().GetPools()[0]->usage, static_cast<GLenum>(GL_STATIC_DRAW_ARB));
    EXPECT_EQ(OnlyFreeBlock().usage, static_cast<GLenum>(GL_STATIC_DRAW_ARB));
    Buffers().ReleaseVertexBuffer(nullptr); // harmless
}

TEST_F(BufferManagerTest, IndicesAreRebasedAndDrawsStayInsideTheBuffer)
{
    Create(1000);
    // The first buffer fills 96000 bytes, so this one starts 96000 / 96 = 1000 vertices into the
    // pool.
    VertexBuffer* vb = Create(4);
    ASSERT_EQ(vb->GetOffset(), 96000u);

    // No indices yet.
    m_gl.Clear();
    // Drawing before any indices are set trips the triangle-count assertion.
    vb->Draw(6);
    EXPECT_TRUE(AssertionShown("m_tris!=0 (src/gl/buffermanager:"));

    const GLuint indices[6] = {0, 1, 2, 2, 3, 0};
    vb->SetIndices(indices, 2);
    // Indices are stored rebased by the buffer's first vertex, 1000, so they address the pool from
    // its start.
    EXPECT_EQ(std::vector<GLuint>(vb->GetIndices(), vb->GetIndices() + 6),
              (std::vector<GLuint>{1000, 1001, 1002, 1002, 1003, 1000}));
    // The draw passes the stored rebased indices from client memory.
    vb->Draw(6);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, " +
                                   CGLRecorder::PointerText(vb->GetIndices()) + ")"}));

    // More indices than it holds, or an index past its four vertices: refused.
    const GLuint outside[3] = {0, 1, 4};
    // One refused draw: the indices and triangle count set, the count drawn, and the assertion
    // expected.
    struct Case {
        const GLuint* indices;
        int triangles;
        int drawCount;
        const char* assertion;
    };
    // Six indices are held, so drawing 7 or -3 is out of range; index 4 points past the four
    // vertices.
    const Case cases[] = {
        {indices, 2, 7, "indexCount>=0 && indexCount<=available"},
        {indices, 2, -3, "indexCount>=0 && indexCount<=available"},
        {outside, 1, 3, "IndicesInRange(indexCount)"},
    };
    // Each case starts with empty logs and expects the draw to emit no GL call at all.
    for (const Case& test : cases) {
        FatalRecorder::Reset();
        m_gl.Clear();
        vb->SetIndices(test.indices, test.triangles);
        vb->Draw(test.drawCount);
        EXPECT_TRUE(m_gl.Calls().empty()) << test.assertion;
        EXPECT_TRUE(AssertionShown(test.assertion)) << test.assertion;
    }
}

TEST_F(BufferManagerTest, UpdateWritesOnlyWhatWasReserved)
{
    Create(10);
    VertexBuffer* vb = Create(10);
    const std::vector<vertex_t> eleven = MakeVertices(11, 7.0f);
    m_gl.Clear();
    // 11 vertices are more than the 960 bytes reserved, so the update is refused before any
    // upload.
    vb->Update(eleven.data(), 11 * sizeof(vertex_t));
    EXPECT_TRUE(AssertionShown("byteCount<=m_size (src/gl/buffermanager:"));
    EXPECT_EQ(m_gl.Count("glBufferSubData("), 0);

    // A fitting update binds the pool, writes at the buffer's own offset 960 and unbinds.
    vb->Update(eleven.data(), 10 * sizeof(vertex_t));
    EXPECT_EQ(m_gl.Calls(), (Calls{"glBindBuffer(GL_ARRAY_BUFFER, 1)", "glBufferSubData(GL_ARRAY_BUFFER, 960, 960)",
                                   "glBindBuffer(GL_ARRAY_BUFFER, 0)"}));
    EXPECT_EQ(std::memcmp(m_gl.Storage(1).data() + 960, eleven.data(), 960), 0);
    EXPECT_EQ(m_gl.outOfRangeWrites, 0);
}

TEST_F(BufferManagerTest, OverLargeAndNegativeCountsAreRefused)
{
    CConsoleCapture capture;
    // 44739243 x 96 bytes is past 32 bits; a 32-bit product would wrap to 32 bytes.
    EXPECT_EQ(Create(44739243), nullptr);
    EXPECT_TRUE(capture.Contains("Vertex buffer of 44739243 vertices is too large"));
    // A negative count is refused too, and neither request creates a pool or allocates storage.
    EXPECT_EQ(Create(-1), nullptr);
    EXPECT_TRUE(Buffers().GetPools().empty());
    EXPECT_EQ(m_gl.Count("glBufferData("), 0);

    // Index counts past a GLsizei are refused as well.
    VertexBuffer* vb = Create(3);
    const GLuint indices[3] = {0, 1, 2};
    // 0x2AAAAAAB triangles need 3 x 0x2AAAAAAB = 0x80000001 indices, one more than the 32-bit
    // signed maximum.
    vb->SetIndices(indices, 0x2AAAAAAB);
    EXPECT_EQ(vb->GetTriangleCount(), 0);
    EXPECT_TRUE(AssertionShown("triangleCount>=0 && indexCount<=BUFFERMANAGER_MAX_INDICES"));
}

TEST_F(BufferManagerTest, BindSkipsThePointerSetUpWhileItsPoolStaysBound)
{
    VertexBuffer* a = Create(10);
    VertexBuffer* b = Create(10);
    m_gl.Clear();
    // The first Bind points every array at the pool's start with a 96-byte stride; normal, texture
    // and colour data start at byte 48, 64 and 72 of each vertex.
    a->Bind();
    const Calls setUp = {"glBindBuffer(GL_ARRAY_BUFFER, 1)", "glVertexPointer(3, GL_FLOAT, 96, 0)",
                         "glNormalPointer(GL_FLOAT, 96, 48)", "glTexCoordPointer(2, GL_FLOAT, 96, 64)",
                         "glColorPointer(4, GL_FLOAT, 96, 72)"};
    EXPECT_EQ(m_gl.Calls(), setUp);
    m_gl.Clear();
    // b shares the pool, and its rebased indices reach its vertices through the same pointers, so
    // nothing is emitted.
    b->Bind();
    EXPECT_TRUE(m_gl.Calls().empty());

    // Mapping leaves no binding behind, so the next Bind points the arrays again.
    void* mapped = b->Map(GL_WRITE_ONLY_ARB);
    EXPECT_EQ(mapped, m_gl.Storage(1).data() + 960);
    EXPECT_EQ(b->Unmap(), GL_TRUE);
    // After Unmap the record shows no array buffer bound, which is why the next Bind repeats the
    // set-up.
    EXPECT_EQ(States().Current().arrayBuffer, 0u);
    m_gl.Clear();
    b->Bind();
    EXPECT_EQ(m_gl.Calls(), setUp);

    m_gl.Clear();
    // Tangent and binormal data start at bytes 16 and 32 of each vertex; the weight request adds
    // no call here.
    b->SetAttributePointer(6, ATTRIBUTE_TANGENT);
    b->SetAttributePointer(7, ATTRIBUTE_BINORMAL);
    b->SetAttributePointer(8, ATTRIBUTE_WEIGHT);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glVertexAttribPointer(6, 3, GL_FLOAT, 1, 96, 16)",
                                   "glVertexAttribPointer(7, 3, GL_FLOAT, 1, 96, 32)"}));
}

TEST_F(BufferManagerTest, ClientBuffersPointAtTheCallersMemory)
{
    States().Caps().vertexBufferObject = false; // as in the editor: wantVBO is ignored
    std::vector<vertex_t> vertices = MakeVertices(8, 0.0f);
    // Without the capability a client buffer is made whatever is asked, and it makes no GL call.
    VertexBuffer* vb = Buffers().CreateVertexBuffer(vertices.data(), 8, true, GL_DYNAMIC_DRAW_ARB, "client:3");
    EXPECT_FALSE(vb->IsVBO());
    EXPECT_EQ(m_gl.Calls(), Calls{});
    // Map hands back the caller's memory itself, and Unmap reports GL_FALSE.
    EXPECT_EQ(vb->Map(GL_WRITE_ONLY_ARB), vertices.data());
    EXPECT_EQ(vb->Unmap(), GL_FALSE);

    // Bind points the arrays at the caller's memory plus the same field offsets used in a pool.
    vb->Bind();
    const char* base = reinterpret_cast<const char*>(vertices.data());
    auto at = [base](int offset) { return CGLRecorder::PointerText(base + offset); };
    EXPECT_EQ(m_gl.Calls(), (Calls{"glVertexPointer(3, GL_FLOAT, 96, " + at(0) + ")",
                                   "glNormalPointer(GL_FLOAT, 96, " + at(48) + ")",
                                   "glTexCoordPointer(2, GL_FLOAT, 96, " + at(64) + ")",
                                   "glColorPointer(4, GL_FLOAT, 96, " + at(72) + ")"}));

    // Fewer live vertices after Update: indices past them are not drawn.
    const GLuint indices[6] = {0, 1, 2, 4, 5, 6};
    vb->SetIndices(indices, 2);
    // Updating with 4 vertices lowers the live count from 8 to 4.
    vb->Update(vertices.data(), 4 * sizeof(vertex_t));
    EXPECT_EQ(vb->GetVertexCount(), 4);
    m_gl.Clear();
    // The first triangle uses indices 0 to 2 and is drawn; six indices reach 4 to 6, past the live
    // count, so that draw is refused.
    vb->Draw(3);
    vb->Draw(6);
    EXPECT_EQ(m_gl.Count("glDrawElements(GL_TRIANGLES, 3,"), 1);
    EXPECT_EQ(m_gl.Count("glDrawElements("), 1);
}

TEST_F(BufferManagerTest, StatusListsPooledAndClientBuffers)
{
    // Commands persist between tests, so they are registered only once.
    if (!Registry().FindCommand("Render_VertexBufferStatus"))
        Buffers().RegisterCommands();
    Create(1000);
    // A stream buffer with no data opens its own pool; 3 x 96 = 288 bytes.
    Buffers().CreateVertexBuffer(nullptr, 3, true, GL_STREAM_DRAW_ARB, "src/particle/beam:10");
    std::vector<vertex_t> vertices = MakeVertices(12, 0.0f);
    // A buffer that asks for no buffer object is a client buffer, listed by vertex count in the
    // second section.
    Buffers().CreateVertexBuffer(vertices.data(), 12, false, GL_DYNAMIC_DRAW_ARB, "src/gui/font:88");
    CConsoleCapture capture;
    Registry().Execute("Render_VertexBufferStatus", false);
    // Pooled rows show the buffer name, the usage label and the size in eight zero-padded digits;
    // 96000 bytes prints as 00096000.
    const std::string expected = std::string("\n") + "^6Vertex Buffer Status (VBO)\n" +
                                 "^6ID Type  Size     Allocation File         \n" +
                                 "^6-- ----- -------- ------------------------\n" +
                                 "^1301 DYNDR 00096000 test:1                   \n" +
                                 "^1302 STRDR 00000288 src/particle/beam:10     \n" + "\n" +
                                 "^6Vertex Buffer Status (Normal)\n" + "^6# Verts  Allocation File         \n" +
                                 "^6-------- ------------------------\n" + "^1300000012 src/gui/font:88          \n";
    EXPECT_EQ(capture.All(), expected);
    // Usages without a label of their own print as OTHER.
    EXPECT_STREQ(BufferManager::UsageLabel(GL_STATIC_DRAW_ARB), "STADR");
    EXPECT_STREQ(BufferManager::UsageLabel(GL_DYNAMIC_COPY_ARB), "OTHER");
}

} // namespace
