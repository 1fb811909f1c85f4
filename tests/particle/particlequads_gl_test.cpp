// The vertex path's quads in buffer objects against client arrays, drawn by
// a real driver (Mesa's llvmpipe through an offscreen EGL context) with GLSL
// off. In a buffer object the vertices exist only there and are written
// straight into it before the draw; the GPU work is the same as from client
// arrays, so the pictures must match to the byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "particle/effectinstance.h"
#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "math/spline/spline.h"
#include "particle/particlesystemtype.h"
#include "particle/systems/particlebeam.h"
#include "particle/systems/particlebeamdef.h"
#include "particle/systems/particleemitter.h"
#include "particle/systems/particlesplineemitter.h"
#include "particle/systems/particlesplineemitterdef.h"
#include "gl/buffermanager.h"
#include "gl/glfunctions.h"
#include "renderer/camera.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "support/glcontext.h"
#include "support/glstate.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

const int VIEW_SIZE = 64; // one unit a pixel, origin at the centre
const int FRAMES = 20;

typedef std::vector<unsigned char> Pixels;

Pixels ReadPixels()
{
    glFinish();
    Pixels pixels(VIEW_SIZE * VIEW_SIZE * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, VIEW_SIZE, VIEW_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// One manager frame at timeMs: update, clear, draw, read back.
Pixels Frame(long long timeMs)
{
    ParticleManager().Update(timeMs);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ParticleManager().Render();
    return ReadPixels();
}

class ParticleQuadsGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        ASSERT_TRUE(m_context.Create(VIEW_SIZE, VIEW_SIZE)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        ASSERT_TRUE(GLEW_ARB_vertex_buffer_object) << "llvmpipe has buffer objects";
        StartGL(false);
    }
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        StopGL();
        CGLTestContext::ReleaseCurrent();
    }

    // A fresh render state with or without buffer objects (GLSL stays off,
    // so every emitter takes the vertex path).
    static void StartGL(bool bufferObjects)
    {
        TestResetRenderState(bufferObjects);
        Textures().CreateBuiltIns();
        Shaders().Clear();
        Shaders().Initialize();
        TestCentredView(VIEW_SIZE);
        View_Reset();
    }
    static void StopGL()
    {
        ParticleManager().Reset();
        View_Reset();
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
    }

    static std::vector<CParticleEmitter*> Emitters()
    {
        std::vector<CParticleEmitter*> emitters;
        ParticleManager().ForEachSystem(
            [&](CParticleSystem* s) { emitters.push_back(static_cast<CParticleEmitter*>(s)); });
        return emitters;
    }

    CGLTestContext m_context;
};

CParticleEmitterDef& AddEmitter(CParticleEffect& effect)
{
    ParticleEffectSystem* entry = effect.AddSystem();
    EXPECT_NE(entry, nullptr);
    CParticleEmitterDef& def = *static_cast<CParticleEmitterDef*>(entry->definition.get());
    def.m_settings.m_shader = "$white";
    return def;
}

