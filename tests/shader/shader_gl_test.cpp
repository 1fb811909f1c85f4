// Shaders against a real driver (Mesa's llvmpipe through an offscreen EGL
// context): every check reads GL back, either state (the texture matrix, the
// current colour, blend, depth, cull and alpha settings, bindings and texture
// parameters) or the pixels of a drawn quad. The stage clock is fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/vfs.h"
#include "gui/font.h"
#include "gl/buffermanager.h"
#include "gl/statemanager.h"
#include "script/scriptmanager.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderparser.h"
#include "shader/shaderstagefixed.h"
#include "support/glcontext.h"
#include "support/glstate.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

// The time, in milliseconds, that FixedClock reports to the shader code. Each test sets it before
// Begin or Apply so that waves and modifiers are evaluated at a known moment.
long long s_now = 0;

// Installed through Clock_Install in SetUp in place of the engine clock, and swapped back in
// TearDown.
long long FixedClock()
{
    return s_now;
}

// Size of the offscreen context and the viewport. The pixel checks at 16 and 48 fall in the
// centres of its four quarters.
const int VIEW_SIZE = 64;

// Signed ints, so that EXPECT_NEAR can compare read-back bytes with a tolerance.
struct Rgb {
    int r, g, b;
};

// Every test gets a fresh offscreen context and a freshly written quad.tga. It also starts with
// the built-in textures, an empty shader registry, identity matrices and the clock fixed at 0.
class ShaderGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        // The .lshader scripts of the data folder run in the interpreter.
        if (!ScriptManager::GetInstance().IsInitialized()) {
            CConsoleCapture quiet;
            ScriptManager::GetInstance().Initialize();
        }
        ASSERT_TRUE(m_context.Create(VIEW_SIZE, VIEW_SIZE)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        TestResetRenderState(true);
        // The capability record takes the anisotropy extension from GLEW. The maximum is queried
        // only when the extension is present.
        StateCapabilities& caps = States().Caps();
        caps.anisotropic = GLEW_EXT_texture_filter_anisotropic;
        if (caps.anisotropic)
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &caps.maxAnisotropy);

        m_dir = TestTempDir();
        // Two roots separated by ';': the temporary folder, which receives quad.tga and the
        // def*.shader files, and the fixtures.
        StartVfs(m_dir + ";" + VORLUME_FIXTURES);
        WriteQuadTexture();
        Textures().CreateBuiltIns();
        Shaders().Clear();
        Shaders().Initialize();
        // The previous clock function is kept so that TearDown can put it back.
        m_previousClock = Clock_Install(FixedClock);
        s_now = 0;

        // With identity projection and modelview, the quad vertices at ±1 cover the 64 x 64
        // viewport exactly.
        glViewport(0, 0, VIEW_SIZE, VIEW_SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // A GL error left by set-up fails here, so a later glGetError check in TearDown points at
        // the test itself.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void TearDown() override
    {
        // Any GL error raised during the test and not read fails the test here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Clock_Install(m_previousClock);
        // Tests install a copy hook and a GLSL stage factory. Resetting both means no later test
        // sees them.
        Shader_SetCopyFrameBufferHook(nullptr);
        Shader_SetGLSLStageFactory(nullptr);
        CFontCache::GetInstance().Clear();
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
        vfs_shutdown();
        CGLTestContext::ReleaseCurrent();
    }

    static void StartVfs(const std::string& paths)
    {
        // An ASSERT failure here only returns from this helper. Stdout is captured around
        // vfs_startup, which prints, and then discarded.
        vfs_shutdown();
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup(paths.c_str()), 1);
        testing::internal::GetCapturedStdout();
    }

    // quad.tga, 2 x 2: red and green in the bottom row, blue and white on top.
    static void WriteQuadTexture()
    {
        Image image;
        // 24 bits per pixel: 2 x 2 texels of 3 bytes each, which is the 12 bytes below.
        image.Create(2, 2, 24);
        const uint8_t texels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        std::copy(texels, texels + 12, image.data.begin());
        CConsoleCapture quiet;
        ASSERT_TRUE(image.SaveTGA("quad.tga"));
    }

    // Defines one shader from the lines of its block and returns it loaded.
    Shader* Define(const char* name, const std::string& body)
    {
        // Every call writes a new file (def0.shader, def1.shader, ...), so a file from an earlier
        // Define is never overwritten.
        const std::string file = "def" + std::to_string(m_definitions++) + ".shader";
        // The body is wrapped as "name", "{", body, "}", one item per line, which is the block
        // form ParseShaderFile reads.
        WriteFileText(m_dir + "/" + file, std::string(name) + "\n{\n" + body + "\n}\n");
        CConsoleCapture capture;
        ParseShaderFile(file.c_str());
        // Any error printed while the file parses fails the test, even though the shader is still
        // returned.
        for (const std::string& message : capture.Messages())
            EXPECT_EQ(message.find("^1Error"), std::string::npos) << message;
        return Shaders().GetShader(name);
    }

    // Begin and apply the first pass.
    static void ApplyFirstPass(Shader* shader)
    {
        shader->Begin();
        // If no first pass exists, the ASSERT returns from this helper only and Apply is not
        // called.
        ASSERT_TRUE(shader->NextPass());
        shader->CurrentPass()->Apply();
    }

    static void FinishPasses(Shader* shader)
    {
        // Leaves the pass that was applied, then applies every remaining pass. The final NextPass
        // that returns false is where the tests expect the restore to happen.
        shader->AdvancePass();
        while (shader->NextPass()) {
            shader->CurrentPass()->Apply();
            shader->AdvancePass();
        }
    }

    // Multiplies (s, t, 0, 1) by the column-major texture matrix of the active unit and divides by
    // q. m[12] and m[13] hold the translation, so the identity returns (s, t) and a matrix that
    // only translates by -0.25, -0.5 maps (0, 0) to (-0.25, -0.5).
    static void MapTexCoord(float s, float t, float out[2])
    {
        float m[16];
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        const float q = m[3] * s + m[7] * t + m[15];
        out[0] = (m[0] * s + m[4] * t + m[12]) / q;
        out[1] = (m[1] * s + m[5] * t + m[13]) / q;
    }

    static bool Enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    static GLint Integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    // Reads one RGBA pixel of the bound framebuffer and drops the alpha.
    static Rgb Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return Rgb{rgba[0], rgba[1], rgba[2]};
    }
    // A tolerance of 2 per channel absorbs rounding. For example, half of 255 is 127.5, and the
    // driver may write 127 or 128.
    static void ExpectPixel(int x, int y, Rgb expected)
    {
        const Rgb got = Pixel(x, y);
        EXPECT_NEAR(got.r, expected.r, 2) << "at " << x << "," << y;
        EXPECT_NEAR(got.g, expected.g, 2) << "at " << x << "," << y;
        EXPECT_NEAR(got.b, expected.b, 2) << "at " << x << "," << y;
    }

    CGLTestContext m_context;
    std::string m_dir;
    // Counts the Define calls so that each one gets its own file name.
    int m_definitions = 0;
    ClockFunction m_previousClock = nullptr;
};

} // namespace

