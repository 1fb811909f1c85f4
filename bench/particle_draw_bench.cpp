// Drawing particles on the driver (Mesa's llvmpipe through an offscreen
// context), each engine draw beside a minimal GL draw of the very same work,
// run right before it in the same process. Each iteration ends with glFinish
// so the driver's work is inside the measurement. Counts above the emitter's
// pool limit are several full emitters (a million is ten).
//
// - Vertex path (GLSL off): the emitters' Render of N quads, shader passes and
//   all, against one buffer object of the same vertices, pointers set once,
//   one glDrawElements (BM_DrawBaseline). x_baseline is the engine's time per
//   draw over the baseline's. BM_FrameEmitter is a whole frame of that path:
//   one simulation step and rebuild (Update) and the draw (Render), so the
//   cost of getting the vertices into the buffer object is in it.
// - Compact path (GLSL on, so camera-facing emitters draw one record a
//   particle expanded on the GPU, particle/particlesprites.h): the emitters'
//   Render against the same vertex-pulling program drawing the same records
//   (written by the emitters' own WriteSprites) from a buffer texture of its
//   own, program, uniforms and buffers set once, one glDrawElements
//   (BM_DrawSpritesBaseline). That is the raw GL of this path: the GPU work
//   is identical, so x_baseline is what the engine adds (passes, state
//   tracking, uniform look-ups, a draw per emitter). The plain quads
//   baseline would mix in the difference between the two paths' vertex
//   work; it is reported beside it as x_quads (below 1: the compact path
//   beats even raw GL on the 96-byte vertices).
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "core/console.h"
#include "core/vfs.h"
#include "particle/particlesprites.h"
#include "particle/systems/particleemitter.h"
#include "particle/systems/particleemitterdef.h"
#include "platform/offscreencontext.h"
#include "gl/buffermanager.h"
#include "renderer/camera.h"
#include "gl/statemanager.h"
#include "script/scriptmanager.h"
#include "shader/program.h"
#include "shader/shadermanager.h"
#include "texture/texturemanager.h"

namespace {

const int VIEW_SIZE = 256; // pixels; one world unit is 8 pixels
// The unit the engine reads the records' buffer texture on.
const GLenum SPRITE_UNIT = GL_TEXTURE0_ARB + STATEMANAGER_MAX_TEXTURE_UNITS - 1;

COffscreenContext* s_context = nullptr;
bool s_spritesAvailable = false;     // GLSL and buffer textures
std::map<int, double> s_baseline;        // vertex path: ns per draw by particle count
std::map<int, double> s_spritesBaseline; // compact path: the same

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
    // The sprite program's description is a script under data/.
    ScriptManager::GetInstance().Initialize();
    vfs_startup(VORLUME_DATA_DIR);
    States().Reset();
    StateCapabilities& caps = States().Caps();
    caps.multitexture = GLEW_ARB_multitexture;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &caps.maxTextureUnits);
    caps.vertexBufferObject = GLEW_ARB_vertex_buffer_object;
    caps.useVertexBufferObject = true;
    caps.glsl = GLEW_ARB_shader_objects && GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader;
    caps.textureBuffer = GLEW_ARB_texture_buffer_object;
    s_spritesAvailable = caps.glsl && caps.textureBuffer;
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

struct EmitterDeleter {
    void operator()(CParticleEmitter* emitter) const
    {
        emitter->FreeResources();
        delete emitter;
        ParticleSprites_DeleteFreed();
    }
};
using Emitters = std::vector<std::unique_ptr<CParticleEmitter, EmitterDeleter>>;

// Emitters of count particles in all, full pools of at most the pool limit,
// spread over the view and updated once. With glsl they take the compact
// path (checked), without it the vertex path.
Emitters MakeEmitters(int count, bool glsl)
{
    States().Caps().useShaderObjects = glsl;
    Emitters emitters;
    for (int left = count; left > 0; left -= PARTICLEEMITTER_MAX_PARTICLES) {
        CParticleEmitterDef definition;
        definition.SetDefaults();
        definition.m_settings.m_numParticles = left < PARTICLEEMITTER_MAX_PARTICLES ? left : PARTICLEEMITTER_MAX_PARTICLES;
        definition.m_settings.m_shader = "$white";
        definition.m_settings.m_emitterType = 1;
        definition.m_settings.m_emitterRadius = 14.0f;
        const float origin[3] = {0, 0, 0};
        emitters.emplace_back(static_cast<CParticleEmitter*>(CParticleEmitter::CreateInstance(&definition, origin, 0)));
        emitters.back()->Update(5);
        if (emitters.back()->IsCompact() != glsl)
            std::fprintf(stderr, "an emitter is not on the %s path\n", glsl ? "compact" : "vertex");
    }
    return emitters;
}