// Emitters of every way the vertex path writes its quads, with births and
// deaths all through the frames: colours that change and fade with life;
// colours kept from creation (reborn particles keep their slot's first
// colour, so the buffer's old colours must survive the writes of positions
// alone); a rotated frame that turns each step; and the 2D layout.
void BuildScene(CParticleEffect& effect)
{
    {
        ParticleEmitterSettings& s = AddEmitter(effect).m_settings;
        s.m_numParticles = 300;
        s.m_emitterType = 1;
        s.m_emitterRadius = 12.0f;
        s.m_lifeBase = 1.0f;
        s.m_lifeStep = 0.08f;
        s.m_lifeRandom = true;
        s.m_lifeRange = 0.5f;
        s.m_lifeAlpha = true;
        s.m_velocityRandom = true;
        s.m_velocityBase[0] = -1.0f;
        s.m_velocityRange[0] = 2.0f;
        s.m_velocityRange[1] = 1.5f;
        s.m_velocityMax = 2.0f;
        s.m_colorBase[0] = 1.0f;
        s.m_colorBase[1] = 0.8f;
        s.m_colorStep[1] = -0.05f;
        s.m_colorStep[2] = 0.04f;
        s.m_colorChange = true;
        s.m_sizeBase[0] = s.m_sizeBase[1] = 1.5f;
    }
    {
        ParticleEmitterSettings& s = AddEmitter(effect).m_settings;
        s.m_numParticles = 150;
        s.m_emitterType = 1;
        s.m_emitterRadius = 20.0f;
        s.m_lifeBase = 1.0f;
        s.m_lifeStep = 0.15f;
        s.m_lifeRandom = true;
        s.m_lifeRange = 1.0f;
        s.m_lifeAlpha = false;
        s.m_colorBase[0] = s.m_colorBase[1] = s.m_colorBase[2] = 0.0f;
        s.m_colorRandom = true;
        s.m_colorRange[0] = s.m_colorRange[1] = s.m_colorRange[2] = 1.0f;
        s.m_sizeBase[0] = 2.0f;
        s.m_sizeBase[1] = 1.0f;
        s.m_sizeRandom = true;
        s.m_sizeRange[0] = 1.0f;
    }
    {
        ParticleEmitterSettings& s = AddEmitter(effect).m_settings;
        s.m_numParticles = 40;
        s.m_emitterType = 1;
        s.m_emitterRadius = 8.0f;
        s.m_lifeBase = 1.0f;
        s.m_lifeStep = 0.1f;
        s.m_colorBase[2] = 1.0f;
        s.m_colorBase[1] = 0.5f;
        s.m_sizeBase[0] = 4.0f;
        s.m_sizeBase[1] = 2.0f;
        s.m_rotationEnable = true;
        s.m_rotationBase[0] = 30.0f;
        s.m_rotationBase[1] = 40.0f;
        s.m_rotationChange = true;
        s.m_rotationStep[2] = 9.0f;
    }
    {
        ParticleEmitterSettings& s = AddEmitter(effect).m_settings;
        s.m_numParticles = 30;
        s.m_emitter2d = true;
        s.m_emitterType = 1;
        s.m_emitterRadius = 10.0f;
        s.m_lifeBase = 1.0f;
        s.m_lifeStep = 0.12f;
        s.m_lifeAlpha = true;
        s.m_colorBase[0] = 0.3f;
        s.m_colorBase[1] = 1.0f;
        s.m_sizeBase[0] = s.m_sizeBase[1] = 1.0f;
    }
}

// The scene's pictures, frame by frame, with or without buffer objects;
// afterwards each emitter is checked for holding its vertices once.
std::vector<Pixels> RenderScene(bool bufferObjects)
{
    CParticleEffect effect;
    BuildScene(effect);
    std::srand(17);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ParticleManager().StartInstance(&effect, origin);
    std::vector<Pixels> pictures;
    // emitter_delay is 10 ms: a step a frame after the first, which starts the clocks.
    for (int frame = 0; frame < FRAMES; ++frame)
        pictures.push_back(Frame(1000 + 10 * frame));

    int systems = 0;
    ParticleManager().ForEachSystem([&](CParticleSystem* system) {
        const CParticleEmitter* emitter = static_cast<CParticleEmitter*>(system);
        ++systems;
        const VertexBuffer* buffer = emitter->GetVertexBuffer();
        EXPECT_FALSE(emitter->IsCompact());
        EXPECT_GT(emitter->GetNumInUse(), 0);
        if (!buffer) {
            ADD_FAILURE() << "no vertex buffer";
            return;
        }
        EXPECT_EQ(buffer->IsVBO(), bufferObjects);
        if (bufferObjects) {
            EXPECT_EQ(emitter->GetVertices(), nullptr) << "the buffer object is the only copy of the vertices";
            // A buffer object of its own: a shared pool cannot be mapped by two systems at once.
            ASSERT_NE(buffer->GetPool(), nullptr);
            EXPECT_EQ(buffer->GetPool()->buffers.size(), 1u);
            EXPECT_EQ(buffer->GetSize(), static_cast<uint32_t>(emitter->GetNumParticles() * 4 * sizeof(vertex_t)));
        } else {
            EXPECT_NE(emitter->GetVertices(), nullptr);
        }
        EXPECT_EQ(buffer->GetTriangleCount(), emitter->GetNumParticles() * 2);
    });
    EXPECT_EQ(systems, 4);
    ParticleManager().Reset();
    return pictures;
}