TEST_F(ShaderGLTest, TextureMatrixFollowsTheModifiersAtAFixedTime)
{
    struct Point {
        float s, t;         // texture coordinate given
        float toS, toT;     // where the matrix takes it
    };
    struct MatrixCase {
        const char* lines;
        long long t;
        std::vector<Point> points;
    };
    // About 0.3536: both components of a half-unit offset turned by 45 degrees.
    const float r = 0.5f * std::sqrt(0.5f); // half a unit turned by 45 degrees
    // Traces: rotating 90 at 1000 ms moves (1, 0.5), which is offset (0.5, 0) from the centre, to
    // (0.5, 0). Scrolling 0.5, -1.25 at 2000 ms subtracts 1 from s and adds 2.5 to t, which takes
    // (0, 0) to (-1, 2.5).
    const MatrixCase cases[] = {
        // -90 degrees about the centre after one second
        {"tcmod rotate 90", 1000, {{1, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 1, 1, 0.5f}}},
        // -sSpeed x t / 1000, -tSpeed x t / 1000; the exponent-free numbers of the script
        {"tcmod scroll 0.5 -1.25", 2000, {{0, 0, -1, 2.5f}, {1, 1, 0, 3.5f}}},
        {"tcmod translate 0.25 0.5", 0, {{0, 0, -0.25f, -0.5f}}},
        {"tcmod scale 2 4", 0, {{1, 1, 2, 4}}},
        // the scale's pivot keeps the rotation about the texture's centre
        {"tcmod scale 2 2\n\t\ttcmod rotate 45", 1000,
         {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 0.5f, 2 * (0.25f + r), 2 * (0.25f - r)}}},
        // the top-left 128 x 128 block of a 256 x 256 image
        {"tcmod transform 256 256 0 0 128 128", 0, {{0, 0, 0, 0.5f}, {1, 1, 0.5f, 1}}},
        // a stretch wave of exactly 0 scales by 100000 about the centre
        {"tcmod stretch sin 0 1 0 1", 0, {{0.5f, 0.5f, 0.5f, 0.5f}, {0.51f, 0.5f, 1000.5f, 0.5f}}},
        // stretch by a square wave of 2 during its first half period: half size
        {"tcmod stretch square 1 1 0 1", 100, {{1, 0.5f, 0.75f, 0.5f}}},
        // turb 0 1 0 1 at 250 ms: scale 1.2 in s, 1 in t
        {"tcmod turb 0 1 0 1", 250, {{1, 1, 1.2f, 1}}},
    };
    int index = 0;
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.lines);
        // The case number keeps the shader names, and with them the Define files, apart.
        const std::string name = "matrix/" + std::to_string(index++);
        Shader* shader = Define(name.c_str(), std::string("\t{\n\t\tmap $white\n\t\t") + c.lines + "\n\t}");
        // Set after Define and before Apply, because the modifiers read the clock when the pass is
        // applied.
        s_now = c.t;
        ApplyFirstPass(shader);
        // Apply may touch the texture matrix, but it must hand matrix mode back as modelview.
        EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
        glMatrixMode(GL_TEXTURE);
        for (const Point& p : c.points) {
            float out[2];
            MapTexCoord(p.s, p.t, out);
            // The tolerance is 1e-3 up to magnitude 1 and grows with larger targets. The stretch
            // target of 1000.5 therefore allows about 1.0.
            EXPECT_NEAR(out[0], p.toS, 1e-3f * std::max(1.0f, std::fabs(p.toS))) << p.s << "," << p.t;
            EXPECT_NEAR(out[1], p.toT, 1e-3f * std::max(1.0f, std::fabs(p.toT))) << p.s << "," << p.t;
        }
        glMatrixMode(GL_MODELVIEW);
        FinishPasses(shader);
        // the end of the passes leaves the texture matrix at identity
        glMatrixMode(GL_TEXTURE);
        float out[2];
        MapTexCoord(0.25f, 0.75f, out);
        EXPECT_FLOAT_EQ(out[0], 0.25f);
        EXPECT_FLOAT_EQ(out[1], 0.75f);
        glMatrixMode(GL_MODELVIEW);
    }
}

