// The state manager, vertex buffers and framebuffer objects against a real
// driver (Mesa llvmpipe through an offscreen EGL context): the cache is
// compared with what glGet* reports, and drawing is checked by reading pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "gl/buffermanager.h"
#include "gl/framebuffer.h"
#include "gl/renderbuffer.h"
#include "gl/statemanager.h"
#include "support/glcontext.h"
#include "support/testsupport.h"

namespace {

// Width and height of every offscreen surface and framebuffer, in pixels.
const int SIZE = 64; // pixels of every test surface

// Queries one integer of GL state; the value stays 0 if the query writes nothing.
GLint GetInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Queries one boolean of GL state, true only for GL_TRUE.
bool GetBool(GLenum name)
{
    GLboolean value = GL_FALSE;
    glGetBooleanv(name, &value);
    return value == GL_TRUE;
}

// An unsigned mask as glGetIntegerv reports it: clamped to the largest integer.
GLint AsQueried(GLuint mask)
{
    // 0xFFFFFFFF, the stencil mask with every bit set, is reported as 0x7FFFFFFF.
    return mask > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<GLint>(mask);
}

// Fills the capabilities as extension detection does on this driver.
void DetectCapabilities()
{
    // Reads each capability from the loaded extension flags and from the driver's fixed-function
    // texture unit count.
    StateCapabilities& caps = States().Caps();
    caps.multitexture = GLEW_ARB_multitexture;
    caps.maxTextureUnits = GetInt(GL_MAX_TEXTURE_UNITS_ARB);
    caps.cubeMap = GLEW_ARB_texture_cube_map;
    caps.vertexBufferObject = GLEW_ARB_vertex_buffer_object;
    caps.glsl = GLEW_ARB_shader_objects;
    caps.useShaderObjects = true;
    caps.framebufferObject = GLEW_EXT_framebuffer_object;
}

// Every field of the selected record against the current GL context.
void ExpectCacheMatchesGL()
{
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "before the queries";
    const StateManager& states = States();
    // Current() is not const, so the const reference is cast back to reach it.
    const StateContext& c = const_cast<StateManager&>(states).Current();
    EXPECT_EQ(c.lighting, glIsEnabled(GL_LIGHTING) == GL_TRUE);
    EXPECT_EQ(c.fog, glIsEnabled(GL_FOG) == GL_TRUE);
    EXPECT_EQ(c.depthTest, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
    EXPECT_EQ(c.alphaTest, glIsEnabled(GL_ALPHA_TEST) == GL_TRUE);
    EXPECT_EQ(c.blend, glIsEnabled(GL_BLEND) == GL_TRUE);
    EXPECT_EQ(c.cullFace, glIsEnabled(GL_CULL_FACE) == GL_TRUE);
    EXPECT_EQ(c.stencilTest, glIsEnabled(GL_STENCIL_TEST) == GL_TRUE);
    EXPECT_EQ(c.depthMask, GetBool(GL_DEPTH_WRITEMASK));
    EXPECT_EQ(GetInt(GL_STENCIL_WRITEMASK), AsQueried(c.stencilMask ? 0xFFFFFFFFu : 0u));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.colorMask[i], mask[i] == GL_TRUE) << "colour mask " << i;
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_DEPTH_FUNC)), c.depthFunc);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_CULL_FACE_MODE)), c.cullMode);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_BLEND_SRC)), c.blendSrc);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_BLEND_DST)), c.blendDst);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_ALPHA_TEST_FUNC)), c.alphaFunc);
    GLfloat alphaRef = -1;
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
    EXPECT_FLOAT_EQ(alphaRef, c.alphaRef);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_STENCIL_FUNC)), c.stencilFunc);
    EXPECT_EQ(GetInt(GL_STENCIL_REF), c.stencilRef);
    EXPECT_EQ(GetInt(GL_STENCIL_VALUE_MASK), AsQueried(c.stencilFuncMask));
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_STENCIL_FAIL)), c.stencilFail);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_STENCIL_PASS_DEPTH_FAIL)), c.stencilDepthFail);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_STENCIL_PASS_DEPTH_PASS)), c.stencilPass);
    EXPECT_EQ(static_cast<GLenum>(GetInt(GL_ACTIVE_TEXTURE)), c.activeUnitEnum);
    // The client active unit is compared only while the active unit is a fixed-function one.
    if (c.activeUnitIndex < states.Caps().maxTextureUnits) {
        EXPECT_EQ(static_cast<GLenum>(GetInt(GL_CLIENT_ACTIVE_TEXTURE)), c.activeUnitEnum);
    }
    EXPECT_EQ(static_cast<GLuint>(GetInt(GL_ARRAY_BUFFER_BINDING)), c.arrayBuffer);
    EXPECT_EQ(static_cast<GLuint>(GetInt(GL_FRAMEBUFFER_BINDING_EXT)), c.framebuffer);
    EXPECT_EQ(static_cast<GLuint>(GetInt(GL_RENDERBUFFER_BINDING_EXT)), c.renderbuffer);
    EXPECT_EQ(static_cast<GLuint>(GetInt(GL_CURRENT_PROGRAM)), c.program);

    // Units past this count have bindings but no enable flags to compare.
    const int fixedUnits = states.Caps().maxTextureUnits;
    // Each unit is made active in turn to query its binding, which changes GL's active unit.
    for (int i = 0; i < STATEMANAGER_MAX_TEXTURE_UNITS; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        const TextureUnitState& unit = c.units[i];
        const GLenum binding = unit.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D;
        EXPECT_EQ(static_cast<GLuint>(GetInt(binding)), unit.texture) << "unit " << i;
        // 2D and cube-map enables are fixed-function state, so they exist only on the first
        // fixedUnits units.
        if (i < fixedUnits) {
            EXPECT_EQ(unit.texture2D, glIsEnabled(GL_TEXTURE_2D) == GL_TRUE) << "unit " << i;
            EXPECT_EQ(unit.cubeMap, glIsEnabled(GL_TEXTURE_CUBE_MAP) == GL_TRUE) << "unit " << i;
        }
    }
    // Puts the active unit back to what the record says, so the loop leaves GL and the cache
    // agreeing.
    glActiveTexture(c.activeUnitEnum);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One offscreen context, current, with record 0 selected and reset.
