// The renderer core against a real driver (Mesa llvmpipe through an offscreen
// EGL context): extension detection, frames through the offscreen target and
// the mesh queue, 2D mode, the debug overlays, the frame-rate panel, the
// console view and screenshots. Results are read back from the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "core/vfs.h"
#include "gui/font.h"
#include "renderer/consoleview.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "renderer/screenshot.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstagefixed.h"
#include "support/glcontext.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

// Size of the window SetUp creates; tests that need another size call Restart.
const int WIDTH = 128; // pixels of the usual test window
const int HEIGHT = 96;

// Signed channels so Near can take differences that go negative.
struct Rgb {
    int r, g, b;
};

// A window pixel, x from the left and y from the top.
Rgb Pixel(const Image& image, int x, int y)
{
    // The row is flipped because the image counts rows from the bottom while callers count from
    // the top.
    const uint8_t* p = image.GetPixel(x, image.height - 1 - y);
    return Rgb{p[0], p[1], p[2]};
}

bool Near(Rgb a, Rgb b, int tolerance = 2)
{
    // Inclusive per-channel tolerance: with the default 2, (253, 0, 0) is near RED but (252, 0, 0)
    // is not.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

int CountNear(const Image& image, Rgb colour, int tolerance = 2)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            count += Near(Pixel(image, x, y), colour, tolerance) ? 1 : 0;
    return count;
}

std::string Describe(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};
const Rgb BLACK{0, 0, 0};
const Rgb WHITE{255, 255, 255};

// A square of half-size s at depth z facing the camera, drawn with the
// white texture in one colour.
struct TestQuad {
    // Zero-initialised, so every vertex field the constructor does not set, such as normal x and
    // y, is 0.
    vertex_t vertices[4] = {};
    // Two triangles, (0, 1, 2) and (2, 1, 3), over corners ordered bottom-left, bottom-right,
    // top-left, top-right; they share the edge from bottom-right to top-left.
    GLuint indices[6] = {0, 1, 2, 2, 1, 3};
    float color[4] = {1, 1, 1, 1};
    RenderMesh mesh;

    TestQuad(float s, float z, Rgb c)
    {
        const float corners[4][2] = {{-s, -s}, {s, -s}, {-s, s}, {s, s}};
        for (int i = 0; i < 4; ++i) {
            vertex_t& v = vertices[i];
            v.position[0] = corners[i][0];
            v.position[1] = corners[i][1];
            v.position[2] = z;
            v.positionW = 1.0f;
            v.normal[2] = 1.0f;
            v.binormal[1] = 1.0f;
            v.tangent[0] = 1.0f;
            // Coordinates 0 or 1 by the sign of the corner, so the whole texture spans the square.
            v.texCoord[0] = corners[i][0] > 0 ? 1.0f : 0.0f;
            v.texCoord[1] = corners[i][1] > 0 ? 1.0f : 0.0f;
            for (int k = 0; k < 4; ++k)
                v.color[k] = 1.0f;
        }
        // Channels scaled to 0..1, e.g. 128 becomes about 0.502; alpha stays 1.
        color[0] = c.r / 255.0f;
        color[1] = c.g / 255.0f;
        color[2] = c.b / 255.0f;
        // The mesh points into this object's own arrays, which is why copying is deleted and the
        // TestQuad must outlive every use of mesh.
        mesh.vertices = vertices;
        mesh.vertexCount = 4;
        mesh.drawCount = 6;
        mesh.shader = Shaders().GetShader("$white");
        mesh.color = color;
        mesh.useColor = true;
        // The buffer is released again in the destructor; the last argument is a text tag given
        // with the buffer.
        mesh.vertexBuffer = BufferManager::GetInstance().CreateVertexBuffer(vertices, 4, false, GL_STATIC_DRAW_ARB,
                                                                             "tests/renderer/renderercore_gl_test");
        mesh.vertexBuffer->SetIndices(indices, 2);
        mesh.bounds.Build(vertices, indices, 2, true);
    }
    ~TestQuad() { BufferManager::GetInstance().ReleaseVertexBuffer(mesh.vertexBuffer); }
    TestQuad(const TestQuad&) = delete;
    TestQuad& operator=(const TestQuad&) = delete;
};

// Every name QueryHiding was asked for, in order, hidden ones included.
std::vector<std::string> s_askedExtensions;
std::vector<std::string> s_hiddenExtensions;

// Hidden names are recorded and then reported as missing; all others get the driver's answer from
// glewIsSupported.
bool QueryHiding(const char* name)
{
    s_askedExtensions.push_back(name);
    for (const std::string& hidden : s_hiddenExtensions)
        if (hidden == name)
            return false;
    return glewIsSupported(name);
}

class RendererGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters: the console and the fatal log are reset before anything can print; the
        // scratch folder is listed before the source data folder in the semicolon-separated search
        // path, so files written by tests land in it.
        TestInitConsole();
        FatalRecorder::Reset();
        m_dir = TestTempDir();
        testing::internal::CaptureStdout();
        vfs_startup((m_dir + ";" + std::string(VORLUME_SOURCE_DIR) + "/data").c_str());
        // The startup output is captured only to keep it off the test log and is thrown away.
        testing::internal::GetCapturedStdout();
        Start(WIDTH, HEIGHT);
    }

    void TearDown() override
    {
        // The renderer stops while the extension query hook is still set; the hook, the hidden
        // list and the renderer flags are then reset so none of them reach the next test.
        Stop();
        Renderer_SetExtensionQuery(nullptr);
        s_hiddenExtensions.clear();
        Renderer::GetInstance().Variables() = RendererVariables();
        vfs_shutdown();
        FatalRecorder::Reset();
    }

    // A window of width x height and a renderer started on it, as the
    // editor's first frame does it.
    void Start(int width, int height)
    {
        // An ASSERT failure in this helper ends only Start, not the test calling it.
        ASSERT_TRUE(m_context.Create(width, height)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        // Created after the context and before Initialize so it holds the startup messages
        // InitializeDetectsWhatTheDriverOffers checks.
        m_capture.reset(new CConsoleCapture);
        // The screen size and projection are set before Initialize, which builds the offscreen
        // target at that size; the first test checks its width equals WIDTH.
        GetScreenInfo().SetSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        Frustum::GetInstance().SetPerspective(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f,
                                              10000.0f, 60.0f);
        testing::internal::CaptureStdout();
        Renderer::GetInstance().Initialize();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Renderer::GetInstance().GetInitialized());
        // Fails if Initialize left a GL error pending.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void Stop()
    {
        // The console is closed and its font dropped before shutdown; the caches and buffers are
        // cleared while the context is still current, and the context is released and destroyed
        // last.
        ConsoleView_SetFont(nullptr);
        if (Console().IsVisible())
            Console().Toggle();
        Renderer::GetInstance().Shutdown();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        CFontCache::GetInstance().Clear();
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
        m_capture.reset();
        CGLTestContext::ReleaseCurrent();
        m_context.Destroy();
    }

    void Restart(int width, int height)
    {
        // Used when a test changes the size or installs an extension query, which only take effect
        // in Initialize.
        Stop();
        Start(width, height);
    }

    // The window after the frame.
    static Image Window()
    {
        Image image;
        image.ReadFrameBuffer();
        return image;
    }

    static GLint TextureWidth(Texture* texture)
    {
        // Leaves the texture bound, so a caller can go on querying it, as the resolution test does
        // for the height.
        texture->Bind();
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width;
    }

    CGLTestContext m_context;
    std::unique_ptr<CConsoleCapture> m_capture;
    std::string m_dir;
};

bool HasMessage(const CConsoleCapture& capture, const std::string& message)
{
    // Whole-message match, unlike Contains, which matches part of a message.
    for (const std::string& m : capture.Messages())
        if (m == message)
            return true;
    return false;
}

} // namespace

TEST_F(RendererGLTest, InitializeDetectsWhatTheDriverOffers)
{
    const StateCapabilities& caps = States().Caps();
    // llvmpipe offers every extension the renderer asks for.
    EXPECT_TRUE(caps.multitexture);
    EXPECT_GT(caps.maxTextureUnits, 1);
    EXPECT_TRUE(caps.textureCompression);
    EXPECT_TRUE(caps.cubeMap);
    EXPECT_TRUE(caps.anisotropic);
    EXPECT_GE(caps.maxAnisotropy, 1.0f);
    EXPECT_TRUE(caps.generateMipmap);
    EXPECT_TRUE(caps.vertexBufferObject);
    EXPECT_TRUE(caps.glsl);
    EXPECT_TRUE(caps.framebufferObject);
    // No GLX display behind an EGL context: no window-system multisampling.
    EXPECT_FALSE(caps.multisample);
    // None of these three features is reported by this driver.
    EXPECT_FALSE(caps.perPixelLighting || caps.registerCombiners || caps.vertexProgram);

    const CConsoleCapture& log = *m_capture;
    EXPECT_TRUE(HasMessage(log, "\n^6==== Initializing OpenGL ====^15\n"));
    EXPECT_TRUE(HasMessage(log, "\n^6==== Initializing Extensions ====\n"));
    EXPECT_TRUE(log.Contains(" ^5- ^15Renderer: ^13"));
    EXPECT_TRUE(log.Contains(" ^5- ^15Using GLEW: ^13"));
    EXPECT_TRUE(HasMessage(log, " ^5- ^15GL_ARB_multitexture\n"));
    EXPECT_TRUE(HasMessage(log, " ^5- ^15GL_EXT_framebuffer_object\n"));
    EXPECT_TRUE(log.Contains(" ^5-- ^15Max Texture Units: ^13"));
    EXPECT_TRUE(log.Contains(" ^5-- ^15GLSL Version: ^13"));
    EXPECT_FALSE(log.Contains("Missing one or more"));

    // The offscreen target is complete at the screen size.
    const GLuint id = Renderer::GetInstance().GetFrameBufferObject().GetId();
    ASSERT_NE(id, 0u);
    // Binding through States keeps its tracked state in step with GL; the window is bound again
    // afterwards.
    States().BindFramebuffer(id);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    States().BindFramebuffer(0);
    EXPECT_EQ(TextureWidth(Textures().GetFrameFront()), WIDTH);
    // Right after startup the texture shaders sample as the frame buffer is the front attachment.
    EXPECT_EQ(Textures().GetFrameBuffer()->glName, Textures().GetFrameFront()->glName);

    // Once only.
    FatalRecorder::Reset();
    // A second Initialize reports through the fatal log, with the failed condition in the text,
    // instead of starting again.
    Renderer::GetInstance().Initialize();
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("Renderer already initialized!\n\n!m_initialized"), std::string::npos);
}