TEST_F(ShaderGLTest, CurrentColourFollowsTheColourSource)
{
    struct ColourCase {
        const char* line;
        long long t;
        float color[4];
        bool colorArray;
    };
    // Only the lightingdiffuse case expects this colour back. It shows which colour sources leave
    // the current colour and the colour array alone.
    const float preset[4] = {0.2f, 0.3f, 0.4f, 0.5f};
    // The square wave with base 0.5 and amplitude 0.5 gives 1 at 250 ms and 0 at 750 ms, a quarter
    // and three quarters into its one-second period. Vertex and identity both give white with the
    // colour array switched on.
    const ColourCase cases[] = {
        {"rgbgen translate 0.25 0.5 0.75 0.5", 0, {0.25f, 0.5f, 0.75f, 0.5f}, false},
        {"rgbgen wave square 0.5 0.5 0 1", 250, {1, 1, 1, 1}, false},
        {"rgbgen wave square 0.5 0.5 0 1", 750, {0, 0, 0, 1}, false},
        {"rgbgen wave sawtooth 0 1 0 2", 125, {-0.5f, -0.5f, -0.5f, 1}, false}, // unclamped until rasterised
        {"rgbgen wave triangle 0 1 0 1", 500, {1, 1, 1, 1}, false},
        {"rgbgen vertex", 0, {1, 1, 1, 1}, true},
        {"rgbgen identity", 0, {1, 1, 1, 1}, true},
        // lighting decides: the colour and the colour array stay as they were
        {"rgbgen lightingdiffuse", 0, {0.2f, 0.3f, 0.4f, 0.5f}, false},
    };
    int index = 0;
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " at " << c.t);
        const std::string name = "colour/" + std::to_string(index++);
        Shader* shader = Define(name.c_str(), std::string("\t{\n\t\tmap $white\n\t\t") + c.line + "\n\t}");
        // Every case starts from the same colour with the colour array off, so only Apply can
        // change them.
        glColor4fv(preset);
        glDisableClientState(GL_COLOR_ARRAY);
        s_now = c.t;
        ApplyFirstPass(shader);
        float color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(color[i], c.color[i], 1e-5f) << i;
        EXPECT_EQ(Enabled(GL_COLOR_ARRAY), c.colorArray);
        FinishPasses(shader);
        glGetFloatv(GL_CURRENT_COLOR, color);
        EXPECT_FLOAT_EQ(color[0], 1.0f); // the passes end in white
        EXPECT_FLOAT_EQ(color[3], 1.0f);
    }
}

TEST_F(ShaderGLTest, PerDrawColourDoesNotOutliveTheDraw)
{
    // A shared shader whose scripted colour is a square wave between 0 and 1 over one second.
    Shader* shared = Define("shared/pulse", "\t{\n\t\tmap $white\n\t\trgbgen wave square 0 1 0 1\n\t}");
    s_now = 250; // the scripted wave gives 1 here
    const float red[4] = {1, 0, 0, 0.5f};

    // One client colours its draw...
    shared->SetColor(red);
    ApplyFirstPass(shared);
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_FLOAT_EQ(color[3], 0.5f);
    FinishPasses(shared);

    // ...and the next client of the same shader gets the scripted colour.
    ApplyFirstPass(shared);
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);
    // SetColor did not rewrite the stage: its colour source is still the wave.
    EXPECT_EQ(shared->GetFixedStage(0)->m_rgbGen, RGBGEN_WAVE);
    FinishPasses(shared);
}