// A definition of the named type added to effect, with defaults.
CParticleSystemDef* AddSystem(CParticleEffect& effect, const char* type)
{
    ParticleEffectSystem* entry = effect.AddSystem();
    EXPECT_NE(entry, nullptr);
    entry->type = ParticleSystem_FindType(type);
    entry->definition.reset(entry->type->CreateDefinition());
    entry->definition->SetDefaults();
    return entry->definition.get();
}

// A spline emitter whose particles fade from red over their short lives and
// scatter (so they are born and die all through the frames), and a beam of
// joints born every other frame that drift, fade and die: a ribbon that
// keeps changing shape. Between each update and draw the spline emitter is
// asked for two more particles, which have no quads until the next update.
std::vector<Pixels> RenderRibbons(bool bufferObjects)
{
    CParticleEffect effect;
    {
        ParticleSplineEmitterSettings& s =
            static_cast<CParticleSplineEmitterDef*>(AddSystem(effect, "spline_emitter"))->m_settings;
        s.m_shader = "$white";
        s.m_numParticles = 80;
        s.m_emitterMode = eSplineEmitterMode_Box;
        s.m_emitterRadius = 14.0f;
        s.m_emitterDelay = 0.015f;
        s.m_emitterCount = 3;
        s.m_lifeTime = 0.12f;
        s.m_lifeRandom = true;
        s.m_lifeRange = 0.05f;
        s.m_velocityRandom = true;
        s.m_velocityBase[0] = -40.0f;
        s.m_velocityRange[0] = 80.0f;
        s.m_velocityRange[1] = 60.0f;
        s.m_alignToVelocity = true;
        s.m_sizeScale[0] = 6.0f;
        s.m_sizeScale[1] = 3.0f;
        delete s.m_color[0];
        CSpline* red = new CLinearSpline;
        red->AddNode(0.0f, SplineValue{1.0f, 1.0f, 1.0f});
        red->AddNode(1.0f, SplineValue{0.2f, 0.2f, 0.2f});
        s.m_color[0] = red;
    }
    {
        ParticleEmitterSettings& s = static_cast<CParticleBeamDef*>(AddSystem(effect, "beam"))->m_settings;
        s.m_shader = "$white";
        s.m_numParticles = 12;
        s.m_emitterAutomatic = true;
        s.m_emitterEmitDelay = 15;
        s.m_emitterEmitCount = 1;
        s.m_emitterType = 1;
        s.m_emitterRadius = 12.0f;
        s.m_lifeBase = 1.0f;
        s.m_lifeStep = 0.09f;
        s.m_lifeAlpha = true;
        s.m_velocityRandom = true;
        s.m_velocityRange[0] = s.m_velocityRange[1] = 1.0f;
        s.m_velocityMax = 1.0f;
        s.m_colorBase[0] = 0.2f;
        s.m_colorChange = true;
        s.m_colorStep[0] = 0.05f;
        s.m_sizeBase[0] = 2.0f;
    }
    std::srand(23);
    // Below the eye, so that the ribbon turns its face up to the view. The
    // instance takes its start from the clock: the frames' first time, not
    // however long the process has run.
    const float position[3] = {0.0f, 0.0f, -20.0f};
    const ClockFunction realTime = Clock_Install([]() -> long long { return 1000; });
    ParticleManager().StartInstance(&effect, position);
    Clock_Install(realTime);
    CParticleSplineEmitter* spline = nullptr;
    CParticleBeam* beam = nullptr;
    ParticleManager().ForEachSystem([&](CParticleSystem* system) {
        if (!spline)
            spline = dynamic_cast<CParticleSplineEmitter*>(system);
        if (!beam)
            beam = dynamic_cast<CParticleBeam*>(system);
    });
    EXPECT_NE(spline, nullptr);
    EXPECT_NE(beam, nullptr);
    if (!spline || !beam)
        return {};

    std::vector<Pixels> pictures;
    for (int frame = 0; frame < FRAMES; ++frame) {
        ParticleManager().Update(1000 + 10 * frame);
        spline->Emit(2);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ParticleManager().Render();
        pictures.push_back(ReadPixels());
    }
    EXPECT_GT(spline->GetNumBuilt(), 0);
    EXPECT_GT(beam->GetNumIndices(), 6);
    for (const VertexBuffer* buffer : {spline->GetVertexBuffer(), beam->GetVertexBuffer()}) {
        if (!buffer) {
            ADD_FAILURE() << "no vertex buffer";
            continue;
        }
        EXPECT_EQ(buffer->IsVBO(), bufferObjects);
        if (bufferObjects && buffer->GetPool()) {
            EXPECT_EQ(buffer->GetPool()->buffers.size(), 1u) << "a buffer object of its own";
        }
    }
    EXPECT_EQ(spline->GetVertices() == nullptr, bufferObjects);
    EXPECT_EQ(beam->GetVertices() == nullptr, bufferObjects);
    ParticleManager().Reset();
    return pictures;
}

