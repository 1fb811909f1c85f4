// Particle systems drawn by a real driver (Mesa's llvmpipe through an
// offscreen EGL context), checked by reading the pixels back. One unit of the
// orthographic view is one pixel, with the origin at the centre of the 64 x 64
// target, so expected pixels follow from positions and sizes directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "particle/systems/particleemitter.h"
#include "gl/buffermanager.h"
#include "renderer/camera.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "support/glcontext.h"
#include "support/glstate.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

const int VIEW_SIZE = 64;

struct Pixel {
    int r, g, b;
    // Only red, green and blue are compared; alpha is ignored.
    bool operator==(const Pixel& other) const { return r == other.r && g == other.g && b == other.b; }
};

const Pixel BLACK = {0, 0, 0};
const Pixel WHITE = {255, 255, 255};
const Pixel GREEN = {0, 255, 0};

class ParticleGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        // A context is created and made current before any GL or manager call. Render state, the
        // built-in textures, the shaders and the view record are then set up in that order. The
        // final error check makes any setup failure show here rather than inside a test.
        ASSERT_TRUE(m_context.Create(VIEW_SIZE, VIEW_SIZE)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        TestResetRenderState();
        Textures().CreateBuiltIns();
        Shaders().Clear();
        Shaders().Initialize();

        TestCentredView(VIEW_SIZE);
        View_Reset();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void TearDown() override
    {
        // The GL error is checked while the context is still current. The global box switch and
        // the particle manager are reset so that the next test starts clean, and buffers are
        // released before the context is.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Engine().Variables().drawParticleBoxes = 0;
        ParticleManager().Reset();
        View_Reset();
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
        CGLTestContext::ReleaseCurrent();
    }

    // Sets the view record and loads it as the modelview matrix, as a host does.
    static void SetView(const float right[3], const float up[3], const float back[3])
    {
        float view[16] = {};
        for (int c = 0; c < 3; ++c) {
            // Column c holds right[c], up[c] and back[c], so the rows of the rotation are right,
            // up and back, and eye = (right·p, up·p, back·p). For the yaw case, p = (0,−6,10)
            // gives (10, −6, −1·0) = (10,−6,0).
            view[c * 4 + 0] = right[c];
            view[c * 4 + 1] = up[c];
            view[c * 4 + 2] = back[c];
        }
        view[15] = 1.0f;
        View_SetView(view);
        glLoadMatrixf(View_Get().view);
    }

    // Clears, updates the manager twice (the first update only starts the
    // clocks) and draws.
    static void Frame()
    {
        ParticleManager().Update(1000);
        // The second update is 1 ms after the first.
        ParticleManager().Update(1001);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ParticleManager().Render();
        glFinish();
    }

    static std::vector<unsigned char> ReadPixels()
    {
        std::vector<unsigned char> pixels(VIEW_SIZE * VIEW_SIZE * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // glReadPixels fills rows from the bottom of the target upward, so At's y grows upward
        // like eye-space y.
        glReadPixels(0, 0, VIEW_SIZE, VIEW_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static Pixel At(const std::vector<unsigned char>& pixels, int x, int y)
    {
        // Each pixel is 4 bytes. (42, 26) starts at byte (26·64 + 42)·4 = 6824.
        const unsigned char* p = &pixels[static_cast<size_t>((y * VIEW_SIZE + x) * 4)];
        return Pixel{p[0], p[1], p[2]};
    }

    CGLTestContext m_context;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

void AddEmitter(CParticleEffect& effect, void (*edit)(CParticleEmitterDef&))
{
    ParticleEffectSystem* entry = effect.AddSystem();
    ASSERT_NE(entry, nullptr);
    // The new system's definition is cast to an emitter definition and handed to edit. If
    // AddSystem returns null, the ASSERT only returns from this helper, and the caller goes on.
    edit(*static_cast<CParticleEmitterDef*>(entry->definition.get()));
}

} // namespace

TEST_F(ParticleGLTest, WhiteQuadFacesTheCameraWhereverItLooks)
{
    struct Case {
        const char* name;
        bool bufferObjects;
        float right[3], up[3], back[3];
        float position[3]; // the emitter: in eye space always (10, -6, 0)
    };
    const Case cases[] = {
        {"identity, client memory", false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, -6, 0}},
        {"identity, buffer objects", true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, -6, 0}},
        // A quarter turn about the vertical axis: a quad in the xy plane would be edge-on.
        {"yaw 90, client memory", false, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, -6, 10}},
        {"yaw 90, buffer objects", true, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, -6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer-object cases fail rather than skip when the extension is absent.
        ASSERT_TRUE(!c.bufferObjects || GLEW_ARB_vertex_buffer_object) << "llvmpipe has buffer objects";
        // The capability flag decides how the emitter's vertex buffer is created; this is checked
        // through IsVBO below.
        States().Caps().vertexBufferObject = c.bufferObjects;
        SetView(c.right, c.up, c.back);
        CParticleEffect effect;
        AddEmitter(effect, [](CParticleEmitterDef& def) {
            def.m_settings.m_numParticles = 1;
            def.m_settings.m_shader = "$white";
            def.m_settings.m_lifeStep = 0.0f;
            def.m_settings.m_sizeBase[0] = 8.0f; // 16 x 8 pixels
            def.m_settings.m_sizeBase[1] = 4.0f;
        });
        ParticleManager().StartInstance(&effect, c.position);
        CParticleEmitter* emitter = nullptr;
        // The last system visited is kept; after the Reset at the end of each case, there is only
        // this one.
        ParticleManager().ForEachSystem([&](CParticleSystem* s) { emitter = static_cast<CParticleEmitter*>(s); });
        ASSERT_NE(emitter, nullptr);
        ASSERT_NE(emitter->GetVertexBuffer(), nullptr);
        EXPECT_EQ(emitter->GetVertexBuffer()->IsVBO(), States().Caps().vertexBufferObject);

        Frame();
        const std::vector<unsigned char> pixels = ReadPixels();
        // Eye (10, -6) +- (8, 4): pixels 34..49 across, 22..29 up, and nothing else.
        int white = 0, other = 0;
        for (int y = 0; y < VIEW_SIZE; ++y) {
            for (int x = 0; x < VIEW_SIZE; ++x) {
                const Pixel p = At(pixels, x, y);
                // Pixels that match what they should be are counted only when inside; every
                // mismatch, inside or outside, counts as other. So the test needs exactly 128
                // white pixels and no stray colour anywhere.
                const bool inside = x >= 34 && x <= 49 && y >= 22 && y <= 29;
                if (p == (inside ? WHITE : BLACK))
                    white += inside;
                else
                    ++other;
            }
        }
        EXPECT_EQ(white, 16 * 8);
        EXPECT_EQ(other, 0) << "centre " << At(pixels, 42, 26) << ", outside " << At(pixels, 30, 26);

        // The colour array is on only while the manager draws, and no generic
        // attribute array (whose data vertex_t may not have) is ever enabled.
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &attributes);
        // Generic attribute arrays are checked from index 1 upward.
        for (GLint i = 1; i < attributes; ++i) {
            GLint enabled = 1;
            glGetVertexAttribivARB(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
            EXPECT_EQ(enabled, 0) << "attribute " << i;
        }
        // Resetting each case lets the next case's ForEachSystem find only its own emitter.
        ParticleManager().Reset();
    }
}

TEST_F(ParticleGLTest, ParticleBoxesAreGreenOutlinesOfEmittersThatHaveOne)
{
    CParticleEffect effect;
    AddEmitter(effect, [](CParticleEmitterDef& def) {
        // One endless particle of no size: alive even when stopped, and only the box shows.
        def.m_settings.m_numParticles = 1;
        def.m_settings.m_lifeStep = 0.0f;
        def.m_settings.m_sizeBase[0] = def.m_settings.m_sizeBase[1] = 0.0f;
        def.m_hasOutlineBox = true;
        for (int i = 0; i < 3; ++i) {
            def.m_outlineMins[i] = -10.0f;
            def.m_outlineMaxs[i] = 10.0f;
        }
    });
    const float left[3] = {-14.5f, 0.5f, 0.0f};
    ParticleManager().StartInstance(&effect, left); // box edges on pixel centres 7.5, 27.5 and 22.5, 42.5

    CParticleEffect plain;
    AddEmitter(plain, [](CParticleEmitterDef& def) {
        def.m_settings.m_emitterManual = true;
        // A manual emitter with no particles and no outline box: it is live but should leave the
        // right half of the target black.
        def.m_settings.m_numParticles = 0;
    });
    const float right[3] = {15.5f, 0.5f, 0.0f};
    ParticleManager().StartInstance(&plain, right);
    EXPECT_EQ(ParticleManager().GetNumLive(), 2);

    struct Case {
        unsigned char drawBoxes;
        bool stopped;
        bool boxShows;
    };
    // The cases run in order on the same two instances, so the Stop in the third case stays in
    // effect. There the box is hidden even though the endless particle is still alive.
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{1, true, false}}) {
        SCOPED_TRACE(std::string("r_drawParticleBoxes ") + std::to_string(c.drawBoxes) +
                     (c.stopped ? ", stopped" : ""));
        Engine().Variables().drawParticleBoxes = c.drawBoxes;
        if (c.stopped)
            ParticleManager().ForEachSystem([](CParticleSystem* s) { s->Stop(true); });
        Frame();
        const std::vector<unsigned char> pixels = ReadPixels();
        const Pixel expectEdge = c.boxShows ? GREEN : BLACK;
        EXPECT_EQ(At(pixels, 7, 32), expectEdge) << "left edge";
        EXPECT_EQ(At(pixels, 27, 32), expectEdge) << "right edge";
        EXPECT_EQ(At(pixels, 17, 22), expectEdge) << "bottom edge";
        EXPECT_EQ(At(pixels, 17, 42), expectEdge) << "top edge";
        EXPECT_EQ(At(pixels, 17, 32), BLACK) << "inside";
        int green = 0, notBlack = 0;
        for (int y = 0; y < VIEW_SIZE; ++y)
            for (int x = 0; x < VIEW_SIZE; ++x) {
                green += At(pixels, x, y) == GREEN;
                // Only pixels in the right half (x ≥ 32), where the box-less emitter sits, count
                // as not black.
                notBlack += !(At(pixels, x, y) == BLACK) && x >= VIEW_SIZE / 2;
            }
        EXPECT_EQ(notBlack, 0) << "the emitter without a box draws nothing";
        if (c.boxShows)
            EXPECT_GE(green, 4 * 19) << "four edges of about 20 pixels";
        else
            EXPECT_EQ(green, 0);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texturing is back on";
    }
}
