// Drawing particles on the driver (Mesa's llvmpipe through an offscreen
// context): the emitter's Render of N quads, shader passes and all, against a
// minimal GL draw of the very same quads (one buffer object, pointers set once,
// one glDrawElements). Each iteration ends with glFinish so the driver's work
// is inside the measurement. The engine run reports x_baseline, its time per
// draw over the baseline's for the same N.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <vector>

#include "core/console.h"
#include "particle/systems/particleemitter.h"
#include "particle/systems/particleemitterdef.h"
#include "platform/offscreencontext.h"
#include "gl/buffermanager.h"
#include "renderer/camera.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "texture/texturemanager.h"

namespace {

const int VIEW_SIZE = 256; // pixels; one world unit is 8 pixels

COffscreenContext* s_context = nullptr;
std::map<int, double> s_baseline; // ns per draw by quad count

bool SetUpGL()
{
    if (s_context)
        return true;
    s_context = new COffscreenContext;
    if (!s_context->Create(VIEW_SIZE, VIEW_SIZE) || !s_context->MakeCurrent()) {
        std::fprintf(stderr, "no GL context: %s\n", s_context->Error().c_str());
        return false;
    }
    Console().Initialize(65535, 255, 24, 64, 32);
    States().Reset();
    StateCapabilities& caps = States().Caps();
    caps.multitexture = GLEW_ARB_multitexture;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &caps.maxTextureUnits);
    caps.vertexBufferObject = GLEW_ARB_vertex_buffer_object;
    caps.useVertexBufferObject = true;
    States().SetContext(States().CreateContext());
    States().ResetState();
    States().ResetBindings();
    Textures().CreateBuiltIns();
    Shaders().Initialize();
    glViewport(0, 0, VIEW_SIZE, VIEW_SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-16, 16, -16, 16, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    View_Reset();
    return true;
}

// An emitter of count particles spread over the view, updated once so its
// vertices are in the buffer.
CParticleEmitter* MakeEmitter(int count)
{
    CParticleEmitterDef definition;
    definition.SetDefaults();
    definition.m_settings.m_numParticles = count;
    definition.m_settings.m_shader = "$white";
    definition.m_settings.m_emitterType = 1;
    definition.m_settings.m_emitterRadius = 14.0f;
    const float origin[3] = {0, 0, 0};
    CParticleEmitter* emitter = static_cast<CParticleEmitter*>(CParticleEmitter::CreateInstance(&definition, origin, 0));
    emitter->Update(5);
    return emitter;
}

template <typename Body>
double NanosecondsPerDraw(benchmark::State& state, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        glFinish();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return ns / static_cast<double>(state.iterations());
}

void BM_DrawBaseline(benchmark::State& state)
{
    if (!SetUpGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    CParticleEmitter* emitter = MakeEmitter(count);
    const int quads = emitter->GetNumInUse();
    std::vector<GLuint> indices;
    for (GLuint k = 0; k < static_cast<GLuint>(quads); ++k)
        for (GLuint i : {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 1, 4 * k + 3, 4 * k + 2})
            indices.push_back(i);

    // The same vertices in a buffer of their own; pointers set once.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads) * 4 * sizeof(vertex_t), emitter->GetVertices(),
                 GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(vertex_t), reinterpret_cast<void*>(offsetof(vertex_t, position)));
    glColorPointer(4, GL_FLOAT, sizeof(vertex_t), reinterpret_cast<void*>(offsetof(vertex_t, color)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(vertex_t), reinterpret_cast<void*>(offsetof(vertex_t, texCoord)));
    glBindTexture(GL_TEXTURE_2D, Textures().GetWhite()->glName);
    glEnable(GL_TEXTURE_2D);

    s_baseline[count] = NanosecondsPerDraw(state, [&]() {
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, indices.data());
    });
    state.counters["quads"] = quads;

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    // The engine's cache must agree with GL again for the next run.
    States().ResetState();
    States().ResetBindings();
    emitter->FreeResources();
    delete emitter;
}

void BM_DrawEmitter(benchmark::State& state)
{
    if (!SetUpGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    CParticleEmitter* emitter = MakeEmitter(count);
    glEnableClientState(GL_COLOR_ARRAY); // the particle manager does this around its systems
    const double ns = NanosecondsPerDraw(state, [&]() { emitter->Render(); });
    glDisableClientState(GL_COLOR_ARRAY);
    state.counters["quads"] = emitter->GetNumInUse();
    if (s_baseline.count(count))
        state.counters["x_baseline"] = ns / s_baseline[count];
    emitter->FreeResources();
    delete emitter;
}

// Each baseline runs right before the engine draw of the same size.
void Register()
{
    for (int count : {1000, 10000, 100000}) {
        benchmark::RegisterBenchmark("BM_DrawBaseline", BM_DrawBaseline)->Arg(count)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DrawEmitter", BM_DrawEmitter)->Arg(count)->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