int LitPixels(const Pixels& pixels)
{
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] || pixels[i + 1] || pixels[i + 2];
    return lit;
}

// --- A GL table whose UnmapBuffer reports the contents lost --------------
// The driver unmaps for real; the mapped bytes are scribbled over first, as a
// lost buffer would read, and the answer is false.
GLFunctions s_losingTable;
void* s_lastMapping = nullptr;
GLint s_lastMappingSize = 0;

void* LosingMapBuffer(GLenum target, GLenum access)
{
    void* mapped = GL_DriverFunctions().MapBuffer(target, access);
    s_lastMapping = mapped;
    s_lastMappingSize = 0;
    glGetBufferParameterivARB(target, GL_BUFFER_SIZE_ARB, &s_lastMappingSize);
    return mapped;
}

GLboolean LosingUnmapBuffer(GLenum target)
{
    if (s_lastMapping && s_lastMappingSize > 0)
        std::memset(s_lastMapping, 0x7f, static_cast<size_t>(s_lastMappingSize));
    s_lastMapping = nullptr;
    GL_DriverFunctions().UnmapBuffer(target);
    return GL_FALSE;
}

} // namespace

TEST_F(ParticleQuadsGLTest, BufferObjectsDrawTheClientArraysPicture)
{
    const std::vector<Pixels> client = RenderScene(false);
    StopGL();
    StartGL(true);
    const std::vector<Pixels> direct = RenderScene(true);
    ASSERT_EQ(client.size(), direct.size());
    for (size_t frame = 0; frame < client.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_GT(LitPixels(client[frame]), 100) << "the scene shows";
        EXPECT_TRUE(client[frame] == direct[frame]) << "buffer objects drew another picture";
    }
}

TEST_F(ParticleQuadsGLTest, SplineEmittersAndBeamsInBufferObjectsDrawTheClientArraysPicture)
{
    const std::vector<Pixels> client = RenderRibbons(false);
    StopGL();
    StartGL(true);
    const std::vector<Pixels> direct = RenderRibbons(true);
    ASSERT_EQ(client.size(), static_cast<size_t>(FRAMES));
    ASSERT_EQ(direct.size(), client.size());
    for (size_t frame = 0; frame < client.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_TRUE(client[frame] == direct[frame]) << "buffer objects drew another picture";
    }
    EXPECT_GT(LitPixels(client.back()), 100) << "the scene shows";
}