TEST_F(RendererGLTest, GlslNeedsAllFourExtensions)
{
    s_hiddenExtensions = {"GL_ARB_fragment_shader"};
    // Cleared so only the queries made by the Restart count.
    s_askedExtensions.clear();
    Renderer_SetExtensionQuery(QueryHiding);
    Restart(WIDTH, HEIGHT);

    EXPECT_FALSE(States().Caps().glsl);
    // The line has no line break of its own.
    EXPECT_TRUE(HasMessage(*m_capture, " ^5-- ^13Missing one or more required extensions for GLSL."));
    EXPECT_FALSE(m_capture->Contains("GLSL Version"));
    // Asking stops at the first missing one.
    auto asked = [](const char* name) {
        return std::find(s_askedExtensions.begin(), s_askedExtensions.end(), name) != s_askedExtensions.end();
    };
    // Together with the existing note, this shows GL_ARB_shader_objects is asked after
    // GL_ARB_fragment_shader.
    EXPECT_TRUE(asked("GL_ARB_vertex_shader"));
    EXPECT_FALSE(asked("GL_ARB_shader_objects"));
    // Missing GLSL does not stop detection of other features.
    EXPECT_TRUE(States().Caps().framebufferObject);
}

TEST_F(RendererGLTest, WithoutFramebufferObjectsTheFrameGoesStraightToTheWindow)
{
    s_hiddenExtensions = {"GL_EXT_framebuffer_object"};
    Renderer_SetExtensionQuery(QueryHiding);
    Restart(WIDTH, HEIGHT);
    Renderer& renderer = Renderer::GetInstance();
    EXPECT_FALSE(States().Caps().framebufferObject);
    EXPECT_EQ(renderer.GetFrameBufferObject().GetId(), 0u);

    TestQuad quad(2.0f, -10.0f, RED);
    renderer.BeginFrame();
    GLint bound = -1;
    // Binding 0 means drawing goes to the window itself.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    renderer.DrawMesh(&quad.mesh);
    const GLuint frameName = Textures().GetFrameBuffer()->glName;
    renderer.CopyFrameBuffer(); // nothing to copy
    EXPECT_EQ(renderer.GetFrameTarget(), 0);
    // With no offscreen target, copying swaps no texture.
    EXPECT_EQ(Textures().GetFrameBuffer()->glName, frameName);
    renderer.EndFrame(false);
    const Image window = Window();
    EXPECT_TRUE(Near(Pixel(window, WIDTH / 2, HEIGHT / 2), RED)) << Describe(Pixel(window, WIDTH / 2, HEIGHT / 2));
    // A corner keeps the black clear colour.
    EXPECT_TRUE(Near(Pixel(window, 1, 1), BLACK));
}