TEST_F(ShaderGLTest, BlendDepthCullAndAlphaStateOfAPassAndTheRestore)
{
    // cull none, nodepthwrite, an additive alpha blend, an equal depth test, alphafunc ge128 and
    // environment texgen are all set in one pass, so that each one's restore can be checked
    // afterwards.
    Shader* shader = Define("state/overlay", "\tcull none\n\tsurfaceparm nodepthwrite\n\t{\n\t\tmap $white\n"
                                             "\t\tblendfunc gl_src_alpha gl_one\n\t\tdepthfunc equal\n"
                                             "\t\talphafunc ge128\n\t\ttcgen env\n\t}");
    ShaderStageFixed* stage = shader->GetFixedStage(0);
    // Alpha writes are switched off on the loaded stage directly, without any script key.
    stage->m_colorMask[3] = false;
    EXPECT_TRUE(shader->IsBlended());

    ApplyFirstPass(shader);
    EXPECT_TRUE(Enabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
    EXPECT_TRUE(Enabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_EQUAL);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_FALSE(Enabled(GL_CULL_FACE));
    EXPECT_TRUE(Enabled(GL_ALPHA_TEST));
    // ge128 becomes GL_GEQUAL with a reference of 0.5, that is 128/256.
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
    float ref = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_FLOAT_EQ(ref, 0.5f);
    // tcgen env turns on texture generation for both S and T.
    EXPECT_TRUE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(Enabled(GL_TEXTURE_GEN_T));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[3], GL_FALSE);
    EXPECT_EQ(mask[0], GL_TRUE);
    // Cached state and GL agree.
    EXPECT_FALSE(States().Current().depthMask);
    EXPECT_FALSE(States().Current().cullFace);
    EXPECT_EQ(States().Current().blendDst, static_cast<GLenum>(GL_ONE));

    FinishPasses(shader);
    // After the last pass, culling is back on with back faces, and depth writes, the alpha mask,
    // alpha test and texgen are back to their defaults.
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(Enabled(GL_ALPHA_TEST));
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(Enabled(GL_TEXTURE_GEN_T));
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[3], GL_TRUE);
    EXPECT_TRUE(States().Current().depthMask);

    // An opaque shader switches blending off again at Begin.
    Shader* opaque = Define("state/opaque", "\t{\n\t\tmap $white\n\t}");
    // Begin alone is enough to switch off the blending left on earlier. The passes are then
    // drained without Apply.
    opaque->Begin();
    EXPECT_FALSE(Enabled(GL_BLEND));
    while (opaque->NextPass())
        opaque->AdvancePass();
}

TEST_F(ShaderGLTest, FogColourFollowsTheBlendWhileFogIsOn)
{
    struct FogCase {
        const char* blend;
        float color[4];
    };
    // An additive blend fogs toward black and filter fogs toward white. gl_dst_color gl_src_color
    // fogs toward mid grey, and a plain alpha blend keeps the fog colour that the state manager
    // recorded.
    const FogCase cases[] = {
        {"add", {0, 0, 0, 0}},
        {"filter", {1, 1, 1, 0}},
        {"gl_dst_color gl_src_color", {0.5f, 0.5f, 0.5f, 0}},
        {"blend", {0.1f, 0.2f, 0.3f, 0.4f}}, // the state manager's fog colour
    };
    // The recorded fog colour and the fog flag are set by hand, and GL fog is switched on to
    // match.
    StateContext& record = States().Current();
    const float stateFog[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(stateFog, stateFog + 4, record.fogColor);
    record.fog = true; // nothing in the engine switches fog on; the record says what GL has
    glEnable(GL_FOG);
    int index = 0;
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.blend);
        const std::string name = "fog/" + std::to_string(index++);
        Shader* shader = Define(name.c_str(), std::string("\t{\n\t\tmap $white\n\t\tblendfunc ") + c.blend + "\n\t}");
        ApplyFirstPass(shader);
        float fog[4];
        glGetFloatv(GL_FOG_COLOR, fog);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(fog[i], c.color[i], 1e-6f) << i;
        FinishPasses(shader);
        glGetFloatv(GL_FOG_COLOR, fog);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(fog[i], stateFog[i], 1e-6f) << i; // restored from the copy Begin took
    }
    // Fog goes off in both the record and GL, so no later test inherits it.
    record.fog = false;
    glDisable(GL_FOG);
}

TEST_F(ShaderGLTest, TexturedQuadShowsTheModifiedTexture)
{
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    struct QuadCase {
        const char* lines;
        long long t;
        Rgb bottomLeft, bottomRight, topLeft, topRight;
    };
    // Scrolling 0.5 at 1000 ms moves s by half, which swaps the columns. Rotating 90 turns the
    // image, so blue reaches the bottom left. rgbgen translate 0.5 halves each channel, so 255
    // becomes about 128.
    const QuadCase cases[] = {
        {"", 0, red, green, blue, white},
        {"tcmod scroll 0.5 0", 1000, green, red, white, blue},
        {"tcmod rotate 90", 1000, blue, red, white, green},
        {"rgbgen translate 0.5 0.5 0.5 1", 0, {128, 0, 0}, {0, 128, 0}, {0, 0, 128}, {128, 128, 128}},
    };
    int index = 0;
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string name = "quad/" + std::to_string(index++);
        Shader* shader = Define(name.c_str(), std::string("\t{\n\t\tmap quad.tga\n\t\t") + c.lines + "\n\t}");
        // Nearest filtering makes each quarter of the quad show exactly one texel of the 2 x 2
        // texture.
        shader->GetFixedStage(0)->SetFilter(0, GL_NEAREST, GL_NEAREST); // exact texels
        glClearColor(0, 0, 0, 1);
        // Cleared for every case, so no pixel from the previous case can pass a check.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s_now = c.t;
        shader->Begin();
        while (shader->NextPass()) {
            shader->CurrentPass()->Apply();
            // One quad covers the whole viewport, with texture coordinates 0..1 from the bottom
            // left to the top right.
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(-1, -1);
            glTexCoord2f(1, 0);
            glVertex2f(1, -1);
            glTexCoord2f(1, 1);
            glVertex2f(1, 1);
            glTexCoord2f(0, 1);
            glVertex2f(-1, 1);
            glEnd();
            shader->AdvancePass();
        }
        ExpectPixel(16, 16, c.bottomLeft);
        ExpectPixel(48, 16, c.bottomRight);
        ExpectPixel(16, 48, c.topLeft);
        ExpectPixel(48, 48, c.topRight);
    }
}