int InUse(const Emitters& emitters)
{
    int total = 0;
    for (const auto& emitter : emitters)
        total += emitter->GetNumInUse();
    return total;
}

// ns per iteration of body; one untimed run first, so that the compact
// path's first build and the driver's first compile of its state are not
// counted.
template <typename Body>
double NanosecondsPerDraw(benchmark::State& state, Body body)
{
    body();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        glFinish();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return ns / static_cast<double>(state.iterations());
}

// The index pattern of the emitters' quads for quads of them.
std::vector<GLuint> QuadIndices(int quads)
{
    std::vector<GLuint> indices;
    indices.reserve(static_cast<size_t>(quads) * 6);
    for (GLuint k = 0; k < static_cast<GLuint>(quads); ++k)
        for (GLuint i : {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 1, 4 * k + 3, 4 * k + 2})
            indices.push_back(i);
    return indices;
}

// The vertices of the emitter's quads in use: its array, or read back from
// its buffer object once it is built when the buffer object is the only copy.
void AppendVertices(CParticleEmitter& emitter, std::vector<vertex_t>& vertices)
{
    const size_t count = static_cast<size_t>(emitter.GetNumInUse()) * 4;
    if (const vertex_t* own = emitter.GetVertices()) {
        vertices.insert(vertices.end(), own, own + count);
        return;
    }
    glEnableClientState(GL_COLOR_ARRAY);
    emitter.Render(); // builds what Update left pending
    glDisableClientState(GL_COLOR_ARRAY);
    const VertexBuffer* buffer = emitter.GetVertexBuffer();
    const size_t at = vertices.size();
    vertices.resize(at + count);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->GetBuffer());
    glGetBufferSubData(GL_ARRAY_BUFFER, buffer->GetOffset(), static_cast<GLsizeiptr>(count * sizeof(vertex_t)),
                       &vertices[at]);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    States().ResetBindings();
}

void BM_DrawBaseline(benchmark::State& state)
{
    if (!SetUpGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Emitters emitters = MakeEmitters(count, false);
    const int quads = InUse(emitters);
    const std::vector<GLuint> indices = QuadIndices(quads);

    // The same vertices in a buffer of their own; pointers set once.
    std::vector<vertex_t> vertices;
    vertices.reserve(static_cast<size_t>(quads) * 4);
    for (const auto& emitter : emitters)
        AppendVertices(*emitter, vertices);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertex_t)), vertices.data(),
                 GL_STATIC_DRAW);
    std::vector<vertex_t>().swap(vertices);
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
}