class RendererGLTest : public ::testing::Test {
protected:
    // Creates and makes current an offscreen context, then resets the manager, fills the
    // capabilities and only then creates, selects and resets a state record read from that
    // context.
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        ASSERT_TRUE(m_context.Create(SIZE, SIZE)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        States().Reset();
        DetectCapabilities();
        States().SetContext(States().CreateContext());
        States().ResetState();
        States().ResetBindings();
    }
    void TearDown() override
    {
        // Buffers are released while the context is still current, so their delete calls reach it.
        BufferManager::GetInstance().ReleaseAll();
        CGLTestContext::ReleaseCurrent();
    }

    CGLTestContext m_context;
};

// The state is changed with direct GL calls, bypassing the cache.
TEST_F(RendererGLTest, ResetsPutAForeignStateIntoTheCache)
{
    // Whatever GL held before, the record describes it afterwards.
    GLuint textures[2];
    glGenTextures(2, textures);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // A unit beyond the first few, with its own binding to pick up.
    glActiveTexture(GL_TEXTURE12);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glActiveTexture(GL_TEXTURE5);
    glClientActiveTexture(GL_TEXTURE5);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ONE);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_EQUAL, 3, 7);
    glDisable(GL_CULL_FACE);
    glEnable(GL_FOG);

    // The state is reset first, then the bindings.
    States().ResetState();
    States().ResetBindings();
    ExpectCacheMatchesGL();
    // The reset leaves 2D texturing enabled on unit 0 even though only cube-map texturing was
    // enabled there before.
    EXPECT_TRUE(States().Current().units[0].texture2D);
    glDeleteTextures(2, textures);
}