TEST_F(ShaderGLTest, WrapModesGoToTheTexturesOwnTarget)
{
    // The normalization texture is a cube map, so the test needs cube-map support.
    ASSERT_TRUE(States().Caps().cubeMap);
    Texture* cube = Textures().GetNormalization();
    ASSERT_EQ(cube->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    Texture* white = Textures().GetWhite();

    // A 2D texture bound on unit 0 before: its wrap must stay untouched.
    Shader* flat = Define("wrap/flat", "\t{\n\t\tmap $white\n\t}");
    ApplyFirstPass(flat);
    FinishPasses(flat);
    ASSERT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(white->glName));

    // clampmap on a cube texture sets clamping on the cube-map target only. The 2D binding and its
    // GL_REPEAT wrap stay as they were.
    Shader* cubeShader = Define("wrap/cube", "\t{\n\t\tclampmap $normalization\n\t}");
    ApplyFirstPass(cubeShader);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLint>(cube->glName));
    EXPECT_TRUE(Enabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(cube->wrapS, static_cast<GLenum>(GL_CLAMP));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(white->glName));
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(white->wrapS, static_cast<GLenum>(GL_REPEAT));
    FinishPasses(cubeShader);

    // Back to a 2D shader: cube-map texturing goes off.
    ApplyFirstPass(flat);
    EXPECT_FALSE(Enabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(white->glName));
    FinishPasses(flat);
}

TEST_F(ShaderGLTest, PassClearsTheOtherTextureUnits)
{
    // Units 1 and 3 are used below, so at least 4 units are needed.
    ASSERT_GE(States().Caps().maxTextureUnits, 4);
    Texture* black = Textures().GetBlack();
    Texture* cube = Textures().GetNormalization();
    // Leaves a 2D texture on unit 1 and an enabled cube map on unit 3, each set through the state
    // manager.
    States().SetActiveTexture(GL_TEXTURE1_ARB);
    black->Bind();
    States().SetActiveTexture(GL_TEXTURE3_ARB);
    cube->Bind();
    States().SetCubeMap(true);
    States().SetActiveTexture(GL_TEXTURE0_ARB);

    Shader* shader = Define("units/one", "\t{\n\t\tmap $white\n\t}");
    // A pass with a single stage must unbind both targets and switch cube mapping off on every
    // other unit, and then make unit 0 active again.
    ApplyFirstPass(shader);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE3_ARB}) {
        glActiveTextureARB(unit);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << unit - GL_TEXTURE0_ARB;
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP), 0) << unit - GL_TEXTURE0_ARB;
        EXPECT_FALSE(Enabled(GL_TEXTURE_CUBE_MAP)) << unit - GL_TEXTURE0_ARB;
    }
    glActiveTextureARB(GL_TEXTURE0_ARB);
    // The state manager's record of unit 3 agrees with GL: nothing bound.
    EXPECT_EQ(States().Current().units[3].texture, 0u);
    FinishPasses(shader);
}

TEST_F(ShaderGLTest, NoDrawShaderYieldsNoPassButRestores)
{
    Shader* shader = Define("hidden/one", "\tsurfaceparm nodraw\n\t{\n\t\tmap $white\n\t}");
    // Colour writes and alpha test are left in non-default states, and a dim colour is set, before
    // Begin.
    States().SetColorMask(false, false, false, false);
    States().SetAlphaTest(true);
    glColor4f(0.2f, 0.2f, 0.2f, 0.2f);
    shader->Begin();
    // A nodraw shader gives no pass. Begin still restores colour writes, alpha test off and a
    // white colour.
    EXPECT_FALSE(shader->NextPass());
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_TRUE);
    EXPECT_EQ(mask[3], GL_TRUE);
    EXPECT_FALSE(Enabled(GL_ALPHA_TEST));
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
}

TEST_F(ShaderGLTest, StageSwitchesLightingOffAndTheEndSwitchesItBack)
{
    Shader* shader = Define("light/two", "\t{\n\t\tmap $white\n\t}\n\t{\n\t\tmap $white\n\t}");
    // Only the first of the two stages turns lighting off.
    shader->GetFixedStage(0)->m_lighting = false;
    States().SetLighting(true);
    ASSERT_TRUE(Enabled(GL_LIGHTING));

    shader->Begin();
    ASSERT_TRUE(shader->NextPass());
    shader->CurrentPass()->Apply();
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    shader->AdvancePass();
    ASSERT_TRUE(shader->NextPass());
    shader->CurrentPass()->Apply(); // lighting on for this stage: it does not switch it back on
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    shader->AdvancePass();
    EXPECT_FALSE(shader->NextPass());
    // The NextPass that finds no pass left turns lighting back on in GL and in the state manager's
    // record.
    EXPECT_TRUE(Enabled(GL_LIGHTING));
    EXPECT_TRUE(States().Current().lighting);
    // Lighting goes off again so the next test starts unlit.
    States().SetLighting(false);
}

namespace {

// Incremented by CountCopy, which the test installs as the frame-buffer copy hook.
int s_copies = 0;

void CountCopy()
{
    ++s_copies;
}

} // namespace