TEST_F(RendererGLTest, ARedQuadThroughTheFrameAndTheQueueReadsBackRed)
{
    Renderer& renderer = Renderer::GetInstance();
    TestQuad quad(2.0f, -10.0f, RED);
    renderer.BeginFrame();
    // false pushes the mesh as opaque; RenderQueue draws and empties the queue, shown by the
    // opaque count of 0.
    renderer.PushMesh(&quad.mesh, false);
    renderer.RenderQueue();
    EXPECT_EQ(renderer.GetNumOpaque(), 0u);
    EXPECT_EQ(renderer.EndFrame(false), false);
    EXPECT_TRUE(FatalRecorder::Texts().empty());

    const Image window = Window();
    ASSERT_EQ(window.width, WIDTH);
    ASSERT_EQ(window.height, HEIGHT);
    EXPECT_TRUE(Near(Pixel(window, WIDTH / 2, HEIGHT / 2), RED)) << Describe(Pixel(window, WIDTH / 2, HEIGHT / 2));
    EXPECT_TRUE(Near(Pixel(window, 2, 2), BLACK));
    EXPECT_TRUE(Near(Pixel(window, WIDTH - 3, HEIGHT - 3), BLACK));
    // The square is centred and symmetric: the copy to the window is neither flipped nor shifted.
    const int redCount = CountNear(window, RED);
    EXPECT_GT(redCount, 100);
    int left = WIDTH, top = HEIGHT, right = -1, bottom = -1;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (Near(Pixel(window, x, y), RED)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A centred shape has left + right = WIDTH - 1: red from column 40 to 87 sums to 127. The
    // tolerance of 1 allows for rounding at the edges.
    EXPECT_NEAR(left + right, WIDTH - 1, 1);
    EXPECT_NEAR(top + bottom, HEIGHT - 1, 1);
}

TEST_F(RendererGLTest, QueuedMeshesDrawOpaqueFirstThenTransparentInPushOrder)
{
    // Coincident squares: with the stages' depth test the one drawn last shows.
    struct Push {
        Rgb colour;
        bool transparent;
    };
    struct Case {
        const char* name;
        std::vector<Push> pushes;
        Rgb expected;
    } cases[] = {
        {"transparent pushed first still goes last", {{GREEN, true}, {RED, false}}, GREEN},
        {"only transparent, in push order", {{RED, true}, {GREEN, true}}, GREEN},
        {"only opaque, in push order", {{GREEN, false}, {RED, false}}, RED},
    };
    Renderer& renderer = Renderer::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TestQuad>> quads;
        renderer.BeginFrame();
        for (const Push& push : c.pushes) {
            // The quads live in the vector until the end of the case, so every queued mesh is
            // valid while RenderQueue draws it.
            quads.emplace_back(new TestQuad(2.0f, -10.0f, push.colour));
            renderer.PushMesh(&quads.back()->mesh, push.transparent);
        }
        renderer.RenderQueue();
        EXPECT_EQ(renderer.GetNumOpaque(), 0u);
        EXPECT_EQ(renderer.GetNumTransparent(), 0u);
        renderer.EndFrame(false);
        const Rgb centre = Pixel(Window(), WIDTH / 2, HEIGHT / 2);
        EXPECT_TRUE(Near(centre, c.expected)) << Describe(centre);
    }
}

TEST_F(RendererGLTest, The1025thPushIsReportedAndDropped)
{
    Renderer& renderer = Renderer::GetInstance();
    RenderMesh mesh;
    // The same mesh is pushed each time; every third push goes to the transparent list, so the
    // limit is checked against the sum of both lists.
    for (int i = 0; i < RENDERER_MAX_MESHES; ++i)
        renderer.PushMesh(&mesh, i % 3 == 0);
    EXPECT_TRUE(FatalRecorder::Texts().empty());
    // The push past the limit reports the failed condition and is dropped, leaving the total at
    // the limit.
    renderer.PushMesh(&mesh, false);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("((m_renderVectorTransparentEnd+m_renderVectorEnd)< RENDERER_MAX_MESHES)"),
              std::string::npos);
    EXPECT_EQ(renderer.GetNumOpaque() + renderer.GetNumTransparent(), static_cast<uint32_t>(RENDERER_MAX_MESHES));
}

