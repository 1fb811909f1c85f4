// The beam and the flare drawn by a real driver (Mesa's llvmpipe through an
// offscreen EGL context) in whole renderer frames, checked by reading the
// window back. Both draw with a flat material of our own: the built-in white
// texture, no blending, coloured by the vertices (beam) or the flare's colour.
// Expected pixels follow from the frame's own clip matrix, so the tests check
// where the systems put their geometry, not how GL projects.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "particle/systems/particlebeam.h"
#include "particle/systems/particlebeamdef.h"
#include "particle/systems/particleflare.h"
#include "particle/systems/particleflaredef.h"
#include "gl/buffermanager.h"
#include "renderer/camera.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstagefixed.h"
#include "support/glcontext.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

const int WIDTH = 160; // a quarter of the 640 x 480 virtual screen
const int HEIGHT = 120;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const Rgb BLACK{0, 0, 0};
const Rgb WHITE{255, 255, 255};
const Rgb RED{255, 0, 0};

// The window after a frame; pixels addressed from the top left.
class CWindow {
public:
    CWindow() : m_pixels(WIDTH * HEIGHT * 4)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    Rgb At(int x, int yFromTop) const
    {
        const unsigned char* p = &m_pixels[static_cast<size_t>(((HEIGHT - 1 - yFromTop) * WIDTH + x) * 4)];
        return Rgb{p[0], p[1], p[2]};
    }
    int Count(const Rgb& colour) const
    {
        int count = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                count += At(x, y) == colour;
        return count;
    }

private:
    std::vector<unsigned char> m_pixels;
};

// A window point (pixels from the top left) of a world point, through the clip matrix.
std::array<float, 2> ToWindow(float x, float y, float z)
{
    const float* m = View_Get().clip;
    const float clip[4] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                           m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
    return {(clip[0] / clip[3] + 1.0f) * 0.5f * WIDTH, HEIGHT - (clip[1] / clip[3] + 1.0f) * 0.5f * HEIGHT};
}

// Checks that the pixels inside [x0, x1] x [y0, y1] (window pixels, top
// left origin, one pixel in from the edges) are colour and those one pixel
// outside are black, except where another sprite may lie.
void ExpectBox(const CWindow& window, float x0, float y0, float x1, float y1, const Rgb& colour,
               const std::string& what)
{
    SCOPED_TRACE(what);
    for (int y = static_cast<int>(std::ceil(y0)) + 1; y <= static_cast<int>(std::floor(y1)) - 2; ++y)
        for (int x = static_cast<int>(std::ceil(x0)) + 1; x <= static_cast<int>(std::floor(x1)) - 2; ++x)
            ASSERT_EQ(window.At(x, y), colour) << "inside at " << x << ", " << y;
    const int left = static_cast<int>(std::floor(x0)) - 2, right = static_cast<int>(std::ceil(x1)) + 1;
    const int top = static_cast<int>(std::floor(y0)) - 2, bottom = static_cast<int>(std::ceil(y1)) + 1;
    const int midX = static_cast<int>((x0 + x1) * 0.5f), midY = static_cast<int>((y0 + y1) * 0.5f);
    EXPECT_EQ(window.At(left, midY), BLACK) << "left of it";
    EXPECT_EQ(window.At(right, midY), BLACK) << "right of it";
    EXPECT_EQ(window.At(midX, top), BLACK) << "above it";
    EXPECT_EQ(window.At(midX, bottom), BLACK) << "below it";
}

class ParticleSystemsGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        ASSERT_TRUE(m_context.Create(WIDTH, HEIGHT)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        GetScreenInfo().SetSize(WIDTH, HEIGHT);
        Frustum::GetInstance().SetPerspective(WIDTH, HEIGHT, 1.0f, 10000.0f, 60.0f);
        testing::internal::CaptureStdout();
        Renderer::GetInstance().Initialize();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Renderer::GetInstance().GetInitialized());
        View_Reset();
    }
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(FatalRecorder::Texts().empty()) << FatalRecorder::Texts()[0];
        ParticleManager().Reset();
        Renderer::GetInstance().Shutdown();
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
        View_Reset();
        GetScreenInfo().SetSize(640, 480);
        CGLTestContext::ReleaseCurrent();
        m_context.Destroy();
    }

    // The flat material: one white, unblended pass per flare value triple,
    // without depth test; cull decides whether the passes cull back faces.
    static void MakeFlatShader(const char* name, std::initializer_list<std::array<float, 3>> flares, bool cull)
    {
        Shader* shader = Shaders().CreateShader(name);
        for (const std::array<float, 3>& flare : flares) {
            ShaderStageFixed* stage = shader->AddFixedStage();
            ASSERT_NE(stage, nullptr);
            stage->SetTextureName(0, "$white");
            stage->m_depthTest = false;
            stage->m_depthMask = false;
            stage->m_cullFace = cull;
            for (int i = 0; i < 3; ++i)
                stage->m_flare[i] = flare[i];
        }
        shader->LoadStages();
    }

    // A camera at eye looking down -z, set as a host sets it.
    static void SetEye(float x, float y, float z)
    {
        const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1};
        View_SetView(view);
        glLoadMatrixf(View_Get().view);
    }

    // The first live system of the manager.
    template <class T>
    static T* Live()
    {
        T* found = nullptr;
        ParticleManager().ForEachSystem([&](CParticleSystem* s) { found = dynamic_cast<T*>(s); });
        return found;
    }

    // GL's and the state manager's colour and culling after a draw are what
    // every other drawing expects.
    static void ExpectStateRestored()
    {
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(colour[i], 1.0f) << "current colour " << i;
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        GLint mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        EXPECT_EQ(mode, GL_BACK);
        EXPECT_TRUE(States().Current().cullFace);
        EXPECT_EQ(States().Current().cullMode, static_cast<GLenum>(GL_BACK));
    }

    CGLTestContext m_context;
};

} // namespace