TEST_F(ParticleQuadsGLTest, EverySystemOfAFrameIsDrawn)
{
    // Small pools, each far under the buffer manager's pool size, in four
    // corners: all mapped together by the manager's build before drawing.
    struct Corner {
        float position[3];
        float color[3];
        int x, y; // a pixel of its quad
    };
    const Corner corners[] = {
        {{-16, -16, 0}, {1, 0, 0}, 16, 16},
        {{16, -16, 0}, {0, 1, 0}, 48, 16},
        {{-16, 16, 0}, {0, 0, 1}, 16, 48},
        {{16, 16, 0}, {1, 1, 0}, 48, 48},
    };
    for (bool bufferObjects : {false, true}) {
        SCOPED_TRACE(bufferObjects ? "buffer objects" : "client arrays");
        StopGL();
        StartGL(bufferObjects);
        CParticleEffect effects[4];
        for (int i = 0; i < 4; ++i) {
            ParticleEmitterSettings& s = AddEmitter(effects[i]).m_settings;
            s.m_numParticles = 1;
            s.m_lifeBase = 1.0f;
            s.m_lifeStep = 0.0f;
            s.m_sizeBase[0] = s.m_sizeBase[1] = 4.0f;
            for (int c = 0; c < 3; ++c)
                s.m_colorBase[c] = corners[i].color[c];
            ParticleManager().StartInstance(&effects[i], corners[i].position);
        }
        Frame(1000);
        const Pixels pixels = Frame(1010);
        for (const Corner& corner : corners) {
            const unsigned char* p = &pixels[static_cast<size_t>((corner.y * VIEW_SIZE + corner.x) * 4)];
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(p[c], corner.color[c] > 0 ? 255 : 0) << "corner " << corner.x << "," << corner.y;
        }
        EXPECT_EQ(LitPixels(pixels), 4 * 8 * 8) << "four 8 x 8 quads and nothing else";
        for (CParticleEmitter* emitter : Emitters())
            EXPECT_EQ(emitter->GetVertices() == nullptr, bufferObjects);
        ParticleManager().Reset();
    }
}

TEST_F(ParticleQuadsGLTest, AnEmitterDrawnWithoutTheManagerWritesItsOwnQuads)
{
    StopGL();
    StartGL(true);
    CParticleEmitterDef definition;
    definition.SetDefaults();
    ParticleEmitterSettings& s = definition.m_settings;
    s.m_shader = "$white";
    s.m_numParticles = 1;
    s.m_lifeBase = 1.0f;
    s.m_lifeStep = 0.0f;
    s.m_velocityBase[0] = 2.0f; // two pixels a step
    s.m_colorBase[0] = s.m_colorBase[1] = s.m_colorBase[2] = 1.0f;
    s.m_sizeBase[0] = s.m_sizeBase[1] = 2.0f;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    CParticleSystem* system = CParticleEmitter::CreateInstance(&definition, origin, 0.0f);
    ASSERT_NE(system, nullptr);
    CParticleEmitter& emitter = *static_cast<CParticleEmitter*>(system);
    EXPECT_EQ(emitter.GetVertices(), nullptr);

    // Where the 4 x 4 quad is found: the leftmost lit column of row 32.
    auto leftEdge = [](const Pixels& pixels) {
        for (int x = 0; x < VIEW_SIZE; ++x)
            if (pixels[static_cast<size_t>((32 * VIEW_SIZE + x) * 4)])
                return x;
        return -1;
    };
    auto draw = [&]() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_COLOR_ARRAY);
        emitter.Render();
        glDisableClientState(GL_COLOR_ARRAY);
        return ReadPixels();
    };
    emitter.Update(100); // starts the clocks
    EXPECT_EQ(leftEdge(draw()), 30);
    emitter.Update(130); // three steps
    const Pixels moved = draw();
    EXPECT_EQ(leftEdge(moved), 36);
    EXPECT_EQ(LitPixels(moved), 16);
    EXPECT_TRUE(draw() == moved) << "a draw with nothing new built draws the same";
    system->FreeResources();
    delete system;
}