TEST_F(RendererGLTest, SetResolutionRebuildsTheOffscreenTarget)
{
    struct Case {
        // The size asked for, then the size the target must get: any zero dimension becomes 1,
        // others are kept.
        uint32_t width, height;   // given
        GLint keptWidth, keptHeight;
    } cases[] = {
        {32, 24, 32, 24}, {77, 13, 77, 13}, {1, 1, 1, 1},
        // A minimised window: never a zero-sized, incomplete target.
        {0, 0, 1, 1}, {0, 17, 1, 17}, {40, 0, 40, 1}, {WIDTH, HEIGHT, WIDTH, HEIGHT},
    };
    Renderer& renderer = Renderer::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        renderer.SetResolution(c.width, c.height);
        EXPECT_TRUE(FatalRecorder::Texts().empty());
        const ScreenInfo& screen = GetScreenInfo();
        // Stays finite for a zero height because the height is kept at least 1.
        EXPECT_TRUE(std::isfinite(screen.aspect));
        EXPECT_EQ(static_cast<GLint>(screen.width), c.keptWidth);

        const GLuint id = renderer.GetFrameBufferObject().GetId();
        ASSERT_NE(id, 0u);
        States().BindFramebuffer(id);
        EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        States().BindFramebuffer(0);
        // Both attachments follow the new size; TextureWidth leaves each texture bound so the
        // height query reads the same one.
        for (Texture* texture : {Textures().GetFrameFront(), Textures().GetFrameBack()}) {
            EXPECT_EQ(TextureWidth(texture), c.keptWidth);
            GLint height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            EXPECT_EQ(height, c.keptHeight);
        }
        EXPECT_EQ(Textures().GetFrameBuffer()->glName, Textures().GetFrameFront()->glName);
        EXPECT_EQ(Textures().GetFrameBuffer()->width, c.keptWidth);
        // The depth renderbuffer must match the colour attachments for the target to stay
        // complete.
        States().BindRenderbuffer(renderer.GetDepthRenderBuffer().GetId());
        GLint depthWidth = 0, depthHeight = 0;
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &depthWidth);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &depthHeight);
        EXPECT_EQ(depthWidth, c.keptWidth);
        EXPECT_EQ(depthHeight, c.keptHeight);
        States().BindRenderbuffer(0);
        // Checked for each size, so a resize that leaves an error pending fails at its own case.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(RendererGLTest, CopyFrameBufferHandsTheSceneToTheOtherAttachment)
{
    Renderer& renderer = Renderer::GetInstance();
    TestQuad quad(2.0f, -10.0f, RED);
    Texture* front = Textures().GetFrameFront();
    Texture* back = Textures().GetFrameBack();

    renderer.BeginFrame();
    renderer.DrawMesh(&quad.mesh);
    renderer.CopyFrameBuffer();
    // Target 1 draws into GL_COLOR_ATTACHMENT1_EXT while the frame buffer texture still names the
    // front one.
    EXPECT_EQ(renderer.GetFrameTarget(), 1);
    EXPECT_EQ(Textures().GetFrameBuffer()->glName, front->glName);
    // The other attachment now holds the scene and is being drawn into.
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_COLOR_ATTACHMENT1_EXT);
    unsigned char pixel[4] = {};
    glReadBuffer(GL_COLOR_ATTACHMENT1_EXT);
    glReadPixels(WIDTH / 2, HEIGHT / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The read buffer goes back to attachment 0 so later reads are unaffected.
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);

    // A shader sampling $framebuffer copies again before its first pass: the
    // scene goes back to the front attachment, which $framebuffer then names.
    TestQuad sampler(1.0f, -9.0f, WHITE);
    // Nearer than the red quad (z -9) and half its size, so it covers the centre with the sampled
    // scene.
    sampler.mesh.shader = Shaders().GetShader("$framebuffer");
    renderer.DrawMesh(&sampler.mesh);
    // The second copy swaps back: target 0, and the frame buffer texture now names the back
    // attachment.
    EXPECT_EQ(renderer.GetFrameTarget(), 0);
    EXPECT_EQ(Textures().GetFrameBuffer()->glName, back->glName);
    renderer.EndFrame(false);
    EXPECT_TRUE(FatalRecorder::Texts().empty());
    const Image window = Window();
    // Tolerance 8 allows for sampling the copied scene rather than drawing red directly.
    EXPECT_TRUE(Near(Pixel(window, WIDTH / 2, HEIGHT / 2), RED, 8)) << Describe(Pixel(window, WIDTH / 2, HEIGHT / 2));
    EXPECT_TRUE(Near(Pixel(window, 1, 1), BLACK));
}

TEST_F(RendererGLTest, WireFrameDrawsTheWholeFrameAsLines)
{
    Renderer& renderer = Renderer::GetInstance();
    TestQuad quad(2.0f, -10.0f, RED);
    // Wire mode first, then fill, with the same quad each frame.
    for (bool wire : {true, false}) {
        SCOPED_TRACE(wire);
        renderer.Variables().wireFrame = wire;
        renderer.BeginFrame();
        GLint modes[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], wire ? GL_LINE : GL_FILL);
        renderer.DrawMesh(&quad.mesh);
        renderer.EndFrame(false);
        const Image window = Window();
        // Lines only: the outline is red, the middle stays clear.
        EXPECT_GT(CountNear(window, RED), 0);
        // (+3, +6) from the centre lies inside the square but off the shared diagonal, which wire
        // mode also draws as a line, so only the filled square reaches it.
        EXPECT_EQ(Near(Pixel(window, WIDTH / 2 + 3, HEIGHT / 2 + 6), BLACK), wire);
    }
    // An empty frame with the flag off puts the polygon mode back to fill before later tests.
    renderer.Variables().wireFrame = false;
    renderer.BeginFrame();
    renderer.EndFrame(false);
}