TEST_F(ShaderGLTest, FrameBufferShaderCopiesTheFrameBeforeItsPasses)
{
    s_copies = 0;
    Shader_SetCopyFrameBufferHook(CountCopy);
    Shader* plain = Define("copy/plain", "\t{\n\t\tmap $white\n\t}");
    // A shader that does not read $framebuffer never calls the copy hook.
    plain->Begin();
    EXPECT_EQ(s_copies, 0);
    while (plain->NextPass())
        plain->AdvancePass();

    Shader* refract = Define("copy/refract", "\t{\n\t\tmap $framebuffer\n\t}");
    EXPECT_TRUE(refract->UsesFrameBuffer());
    // Begin of a $framebuffer shader calls the hook exactly once.
    refract->Begin();
    EXPECT_EQ(s_copies, 1); // before the first pass is taken
    while (refract->NextPass())
        refract->AdvancePass();
}

TEST_F(ShaderGLTest, ImplicitShadersDrawTheirTexture)
{
    // Names are looked up without regard to case: "Quad.TGA" and "quad.tga" give the same implicit
    // shader.
    Shader* mixed = Shaders().GetShader("Quad.TGA");
    EXPECT_EQ(Shaders().GetShader("quad.tga"), mixed);
    ASSERT_EQ(mixed->GetNumFixedStages(), 1u);
    Texture* texture = mixed->GetFixedStage(0)->GetTexture();
    EXPECT_EQ(texture->width, 2);
    EXPECT_EQ(texture, Textures().FindTexture("quad.tga"));
    EXPECT_EQ(mixed->GetFixedStage(0)->m_textureName, "quad.tga");
    // Asking for the implicit shader again does not replace its texture.
    Shaders().GetShader("quad.tga");
    EXPECT_EQ(mixed->GetFixedStage(0)->GetTexture(), texture); // still that texture

    CConsoleCapture capture;
    const int loads = Textures().GetNumFileLoads();
    // A missing file prints a load error but still yields a single-stage shader on the 64-wide
    // default texture.
    Shader* missing = Shaders().GetShader("no/such/picture.tga");
    EXPECT_TRUE(capture.Contains("Could not load texture"));
    ASSERT_EQ(missing->GetNumFixedStages(), 1u);
    EXPECT_EQ(missing->GetFixedStage(0)->GetTexture()->width, 64); // the default pattern
    // The second request returns the same object without another file load: the load count grows
    // by 1 in all.
    EXPECT_EQ(Shaders().GetShader("no/such/picture.tga"), missing);
    EXPECT_EQ(Textures().GetNumFileLoads(), loads + 1);

    // A script defining the name later fills the same object.
    Shader* later = Shaders().GetShader("later/scripted");
    Define("later/scripted", "\t{\n\t\tmap quad.tga\n\t\tblendfunc add\n\t}");
    EXPECT_EQ(Shaders().FindShader("later/scripted"), later);
    ASSERT_EQ(later->GetNumFixedStages(), 1u);
    EXPECT_EQ(later->GetFixedStage(0)->m_blendDst, static_cast<GLenum>(GL_ONE));
}

namespace {

// Count the Load and Apply calls that the shader makes on GLSL stages created by
// MakeCountingStage.
int s_glslLoads = 0;
int s_glslApplies = 0;

// Stands in for the GLSL stage kind: counts what the shader asks of it.
class CCountingStage : public ShaderStage {
public:
    bool Reset() override
    {
        // Marks the stage as GLSL, which makes the shader keep it in its GLSL list.
        ResetCommon();
        m_isGLSL = true;
        return true;
    }
    void Apply() override { ++s_glslApplies; }
    void Load(const char*, unsigned) override { ++s_glslLoads; }
    void ReleaseTexture() override {}
    bool UsesFrameBuffer() const override { return false; }
    void AddTcMod(unsigned, int, const float*) override {}
    void SetTcMod(unsigned, unsigned, int, const float*) override {}
    void SetTextureName(unsigned, const char*) override {}
    void SetFilter(unsigned, GLenum, GLenum) override {}
    void SetWrap(unsigned, GLenum, GLenum) override {}
};

// Used as the GLSL stage factory: each call makes a new counting stage.
ShaderStage* MakeCountingStage()
{
    return new CCountingStage;
}

} // namespace

TEST_F(ShaderGLTest, GLSLStagesDrawOnlyWithShaderObjectsOn)
{
    Shader* shader = Shaders().CreateShader("both/lists");
    shader->Reset();
    shader->AddFixedStage()->SetTextureName(0, "$white");
    // Without a factory no GLSL stage can be added.
    EXPECT_EQ(shader->AddGLSLStage(), nullptr); // no GLSL stage kind yet
    Shader_SetGLSLStageFactory(MakeCountingStage);
    ASSERT_NE(shader->AddGLSLStage(), nullptr);
    s_glslLoads = s_glslApplies = 0;

    StateCapabilities& caps = States().Caps();
    caps.glsl = GLEW_ARB_shader_objects;
    ASSERT_TRUE(caps.glsl);
    // The driver supports shader objects, but they are switched off in the capability record.
    caps.useShaderObjects = false;
    Shaders().GetShader("both/lists");
    shader->Begin();
    // With shader objects off, only the fixed stage forms a pass, and the GLSL stage is neither
    // loaded nor applied.
    EXPECT_FALSE(shader->UsesGLSLPasses());
    EXPECT_EQ(shader->GetNumPasses(), 1u);
    EXPECT_EQ(s_glslLoads, 0);
    while (shader->NextPass()) {
        shader->CurrentPass()->Apply();
        shader->AdvancePass();
    }
    EXPECT_EQ(s_glslApplies, 0);

    caps.useShaderObjects = true;
    // The GLSL stage is loaded at its first Begin with shader objects on and applied once in the
    // single pass. A second Begin does not load it again.
    shader->Begin(); // loads the GLSL stages on this first Begin
    EXPECT_TRUE(shader->UsesGLSLPasses());
    EXPECT_EQ(s_glslLoads, 1);
    while (shader->NextPass()) {
        shader->CurrentPass()->Apply();
        shader->AdvancePass();
    }
    EXPECT_EQ(s_glslApplies, 1);
    shader->Begin();
    EXPECT_EQ(s_glslLoads, 1);
    while (shader->NextPass())
        shader->AdvancePass();
    // The shared capability record goes back to no GLSL for the later tests.
    caps.useShaderObjects = false;
    caps.glsl = false;
}