TEST_F(RendererGLTest, SettersKeepTheCacheEqualToGL)
{
    StateManager& s = States();
    GLuint textures[3];
    glGenTextures(3, textures);
    s.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    s.SetDepthFunc(GL_LESS);
    s.SetAlphaFunc(GL_GREATER, 0.25f);
    s.SetAlphaTest(true);
    s.SetCullMode(GL_FRONT);
    s.SetDepthMask(false);
    s.SetStencilMask(true);
    s.SetStencilFunc(GL_EQUAL, 1, 0xFF);
    s.SetStencilOp(GL_KEEP, GL_INCR, GL_REPLACE);
    s.SetStencilTest(true);
    s.SetColorMask(true, false, true, false);
    s.SetLighting(true);
    s.SetActiveTexture(GL_TEXTURE0 + 2);
    s.BindTexture(GL_TEXTURE_2D, textures[0]);
    s.SetTexture2D(false);
    s.SetActiveTexture(GL_TEXTURE0 + 15); // a GLSL-only unit
    s.BindTexture(GL_TEXTURE_2D, textures[1]);
    s.SetActiveTexture(GL_TEXTURE0 + 1);
    s.BindTexture(GL_TEXTURE_CUBE_MAP, textures[2]);
    s.SetCubeMap(true);
    ExpectCacheMatchesGL();

    s.BindTexture(GL_TEXTURE_CUBE_MAP, 0); // also switches cube-map texturing off
    s.UnbindAllTextures();
    s.SetBlendFunc(GL_ONE, GL_ZERO);
    ExpectCacheMatchesGL();
    // Unbinding every texture leaves unit 1 active, the unit selected last.
    EXPECT_EQ(s.Current().activeUnitIndex, 1);
    // The test expects blending off after the one/zero factor pair.
    EXPECT_FALSE(s.Current().blend);
    glDeleteTextures(3, textures);
}

TEST_F(RendererGLTest, EachContextHasItsOwnRecord)
{
    CGLTestContext second;
    // The second context shares objects with the first.
    ASSERT_TRUE(second.Create(SIZE, SIZE, &m_context)) << second.Error();
    StateManager& s = States();
    s.SetBlendFunc(GL_SRC_ALPHA, GL_ONE);
    s.SetDepthTest(false);

    // After switching the current GL context, a new record is created and selected and read from
    // it before any setter runs.
    ASSERT_TRUE(second.MakeCurrent()) << second.Error();
    s.SetContext(s.CreateContext());
    s.ResetState();
    s.ResetBindings();
    s.SetCullFace(false);
    s.SetActiveTexture(GL_TEXTURE0 + 4);
    // The blend and depth-test changes made in the first context are not seen here.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    ExpectCacheMatchesGL();

    ASSERT_TRUE(m_context.MakeCurrent());
    // Record 0 is selected again to match the context just made current.
    s.SetContext(0);
    // The first context keeps its own state, including face culling, which was disabled only in
    // the second.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    ExpectCacheMatchesGL();
    // The first record still knows its context: a redundant request changes nothing.
    s.SetBlendFunc(GL_SRC_ALPHA, GL_ONE);
    ExpectCacheMatchesGL();

    // Switching back means selecting record 1 again after MakeCurrent, each time.
    ASSERT_TRUE(second.MakeCurrent());
    s.SetContext(1);
    ExpectCacheMatchesGL();
    ASSERT_TRUE(m_context.MakeCurrent());
    s.SetContext(0);
}

TEST_F(RendererGLTest, FramebufferCompletenessIsReportedWithItsMessage)
{
    CConsoleCapture capture;
    FrameBuffer frameBuffer;
    frameBuffer.Generate();
    ASSERT_NE(frameBuffer.GetId(), 0u);
    // A new framebuffer with nothing attached reports a missing attachment.
    EXPECT_FALSE(frameBuffer.IsComplete(false));
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_FALSE(frameBuffer.IsComplete(true));
    EXPECT_EQ(capture.All(), "^1Error: FBO Completeness Failed - Missing a attachment\n");
    // The check leaves the framebuffer bound.
    EXPECT_EQ(static_cast<GLuint>(GetInt(GL_FRAMEBUFFER_BINDING_EXT)), frameBuffer.GetId());

    // A texture without storage is an incomplete attachment.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    States().BindTexture(GL_TEXTURE_2D, texture);
    capture.Clear();
    frameBuffer.AttachTexture(GL_COLOR_ATTACHMENT0_EXT, texture);
    // The attachment refers to a texture with no image, so it is incomplete.
    EXPECT_FALSE(frameBuffer.IsComplete(true));
    EXPECT_EQ(capture.All(), "^1Error: FBO Completeness Failed - Incomplete attachments\n");

    // With storage and a depth renderbuffer it is complete and can be drawn into.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    RenderBuffer depth;
    depth.Generate();
    depth.Storage(GL_DEPTH_COMPONENT24, SIZE, SIZE);
    // Storage binds the renderbuffer, and GL reports it as bound.
    EXPECT_EQ(GetInt(GL_RENDERBUFFER_BINDING_EXT), static_cast<GLint>(depth.GetId()));
    frameBuffer.AttachRenderBuffer(GL_DEPTH_ATTACHMENT_EXT, depth);
    frameBuffer.AttachTexture(GL_COLOR_ATTACHMENT0_EXT, texture);
    capture.Clear();
    // Both attachments now have 64 x 64 storage, so the framebuffer is complete.
    EXPECT_TRUE(frameBuffer.IsComplete(true));
    EXPECT_TRUE(capture.Messages().empty());
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // The blue clear went into the attached texture.
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);

    // Deleting the bound framebuffer leaves GL and the record at 0; the window's is drawn again.
    const GLuint id = frameBuffer.GetId();
    // The second Delete does nothing, because the id is already 0.
    frameBuffer.Delete();
    frameBuffer.Delete();
    depth.Delete();
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_FALSE(glIsFramebufferEXT(id));
    ExpectCacheMatchesGL();
    glDeleteTextures(1, &texture);
}