// The emitters' own draw of count particles; x_baseline against the raw
// draw of the same path, x_quads against the raw vertex draw.
void DrawEmitters(benchmark::State& state, bool glsl)
{
    if (!SetUpGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    if (glsl && !s_spritesAvailable) {
        state.SkipWithError("no GLSL or no buffer textures");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Emitters emitters = MakeEmitters(count, glsl);
    glEnableClientState(GL_COLOR_ARRAY); // the particle manager does this around its systems
    const double ns = NanosecondsPerDraw(state, [&]() {
        for (const auto& emitter : emitters)
            emitter->Render();
    });
    glDisableClientState(GL_COLOR_ARRAY);
    state.counters["quads"] = InUse(emitters);
    const std::map<int, double>& baseline = glsl ? s_spritesBaseline : s_baseline;
    if (baseline.count(count))
        state.counters["x_baseline"] = ns / baseline.at(count);
    if (glsl && s_baseline.count(count))
        state.counters["x_quads"] = ns / s_baseline.at(count);
    emitters.clear();
    States().Caps().useShaderObjects = false;
}

void BM_DrawEmitter(benchmark::State& state)
{
    DrawEmitters(state, false);
}

void BM_DrawSprites(benchmark::State& state)
{
    DrawEmitters(state, true);
}

// A frame of the vertex path: every emitter steps once (the default
// emitter_delay, 10 ms, a frame) and rebuilds its quads, then draws.
void BM_FrameEmitter(benchmark::State& state)
{
    if (!SetUpGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Emitters emitters = MakeEmitters(count, false);
    long long timeMs = 5;
    glEnableClientState(GL_COLOR_ARRAY);
    const double ns = NanosecondsPerDraw(state, [&]() {
        timeMs += 10;
        for (const auto& emitter : emitters)
            emitter->Update(timeMs);
        for (const auto& emitter : emitters)
            emitter->Render();
    });
    glDisableClientState(GL_COLOR_ARRAY);
    state.counters["quads"] = InUse(emitters);
    state.counters["direct"] = emitters.empty() || emitters.front()->GetVertices() ? 0 : 1;
    state.counters["ms_per_frame"] = ns * 1e-6;
    emitters.clear();
}

void BM_DrawSpritesBaseline(benchmark::State& state)
{
    if (!SetUpGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    if (!s_spritesAvailable) {
        state.SkipWithError("no GLSL or no buffer textures");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Emitters emitters = MakeEmitters(count, true);
    const int sprites = InUse(emitters);
    Program* program = Programs().FindProgram(PARTICLESPRITES_PROGRAM);
    if (!program)
        program = Programs().GetProgram(PARTICLESPRITES_PROGRAM); // kept by the manager, as the engine keeps it
    if (!program || !program->IsLinked()) {
        state.SkipWithError("the sprite program did not link");
        return;
    }

    // The records the emitters draw, in a buffer texture of their own.
    std::vector<ParticleSprite> records(static_cast<size_t>(sprites), ParticleSprite());
    ParticleSprite* next = records.data();
    for (const auto& emitter : emitters) {
        emitter->WriteSprites(0, emitter->GetNumInUse(), next);
        next += emitter->GetNumInUse();
    }
    GLuint buffers[2] = {0, 0};
    GLuint texture = 0;
    glGenBuffers(2, buffers);
    glBindBuffer(GL_TEXTURE_BUFFER, buffers[0]);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(records.size() * sizeof(ParticleSprite)), records.data(),
                 GL_STATIC_DRAW);
    std::vector<ParticleSprite>().swap(records);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    {
        const std::vector<GLuint> indices = QuadIndices(sprites);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
    }
    glGenTextures(1, &texture);
    glActiveTexture(SPRITE_UNIT);
    glBindTexture(GL_TEXTURE_BUFFER, texture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, buffers[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Textures().GetWhite()->glName);
    glEnable(GL_TEXTURE_2D);

    // The axes the emitters face the camera with (particleemitter.cpp).
    const ViewRecord& view = View_Get();
    const float axisX[3] = {view.right[0], view.right[1], view.right[2]};
    const float axisY[3] = {-view.up[0], -view.up[1], -view.up[2]};
    const GLuint handle = static_cast<GLuint>(program->GetHandle());
    glUseProgram(handle);
    glUniform1i(glGetUniformLocation(handle, "records"), static_cast<GLint>(SPRITE_UNIT - GL_TEXTURE0));
    glUniform1i(glGetUniformLocation(handle, "vertexColor"), 1);
    glUniform3fv(glGetUniformLocation(handle, "axisX"), 1, axisX);
    glUniform3fv(glGetUniformLocation(handle, "axisY"), 1, axisY);

    s_spritesBaseline[count] = NanosecondsPerDraw(state, [&]() {
        glDrawElements(GL_TRIANGLES, sprites * 6, GL_UNSIGNED_INT, nullptr);
    });
    state.counters["quads"] = sprites;

    glUseProgram(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(SPRITE_UNIT);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
    glDeleteBuffers(2, buffers);
    States().ResetState();
    States().ResetBindings();
    emitters.clear();
    States().Caps().useShaderObjects = false;
}

// Each baseline runs right before the engine draw of the same path and size.
// 1 000 000 (ten full emitters) takes about a second a draw on llvmpipe, so
// it runs only a few iterations; --benchmark_min_time steadies it.
void Register()
{
    for (int count : {1000, 10000, 100000, 1000000}) {
        benchmark::RegisterBenchmark("BM_DrawBaseline", BM_DrawBaseline)->Arg(count)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DrawEmitter", BM_DrawEmitter)->Arg(count)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_FrameEmitter", BM_FrameEmitter)->Arg(count)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DrawSpritesBaseline", BM_DrawSpritesBaseline)
            ->Arg(count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DrawSprites", BM_DrawSprites)->Arg(count)->Unit(benchmark::kMicrosecond);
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