TEST_F(ParticleQuadsGLTest, ContentsLostAtUnmapDrawNothingUntilWrittenWhole)
{
    StopGL();
    StartGL(true);
    // One endless particle in a colour kept from creation: normally only its
    // corners' positions are written, so after a loss the colours, normals
    // and texture coordinates must be written again too.
    CParticleEffect effect;
    ParticleEmitterSettings& s = AddEmitter(effect).m_settings;
    s.m_numParticles = 1;
    s.m_lifeBase = 1.0f;
    s.m_lifeStep = 0.0f;
    s.m_lifeAlpha = false;
    s.m_colorBase[0] = 1.0f;
    s.m_colorBase[1] = 0.0f;
    s.m_colorBase[2] = 0.5f;
    s.m_sizeBase[0] = 6.0f;
    s.m_sizeBase[1] = 3.0f;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ParticleManager().StartInstance(&effect, origin);
    Frame(1000);
    const Pixels before = Frame(1010);
    EXPECT_EQ(LitPixels(before), 12 * 6);

    s_losingTable = GL_DriverFunctions();
    s_losingTable.MapBuffer = LosingMapBuffer;
    s_losingTable.UnmapBuffer = LosingUnmapBuffer;
    const GLFunctions* previous = GL_SetFunctions(&s_losingTable);
    const Pixels lost = Frame(1020);
    GL_SetFunctions(previous);
    EXPECT_EQ(LitPixels(lost), 0) << "nothing of lost contents is drawn";

    const Pixels after = Frame(1030);
    EXPECT_TRUE(after == before) << "the next write restores the whole quad";
    ParticleManager().Reset();
}

TEST_F(ParticleQuadsGLTest, AFixedEmitterMovedBeforeTheDrawIsDrawnWhereTheUpdateLeftIt)
{
    // A host that moves its effect after the update (the preview's moving
    // emitter does) sees the particles of an emitter_posfixed emitter where
    // the update left them, whether its quads were built by the update
    // (client arrays) or are written just before the draw (buffer objects).
    const float step = 3.0f; // pixels the emitter moves a frame
    auto render = [&](bool bufferObjects) {
        StopGL();
        StartGL(bufferObjects);
        CParticleEffect effect;
        ParticleEmitterSettings& s = AddEmitter(effect).m_settings;
        s.m_numParticles = 20;
        s.m_emitterPosFixed = true;
        s.m_emitterType = 1;
        s.m_emitterRadius = 6.0f;
        s.m_lifeBase = 1.0f;
        s.m_lifeStep = 0.0f;
        s.m_velocityRandom = true;
        s.m_velocityRange[0] = s.m_velocityRange[1] = 1.0f;
        s.m_velocityMax = 1.0f;
        s.m_colorBase[0] = s.m_colorBase[1] = s.m_colorBase[2] = 1.0f;
        s.m_sizeBase[0] = s.m_sizeBase[1] = 1.5f;
        std::srand(31);
        const float origin[3] = {-20.0f, 0.0f, 0.0f};
        const EffectInstanceId id = ParticleManager().StartInstance(&effect, origin);
        std::vector<Pixels> pictures;
        for (int frame = 0; frame < 12; ++frame) {
            ParticleManager().Update(1000 + 10 * frame);
            CEffectInstance* instance = ParticleManager().FindInstance(id);
            EXPECT_NE(instance, nullptr);
            if (!instance)
                break;
            const float there[3] = {origin[0] + step * static_cast<float>(frame + 1), 0.0f, 0.0f};
            instance->SetPosition(there);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            ParticleManager().Render();
            pictures.push_back(ReadPixels());
        }
        for (CParticleEmitter* emitter : Emitters())
            EXPECT_EQ(emitter->GetVertices() == nullptr, bufferObjects);
        ParticleManager().Reset();
        return pictures;
    };
    const std::vector<Pixels> client = render(false);
    const std::vector<Pixels> direct = render(true);
    ASSERT_EQ(client.size(), 12u);
    ASSERT_EQ(direct.size(), client.size());
    for (size_t frame = 0; frame < client.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_GT(LitPixels(client[frame]), 8) << "the particles show";
        EXPECT_TRUE(client[frame] == direct[frame]) << "the draw showed the move before the update";
    }
    EXPECT_TRUE(client.front() != client.back()) << "the particles follow the emitter";
}