TEST_F(ShaderGLTest, ReloadLeavesNoHolderWithADeletedShader)
{
    // Only the temporary folder is mounted, so LoadAll reads held.shader and nothing else.
    StartVfs(m_dir);
    WriteFileText(m_dir + "/held.shader", "held/scripted\n{\n\t{\n\t\tmap quad.tga\n\t\tblendfunc add\n\t}\n}\n");
    {
        CConsoleCapture quiet;
        Shaders().LoadAll();
    }
    Shader* scripted = Shaders().GetShader("held/scripted");
    Shader* implicit = Shaders().GetShader("quad.tga");
    // Held references on a scripted shader and on an implicit one. free/white has no holder.
    scripted->AddRef();
    implicit->AddRef();
    Shaders().GetShader("free/white"); // nobody holds it

    WriteFileText(m_dir + "/held.shader", "held/scripted\n{\n\t{\n\t\tmap quad.tga\n\t\tblendfunc filter\n\t}\n}\n");
    {
        CConsoleCapture quiet;
        // Reload drops free/white, which nobody holds, and refills the held shaders in place, so
        // nothing is left retired.
        Shaders().Reload();
    }
    EXPECT_EQ(Shaders().GetNumRetired(), 0u);
    EXPECT_EQ(Shaders().FindShader("free/white"), nullptr);

    // The holders' pointers are the shaders of those names, with the new
    // definition and the reloaded textures; drawing them reads live memory.
    EXPECT_EQ(Shaders().FindShader("held/scripted"), scripted);
    EXPECT_EQ(Shaders().FindShader("quad.tga"), implicit);
    Texture* reloaded = Textures().FindTexture("quad.tga");
    for (Shader* held : {scripted, implicit}) {
        SCOPED_TRACE(held->GetName());
        ApplyFirstPass(held);
        ASSERT_EQ(held->GetNumFixedStages(), 1u);
        EXPECT_EQ(held->GetFixedStage(0)->GetTexture(), reloaded);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(reloaded->glName));
        FinishPasses(held);
    }
    // The reloaded "blendfunc filter" gives GL_ZERO for the source and GL_SRC_COLOR for the
    // destination.
    EXPECT_EQ(scripted->GetFixedStage(0)->m_blendSrc, static_cast<GLenum>(GL_ZERO));
    EXPECT_EQ(scripted->GetFixedStage(0)->m_blendDst, static_cast<GLenum>(GL_SRC_COLOR));

    // At shutdown a held shader outlives Clear and goes with its last holder.
    Shaders().Clear();
    EXPECT_EQ(Shaders().GetNumRetired(), 2u);
    scripted->Begin(); // no stages: nothing to draw, nothing dangling
    EXPECT_FALSE(scripted->NextPass());
    scripted->Release();
    implicit->Release();
    EXPECT_EQ(Shaders().GetNumRetired(), 0u);
}

TEST_F(ShaderGLTest, RepositoryDataLoadsWithoutAnError)
{
    StartVfs(std::string(VORLUME_SOURCE_DIR) + "/data");
    CConsoleCapture capture;
    Shaders().Reload();
    const std::vector<Shader*> scripted = Shaders().GetShaders();
    // The data folder must define at least 40 scripted shaders.
    EXPECT_GE(scripted.size(), 40u);
    for (Shader* shader : scripted) {
        SCOPED_TRACE(shader->GetName());
        // Requesting each shader by name loads the textures its stages name, and then one applied
        // pass must not raise a GL error.
        Shaders().GetShader(shader->GetName()); // loads every texture the scripts name
        EXPECT_GE(shader->GetNumFixedStages(), 1u);
        ApplyFirstPass(shader);
        FinishPasses(shader);
    }
    for (const char* name : {"fonts/default.font", "fonts/normal_bold.font"}) {
        CFont* font = GetFont(name);
        ASSERT_NE(font->GetShader(), nullptr) << name;
        // A font's shader is named after its file without the 5-character ".font":
        // "fonts/default.font" uses "fonts/default".
        EXPECT_STREQ(font->GetShader()->GetName(), std::string(name).substr(0, std::string(name).size() - 5).c_str());
    }
    for (const std::string& message : capture.Messages())
        EXPECT_EQ(message.find("^1Error"), std::string::npos) << message;
    // The count did not grow after all the requests, so every name resolved to a scripted shader.
    EXPECT_EQ(Shaders().GetShaders().size(), scripted.size()); // no implicit shader was needed
}