TEST_F(ParticleSystemsGLTest, ABeamIsARibbonFacingTheCamera)
{
    // Back faces culled: the ribbon shows only if it turned its front to the camera.
    MakeFlatShader("test/flat", {{0, 0, 0}}, true);
    CParticleEffect effect;
    ParticleEffectSystem* entry = effect.AddSystem();
    entry->type = ParticleSystem_FindType("beam");
    entry->definition.reset(entry->type->CreateDefinition());
    entry->definition->SetDefaults();
    ParticleEmitterSettings& s = static_cast<CParticleBeamDef*>(entry->definition.get())->m_settings;
    s.m_shader = "test/flat";
    s.m_numParticles = 2;
    s.m_emitterAutomatic = false;
    s.m_emitterPosFixed = false;
    s.m_lifeStep = 0.0f;
    s.m_sizeBase[0] = 4.0f;
    s.m_colorBase[1] = s.m_colorBase[2] = 0.0f;
    const float origin[3] = {0, 0, 0};

    struct Case {
        const char* name;
        float start[3], end[3];
    };
    for (const Case& c :
         {Case{"left to right", {-10, 0, 0}, {10, 0, 0}}, Case{"right to left", {10, 0, 0}, {-10, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        ParticleManager().Reset();
        ParticleManager().StartInstance(&effect, origin);
        CParticleBeam* beam = Live<CParticleBeam>();
        ASSERT_NE(beam, nullptr);
        beam->SetBeamStart(c.start);
        beam->SetBeamEnd(c.end);

        Renderer::GetInstance().BeginFrame();
        SetEye(0, 0, 50);
        ParticleManager().Update(1000);
        ASSERT_EQ(beam->GetNumIndices(), 6);
        ParticleManager().Render();
        ExpectStateRestored();
        Renderer::GetInstance().EndFrame(false);

        const CWindow window;
        const std::array<float, 2> topLeft = ToWindow(-10, 4, 0), bottomRight = ToWindow(10, -4, 0);
        ExpectBox(window, topLeft[0], topLeft[1], bottomRight[0], bottomRight[1], RED, "the ribbon");
        const float area = (bottomRight[0] - topLeft[0]) * (bottomRight[1] - topLeft[1]);
        EXPECT_NEAR(window.Count(RED), area, 0.1f * area);
        EXPECT_EQ(window.Count(RED) + window.Count(BLACK), WIDTH * HEIGHT) << "nothing else drawn";
    }
}

TEST_F(ParticleSystemsGLTest, AScreenBeamDrawsInTheVirtualScreenWithFrontFacesCulled)
{
    // The 2D space has y downwards, which turns the ribbon's winding round:
    // with the pass culling back faces, only the beam's front-face culling
    // lets it show.
    MakeFlatShader("test/flat", {{0, 0, 0}}, true);
    CParticleBeamDef def;
    def.SetDefaults();
    ParticleEmitterSettings& s = def.m_settings;
    s.m_shader = "test/flat";
    s.m_emitter2d = true;
    s.m_numParticles = 2;
    s.m_emitterAutomatic = false;
    s.m_emitterPosFixed = false;
    s.m_lifeStep = 0.0f;
    s.m_sizeBase[0] = 20.0f; // virtual units: 5 pixels
    const float origin[3] = {0, 0, 0};
    CParticleSystem* system = ParticleSystem_FindType("beam")->CreateInstance(&def, origin, 0.0f);
    ParticleManager().Add(system);
    const float start[3] = {100, 100, 0}, end[3] = {300, 100, 0};
    system->SetBeamStart(start);
    system->SetBeamEnd(end);

    Renderer::GetInstance().BeginFrame();
    SetEye(200, 100, 1000); // straight above the ribbon: its sides lie in the screen plane
    ParticleManager().Update(1);
    Renderer::GetInstance().Begin2D();
    system->Render();
    Renderer::GetInstance().End2D();
    ExpectStateRestored();
    Renderer::GetInstance().EndFrame(false);

    const CWindow window;
    ExpectBox(window, 25, 20, 75, 30, WHITE, "virtual (100..300, 80..120) at a quarter");
    EXPECT_EQ(window.Count(WHITE) + window.Count(BLACK), WIDTH * HEIGHT);
}

TEST_F(ParticleSystemsGLTest, AFlareDrawsItsChainThroughTheScreenCentre)
{
    // Three sprites: on the point, on the centre and on the mirror point.
    MakeFlatShader("test/flare", {{0, 40, 40}, {1, 20, 20}, {2, 12, 12}}, false);
    CParticleEffect effect;
    ParticleEffectSystem* entry = effect.AddSystem();
    entry->type = ParticleSystem_FindType("flare");
    entry->definition.reset(entry->type->CreateDefinition());
    entry->definition->SetDefaults();
    ParticleFlareSettings& s = static_cast<CParticleFlareDef*>(entry->definition.get())->m_settings;
    s.m_shader = "test/flare";
    s.m_distanceScale = false;
    const float at[3] = {-20, 12, 0};
    ParticleManager().StartInstance(&effect, at);
    CParticleFlare* flare = Live<CParticleFlare>();
    ASSERT_NE(flare, nullptr);

    Renderer::GetInstance().BeginFrame();
    SetEye(0, 0, 50);
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    ParticleManager().Update(1000);
    ParticleManager().Render();
    ExpectStateRestored();
    float after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], projection[i]) << "projection " << i;
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], modelview[i]) << "modelview " << i;
    const std::array<float, 2> point = ToWindow(at[0], at[1], at[2]);
    Renderer::GetInstance().EndFrame(false);

    // Virtual sizes 40, 20 and 12 are 10, 5 and 3 pixels in this window.
    const CWindow window;
    const float cx = WIDTH * 0.5f, cy = HEIGHT * 0.5f;
    ASSERT_LT(point[0], cx - 20);
    ASSERT_LT(point[1], cy - 20);
    ExpectBox(window, point[0] - 10, point[1] - 10, point[0] + 10, point[1] + 10, WHITE, "on the point");
    ExpectBox(window, cx - 5, cy - 5, cx + 5, cy + 5, WHITE, "on the centre");
    const float mx = 2 * cx - point[0], my = 2 * cy - point[1];
    ExpectBox(window, mx - 3, my - 3, mx + 3, my + 3, WHITE, "on the mirror point");
    EXPECT_NEAR(window.Count(WHITE), 400 + 100 + 36, 60);
    EXPECT_EQ(window.Count(WHITE) + window.Count(BLACK), WIDTH * HEIGHT);

    // Behind the camera it fades out and is then not drawn at all.
    const float behind[3] = {0, 0, 100};
    flare->SetPosition(behind);
    for (int frame = 0; frame < 25; ++frame) {
        Renderer::GetInstance().BeginFrame();
        SetEye(0, 0, 50);
        ParticleManager().Update(1010 + frame);
        ParticleManager().Render();
        Renderer::GetInstance().EndFrame(false);
    }
    EXPECT_EQ(CWindow().Count(BLACK), WIDTH * HEIGHT);
    ExpectStateRestored();
}