TEST_F(RendererGLTest, DebugOverlaysDrawInTheirColours)
{
    const Rgb YELLOW{255, 255, 0};
    const Rgb ORANGE{255, 128, 0};
    const Rgb BLUE{0, 0, 255};
    struct Case {
        const char* name;
        // Member pointer into RendererVariables, so one loop switches each overlay flag in turn.
        bool RendererVariables::*variable;
        std::vector<Rgb> colours;
    } cases[] = {
        {"r_drawTris", &RendererVariables::drawTris, {WHITE}},
        {"r_drawBoxes", &RendererVariables::drawBoxes, {YELLOW}},
        {"r_drawVerticies", &RendererVariables::drawVertices, {ORANGE}},
        {"r_drawNormals", &RendererVariables::drawNormals, {GREEN, BLUE}}, // binormal up, tangent right
    };
    Renderer& renderer = Renderer::GetInstance();
    // A dark red square, so that no overlay colour is already on screen.
    TestQuad quad(2.0f, -10.0f, Rgb{128, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool on : {false, true}) {
            // All flags go back to their defaults each pass, so only the overlay under test can
            // add its colour.
            renderer.Variables() = RendererVariables();
            renderer.Variables().*c.variable = on;
            renderer.BeginFrame();
            renderer.DrawMesh(&quad.mesh);
            renderer.EndFrame(false);
            const Image window = Window();
            for (Rgb colour : c.colours)
                EXPECT_EQ(CountNear(window, colour, 3) > 0, on) << Describe(colour) << (on ? " on" : " off");
            // The mesh itself is still drawn, and texturing and lighting are as before.
            EXPECT_GT(CountNear(window, Rgb{128, 0, 0}, 3), 0);
            // The overlays leave texturing on unit 0 and lighting as the mesh draw needs them.
            EXPECT_TRUE(States().Current().units[0].texture2D);
            EXPECT_FALSE(States().Current().lighting);
        }
    }
}

TEST_F(RendererGLTest, TwoDModeHasItsOriginAtTheTopLeft)
{
    Renderer& renderer = Renderer::GetInstance();
    renderer.BeginFrame();
    // Depths before Begin2D, to check End2D pops exactly what Begin2D pushed.
    GLint projectionDepth = 0, modelviewDepth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);

    renderer.Begin2D();
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Column-major matrix: element 0 maps x 0..WIDTH onto -1..1, and a negative element 5 maps y 0
    // to the top.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / WIDTH);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / HEIGHT); // y grows downwards
    EXPECT_FALSE(States().Current().depthTest);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // Texturing off so the quads show only the glColor; it is switched back on before End2D.
    States().SetTexture2D(false);
    glColor3f(0.0f, 1.0f, 0.0f);
    const int position[2] = {0, 0};
    const int size[2] = {WIDTH / 2, HEIGHT / 2};
    // Integer overload: the top-left quarter, pixels 0..63 by 0..47, in green.
    renderer.DrawQuad(position, size);
    const float positionF[2] = {WIDTH / 2.0f, HEIGHT / 2.0f};
    const float sizeF[2] = {WIDTH / 4.0f, HEIGHT / 4.0f};
    glColor3f(1.0f, 0.0f, 0.0f);
    // Float overload: from the centre with a quarter of the size, so red covers 64..95 by 48..71.
    renderer.DrawQuad(positionF, sizeF);
    States().SetTexture2D(true);
    renderer.End2D();

    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelviewDepth);
    renderer.EndFrame(false);

    const Image window = Window();
    struct Probe {
        int x, y;
        Rgb expected;
    } probes[] = {
        {0, 0, GREEN}, {WIDTH / 2 - 1, HEIGHT / 2 - 1, GREEN}, {WIDTH / 2, 0, BLACK}, {0, HEIGHT / 2, BLACK},
        {WIDTH / 2, HEIGHT / 2, RED}, {WIDTH * 3 / 4 - 1, HEIGHT * 3 / 4 - 1, RED}, {WIDTH * 3 / 4, HEIGHT * 3 / 4, BLACK},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(Pixel(window, p.x, p.y), p.expected)) << p.x << "," << p.y << " " << Describe(Pixel(window, p.x, p.y));
}

TEST_F(RendererGLTest, ShaderRectanglesCoverTheirRectangleAsPlainQuadOrNineSlice)
{
    Renderer& renderer = Renderer::GetInstance();
    Shader* shader = Shaders().GetShader("$white");
    // The test writes the GUI sizes of the single fixed stage of $white directly.
    ASSERT_EQ(shader->GetNumFixedStages(), 1u);
    ShaderStage* stage = shader->GetFixedStage(0);
    const float position[2] = {16.0f, 8.0f};
    const float size[2] = {40.0f, 24.0f};
    for (bool nineSlice : {false, true}) {
        SCOPED_TRACE(nineSlice ? "nine-slice" : "plain");
        // An image size of 0 draws the plain quad; 64 draws nine slices with 8-unit image borders
        // shown as 6-pixel borders.
        const float image = nineSlice ? 64.0f : 0.0f;
        stage->m_guiImageSize[0] = stage->m_guiImageSize[1] = image;
        stage->m_guiImageBorderSize[0] = stage->m_guiImageBorderSize[1] = 8.0f;
        stage->m_guiBorderSize[0] = stage->m_guiBorderSize[1] = 6.0f;
        renderer.BeginFrame();
        renderer.Begin2D();
        // A null shader draws nothing, so it adds no white.
        renderer.DrawShaderRect(nullptr, position, size); // nothing
        renderer.DrawShaderRect(shader, position, size);
        renderer.End2D();
        renderer.EndFrame(false);
        const Image window = Window();
        // Exactly 40 x 24 = 960 white pixels in both modes: the slices leave no gap and nothing
        // spills past the rectangle, whose last pixel is (16 + 39, 8 + 23) = (55, 31).
        EXPECT_EQ(CountNear(window, WHITE), 40 * 24);
        EXPECT_TRUE(Near(Pixel(window, 16, 8), WHITE));
        EXPECT_TRUE(Near(Pixel(window, 55, 31), WHITE));
        EXPECT_TRUE(Near(Pixel(window, 15, 8), BLACK));
        EXPECT_TRUE(Near(Pixel(window, 56, 32), BLACK));
    }
}