TEST_F(RendererGLTest, WithoutTheCapabilityFramebuffersLeaveGLAlone)
{
    FrameBuffer frameBuffer;
    frameBuffer.Generate();
    // Turned off only after Generate, so a real name exists.
    States().Caps().framebufferObject = false;
    frameBuffer.Bind();
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(States().Current().framebuffer, 0u);
    // Turned back on so that Delete frees the name in GL.
    States().Caps().framebufferObject = true;
    frameBuffer.Delete();
}

// Vertices of a quad covering x0..x1 of the whole height, in one colour.
std::vector<vertex_t> Quad(float x0, float x1, float r, float g, float b)
{
    // Positions are meant for clip space: x from x0 to x1, y from -1 to 1.
    std::vector<vertex_t> quad(4);
    const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
    for (int i = 0; i < 4; ++i) {
        std::memset(&quad[i], 0, sizeof(vertex_t));
        quad[i].position[0] = corners[i][0];
        quad[i].position[1] = corners[i][1];
        // w of 1 and a +z normal; every other field is zeroed by the memset above.
        quad[i].positionW = 1;
        quad[i].normal[2] = 1;
        const float colour[4] = {r, g, b, 1};
        std::memcpy(quad[i].color, colour, sizeof(colour));
    }
    return quad;
}