// One script file read again: its shaders change in place (held pointers see
// the new stages), a shader it dropped draws its texture, shaders of other
// files are not touched, and a file that is half written changes nothing.
TEST_F(ShaderGLTest, ReloadFileChangesOnlyItsShadersAndKeepsThemWhenBroken)
{
    StartVfs(m_dir);
    WriteFileText(m_dir + "/live.shader", "live/a\n{\n\t{\n\t\tmap quad.tga\n\t\tblendfunc add\n\t}\n}\n"
                                          "live/gone\n{\n\t{\n\t\tmap quad.tga\n\t\tblendfunc add\n\t}\n}\n");
    WriteFileText(m_dir + "/other.shader", "other/b\n{\n\t{\n\t\tmap quad.tga\n\t\tblendfunc add\n\t}\n}\n");
    {
        CConsoleCapture quiet;
        Shaders().LoadAll();
    }
    Shader* a = Shaders().GetShader("live/a");
    Shader* gone = Shaders().GetShader("live/gone");
    Shader* b = Shaders().GetShader("other/b");
    a->AddRef();
    // Source files are looked up without regard to case. An implicit shader has no source file, so
    // the result is "".
    EXPECT_EQ(Shaders().GetSourceFile("LIVE/A"), "live.shader");
    EXPECT_EQ(Shaders().GetSourceFile("other/b"), "other.shader");
    EXPECT_EQ(Shaders().GetSourceFile("quad.tga"), "");
    // Returns the destination blend of the single stage, or 0xffff when the shader has any other
    // number of stages, so a change in stage count fails the comparison too.
    auto blendDst = [](Shader* shader) {
        return shader->GetNumFixedStages() == 1 ? shader->GetFixedStage(0)->m_blendDst : GLenum(0xffff);
    };

    // Broken versions: an unclosed block (a file cut short), a missing file.
    const std::string cut = "live/a\n{\n\t{\n\t\tmap quad.tga\n\t\tblendfunc filter\n";
    // nullptr stands for a missing file. In both cases ReloadFile fails, prints an error and
    // leaves every shader of the file as it was.
    for (const std::string* text : {&cut, static_cast<const std::string*>(nullptr)}) {
        SCOPED_TRACE(text ? "cut short" : "missing");
        if (text)
            WriteFileText(m_dir + "/live.shader", *text);
        else
            std::remove((m_dir + "/live.shader").c_str());
        CConsoleCapture capture;
        EXPECT_FALSE(Shaders().ReloadFile("live.shader"));
        EXPECT_NE(capture.All().find("^1Error"), std::string::npos) << capture.All();
        EXPECT_EQ(Shaders().FindShader("live/a"), a);
        EXPECT_EQ(blendDst(a), static_cast<GLenum>(GL_ONE));
        EXPECT_EQ(blendDst(gone), static_cast<GLenum>(GL_ONE));
        EXPECT_EQ(Shaders().GetSourceFile("live/gone"), "live.shader");
    }

    // The whole new file: live/a filters now, live/gone is an implicit shader
    // of its name, other/b is as it was, and a new shader joins.
    WriteFileText(m_dir + "/live.shader", "live/a\n{\n\t{\n\t\tmap quad.tga\n\t\tblendfunc filter\n\t}\n}\n"
                                          "live/new\n{\n\t{\n\t\tmap quad.tga\n\t}\n}\n");
    // The shader count before the reload, which must grow by exactly one: live/new joins and
    // live/gone stays.
    const size_t before = Shaders().GetShaders().size();
    {
        CConsoleCapture capture;
        EXPECT_TRUE(Shaders().ReloadFile("live.shader"));
        // The one error: live/gone now wants a texture of its own name, which there is not.
        EXPECT_EQ(capture.All().find("^1Error: Could not load texture ^13live/gone"), capture.All().find("^1Error"))
            << capture.All();
    }
    EXPECT_EQ(Shaders().FindShader("live/a"), a);
    EXPECT_EQ(blendDst(a), static_cast<GLenum>(GL_SRC_COLOR));
    EXPECT_EQ(Shaders().FindShader("live/gone"), gone);
    // live/gone is now implicit: it has no source file, and its stage uses the texture of its own
    // name.
    EXPECT_EQ(Shaders().GetSourceFile("live/gone"), "");
    ASSERT_EQ(gone->GetNumFixedStages(), 1u);
    EXPECT_EQ(gone->GetFixedStage(0)->GetTexture(), Textures().FindTexture("live/gone")); // its own name's texture
    EXPECT_EQ(Shaders().FindShader("other/b"), b);
    EXPECT_EQ(blendDst(b), static_cast<GLenum>(GL_ONE));
    ASSERT_NE(Shaders().FindShader("live/new"), nullptr);
    EXPECT_EQ(Shaders().GetShaders().size(), before + 1);

    // The held shader draws its new stage on the quad texture.
    ApplyFirstPass(a);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(Textures().FindTexture("quad.tga")->glName));
    FinishPasses(a);
    a->Release();

    // A file no script format reads cannot be reloaded.
    EXPECT_FALSE(Shaders().ReloadFile("quad.tga")); // no script format reads it
}