TEST_F(RendererGLTest, TheFrameRatePanelAndTheConsoleViewDrawOverTheFrame)
{
    Renderer& renderer = Renderer::GetInstance();
    // The panel covers (0, 430)-(150, 480) of the virtual 640 x 480 screen;
    // the console view covers the top of the window, here all of it.
    const ScreenInfo& screen = GetScreenInfo();
    // The panel's edges scale from the virtual screen; if both scales are 128 / 640 = 0.2, the
    // panel spans columns 0..29 and rows 86..95, 300 pixels.
    const int panelLeft = 0, panelRight = static_cast<int>(std::ceil(150 * screen.scaleX));
    const int panelTop = static_cast<int>(430 * screen.scaleY), panelBottom = HEIGHT;
    const int panelArea = (panelRight - panelLeft) * (panelBottom - panelTop);
    struct Case {
        const char* name;
        bool fps, console, font;
    } cases[] = {
        {"nothing", false, false, false},
        {"r_drawFPS", true, false, false},
        {"console open with a font", false, true, true},
        {"console open without a font draws nothing", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Variables().drawFPS = c.fps;
        if (Console().IsVisible() != c.console)
            Console().Toggle();
        ConsoleView_SetFont(c.font ? GetFont("fonts/normal_bold.font") : nullptr);
        // A white clear makes the translucent black background show as dark pixels; the clear
        // colour goes back to black after the loop.
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        renderer.BeginFrame();
        renderer.EndFrame(false);
        const Image window = Window();
        // Pixels darkened by a translucent black background (or drawn over it).
        int inPanel = 0, outside = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const Rgb p = Pixel(window, x, y);
                // Only pixels with all channels at 100 or below count as darkened.
                if (p.r > 100 || p.g > 100 || p.b > 100)
                    continue;
                const bool panel = x >= panelLeft && x < panelRight && y >= panelTop && y < panelBottom;
                ++(panel ? inPanel : outside);
            }
        if (c.fps) {
            // More than half the panel must be dark, allowing for lighter text, and nothing
            // outside it.
            EXPECT_GT(inPanel, panelArea / 2);
            EXPECT_EQ(outside, 0);
        } else if (c.console && c.font) {
            EXPECT_GT(inPanel + outside, WIDTH * HEIGHT / 2);
        } else {
            EXPECT_EQ(inPanel + outside, 0);
        }
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(RendererGLTest, ScreenshotsAtAnOddWidthReadBackAsDrawn)
{
    // The readback must pack rows without padding for the pixel data to compare.
    const int width = 37, height = 21; // rows of 111 bytes: not a multiple of 4
    Restart(width, height);
    Renderer& renderer = Renderer::GetInstance();
    // The viewport is set to the new window size explicitly.
    glViewport(0, 0, width, height);
    TestQuad quad(2.0f, -10.0f, RED);
    TestQuad corner(1.0f, -9.0f, GREEN);
    // Moved right and up by the mesh position and drawn nearer, so green shows beside the red.
    corner.mesh.position[0] = 3.0f;
    corner.mesh.position[1] = 2.0f;
    renderer.BeginFrame();
    renderer.DrawMesh(&quad.mesh);
    renderer.DrawMesh(&corner.mesh);
    renderer.EndFrame(false);
    const Image window = Window();
    ASSERT_EQ(window.width, width);
    // Tightly packed RGB: 37 x 21 x 3 = 2331 bytes.
    ASSERT_EQ(window.data.size(), static_cast<size_t>(width * height * 3));
    ASSERT_GT(CountNear(window, GREEN), 0);

    // Commands are registered only once; a later test would otherwise register them again.
    if (!Registry().FindCommand("ScreenshotTGA"))
        Renderer::GetInstance().RegisterCommands();
    // This writes ss00000.tga, so the next TGA is number 00001, while PNG and JPG are numbered on
    // their own and start at 00000.
    Registry().Execute("Screenshot", false); // the TGA command under its short name
    EXPECT_EQ(Screenshot_Take(SCREENSHOT_TGA), "screenshots/ss00001.tga");
    EXPECT_EQ(Screenshot_Take(SCREENSHOT_PNG), "screenshots/ss00000.png");
    EXPECT_EQ(Screenshot_Take(SCREENSHOT_JPG), "screenshots/ss00000.jpg");
    EXPECT_TRUE(FatalRecorder::Texts().empty());

    for (const char* name : {"screenshots/ss00000.tga", "screenshots/ss00001.tga", "screenshots/ss00000.png",
                             "screenshots/ss00000.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadFileText(m_dir + "/" + name).empty()); // beside the others in the first search path
        Image file;
        ASSERT_TRUE(file.Load(name));
        ASSERT_EQ(file.width, width);
        ASSERT_EQ(file.height, height);
        ASSERT_EQ(file.bitsPerPixel, 24u);
        if (std::strstr(name, ".jpg")) {
            // JPEG is lossy, so only a mean byte difference under 4 is required; TGA and PNG must
            // match the window byte for byte.
            long total = 0;
            for (size_t i = 0; i < file.data.size(); ++i)
                total += std::abs(static_cast<int>(file.data[i]) - static_cast<int>(window.data[i]));
            EXPECT_LT(static_cast<double>(total) / static_cast<double>(file.data.size()), 4.0);
        } else {
            EXPECT_EQ(file.data, window.data);
        }
    }
}

TEST_F(RendererGLTest, AScreenshotThatCannotBeWrittenIsReported)
{
    // A file where the folder should be: the folder cannot be made and no
    // format may write somewhere else instead. The scratch folder is the only
    // search path.
    vfs_shutdown();
    testing::internal::CaptureStdout();
    vfs_startup(m_dir.c_str());
    testing::internal::GetCapturedStdout();
    // With the scratch folder as the only search path, the screenshot folder name is taken by a
    // plain file.
    WriteFileText(m_dir + "/" SCREENSHOT_FOLDER, "not a folder");
    // A frame gives the screenshot a window to read.
    Renderer::GetInstance().BeginFrame();
    Renderer::GetInstance().EndFrame(false);
    for (EScreenshotFormat format : {SCREENSHOT_TGA, SCREENSHOT_JPG, SCREENSHOT_PNG}) {
        SCOPED_TRACE(Screenshot_Extension(format));
        m_capture->Clear();
        testing::internal::CaptureStderr();
        // Failure returns an empty path and logs the name the file would have had, still numbered
        // 00000 for each format.
        EXPECT_EQ(Screenshot_Take(format), "");
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(m_capture->Contains(std::string("^1Error: Unable to write screenshot screenshots/ss00000.") +
                                        Screenshot_Extension(format) + ".\n"))
            << m_capture->All();
        EXPECT_FALSE(m_capture->Contains("Saved image"));
    }
    // No format replaced the file in the folder's place.
    EXPECT_EQ(ReadFileText(m_dir + "/" SCREENSHOT_FOLDER), "not a folder");
}

namespace {
// Swaps made through the renderer's hook; CountSwap answers true, which EndFrame(true) hands back.
int s_swaps = 0;
bool CountSwap()
{
    ++s_swaps;
    return true;
}
} // namespace

TEST_F(RendererGLTest, ImmediateConsoleDrawingGoesThroughTheRenderersHooks)
{
    Renderer& renderer = Renderer::GetInstance();
    renderer.SetSwapFunction(CountSwap);
    s_swaps = 0;
    EXPECT_TRUE(renderer.EndFrame(true)); // the host's swap, and its answer
    EXPECT_EQ(s_swaps, 1);

    // Switching immediate drawing on sets a projection covering the window
    // and the console area (here the console is the taller: 24 lines of 10).
    CEngineConsole& console = Console();
    // Per axis, the larger of the window and the console's extent in pixels.
    const float width = static_cast<float>(std::max(WIDTH, console.GetLineWidth() * console.GetCharWidth()));
    const float height =
        static_cast<float>(std::max(HEIGHT, console.GetNumDisplayLines() * console.GetLineHeight()));
    console.SetImmediateDraw(true);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / width);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / height);
    EXPECT_FALSE(States().Current().depthTest);

    // Every print draws the view and swaps.
    testing::internal::CaptureStdout();
    console.Print("one\n");
    console.Print("two\n");
    testing::internal::GetCapturedStdout();
    // One swap from the EndFrame above and one for each of the two prints.
    EXPECT_EQ(s_swaps, 3);
    console.SetImmediateDraw(false);

    // Without a renderer the console has no view to draw.
    renderer.Shutdown();
    testing::internal::CaptureStdout();
    console.SetImmediateDraw(true);
    console.Print("three\n");
    console.SetImmediateDraw(false);
    testing::internal::GetCapturedStdout();
    // With the renderer shut down, the print leaves the count unchanged.
    EXPECT_EQ(s_swaps, 3);
    // The hook is cleared so later tests swap normally.
    renderer.SetSwapFunction(nullptr);
}