// Reads one RGBA pixel at window coordinates x, y.
void ReadPixel(int x, int y, unsigned char out[4])
{
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

TEST_F(RendererGLTest, PooledBuffersShareOnePointerSetUpAndDrawTheirOwnVertices)
{
    ASSERT_TRUE(States().Caps().vertexBufferObject);
    BufferManager& buffers = BufferManager::GetInstance();
    const std::vector<vertex_t> left = Quad(-1, 0, 1, 0, 0), right = Quad(0, 1, 0, 0, 1);
    VertexBuffer* a = buffers.CreateVertexBuffer(left.data(), 4, true, GL_DYNAMIC_DRAW_ARB, "left");
    VertexBuffer* b = buffers.CreateVertexBuffer(right.data(), 4, true, GL_DYNAMIC_DRAW_ARB, "right");
    ASSERT_EQ(a->GetBuffer(), b->GetBuffer());
    // b starts 4 vertices of 96 bytes, that is 384 bytes, into the shared pool.
    ASSERT_EQ(b->GetOffset(), 4 * sizeof(vertex_t));
    const GLuint indices[6] = {0, 1, 2, 2, 3, 0};
    a->SetIndices(indices, 2);
    b->SetIndices(indices, 2);

    // With 2D texturing off, each pixel takes its vertex colour.
    States().SetTexture2D(false);
    // The colour array is enabled directly by the test.
    glEnableClientState(GL_COLOR_ARRAY);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    a->Bind();
    a->Draw(6);
    b->Bind(); // same pool: no new pointer set-up, the rebased indices find its vertices
    b->Draw(6);
    unsigned char pixel[4];
    // Samples the middle of the left half (red quad a) and then the right half (blue quad b).
    ReadPixel(SIZE / 4, SIZE / 2, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
    ReadPixel(3 * SIZE / 4, SIZE / 2, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);

    // Update rewrites only b's range.
    const std::vector<vertex_t> green = Quad(0, 1, 0, 1, 0);
    // Only b's 384 bytes are rewritten, so a still draws red.
    b->Update(green.data(), 4 * sizeof(vertex_t));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    a->Bind();
    a->Draw(6);
    b->Bind();
    b->Draw(6);
    ReadPixel(SIZE / 4, SIZE / 2, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    ReadPixel(3 * SIZE / 4, SIZE / 2, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    // Client memory after a buffer object: the array buffer is unbound first.
    const std::vector<vertex_t> white = Quad(-1, 1, 1, 1, 1);
    // No buffer object is asked for, so the vertices stay in the caller's memory.
    VertexBuffer* client = buffers.CreateVertexBuffer(white.data(), 4, false, GL_DYNAMIC_DRAW_ARB, "client");
    client->SetIndices(indices, 2);
    client->Bind();
    // Client pointers would be taken as offsets into a bound buffer, so Bind unbinds the array
    // buffer.
    EXPECT_EQ(GetInt(GL_ARRAY_BUFFER_BINDING), 0);
    client->Draw(6);
    ReadPixel(3 * SIZE / 4, SIZE / 2, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 255);
    glDisableClientState(GL_COLOR_ARRAY);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ExpectCacheMatchesGL();
}

TEST_F(RendererGLTest, VertexBufferStatusListsRealBufferObjects)
{
    BufferManager& buffers = BufferManager::GetInstance();
    // Commands persist between tests, so they are registered only once.
    if (!Registry().FindCommand("Render_VertexBufferStatus"))
        buffers.RegisterCommands();
    VertexBuffer* pooled = buffers.CreateVertexBuffer(nullptr, 1000, true, GL_STATIC_DRAW_ARB, "src/model/mesh:12");
    // 50000 x 96 = 4800000 bytes is more than a pool, so it gets a buffer object of exactly that
    // size.
    VertexBuffer* large = buffers.CreateVertexBuffer(nullptr, 50000, true, GL_DYNAMIC_DRAW_ARB, "src/model/big:40");
    std::vector<vertex_t> vertices(7);
    buffers.CreateVertexBuffer(vertices.data(), 7, false, GL_DYNAMIC_DRAW_ARB, "src/gui/font:3");

    GLint size = 0;
    ASSERT_TRUE(glIsBufferARB(pooled->GetBuffer()));
    // Binds directly to query sizes, bypassing the cache.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, pooled->GetBuffer());
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(size, static_cast<GLint>(BUFFERMANAGER_POOL_BYTES));
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, large->GetBuffer());
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(size, 50000 * 96);
    // Rebinds what the record holds, so the cache matches GL again.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, States().Current().arrayBuffer);

    CConsoleCapture capture;
    Registry().Execute("Render_VertexBufferStatus", false);
    char line[128];
    // Each row carries the buffer's real name; sizes are 96000 and 4800000 bytes.
    std::snprintf(line, sizeof(line), "^13%02u STADR 00096000 src/model/mesh:12        \n", pooled->GetBuffer());
    EXPECT_TRUE(capture.Contains(line)) << capture.All();
    std::snprintf(line, sizeof(line), "^13%02u DYNDR 04800000 src/model/big:40         \n", large->GetBuffer());
    EXPECT_TRUE(capture.Contains(line)) << capture.All();
    EXPECT_TRUE(capture.Contains("^6Vertex Buffer Status (Normal)\n"));
    EXPECT_TRUE(capture.Contains("^1300000007 src/gui/font:3           \n")) << capture.All();

    const GLuint pooledName = pooled->GetBuffer(), largeName = large->GetBuffer();
    buffers.ReleaseVertexBuffer(pooled);
    buffers.ReleaseVertexBuffer(large);
    // Each buffer was the only one in its pool, so both buffer objects are deleted.
    EXPECT_FALSE(glIsBufferARB(pooledName));
    EXPECT_FALSE(glIsBufferARB(largeName));
    capture.Clear();
    Registry().Execute("Render_VertexBufferStatus", false);
    // Released buffers drop out of the listing.
    EXPECT_FALSE(capture.Contains("src/model/"));
}

} // namespace
