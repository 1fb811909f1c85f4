// The emitter's update plus vertex rebuild, per particle, for pools of 1 000
// to 100 000 particles in the three quad layouts (camera-facing, 2D,
// rotated), each beside a baseline: the same arithmetic as a plain
// structure-of-arrays loop writing the same vertex records, with no engine
// around it. One iteration is one simulation step and one rebuild.
//
// Each engine run reports ns_per_particle and x_baseline (its time over the
// baseline's of the same layout and pool, measured just before it in the
// same process); a table of both is printed at the end. No shader and no GL:
// vertex buffers point at the emitter's own array.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "particle/particlemanager.h"
#include "particle/particlesystem.h"
#include "particle/systems/particleemitter.h"
#include "renderer/camera.h"
#include "gl/statemanager.h"

namespace {

enum ELayout { LAYOUT_CAMERA, LAYOUT_2D, LAYOUT_ROTATED, LAYOUT_COUNT };
const char* const s_layoutNames[LAYOUT_COUNT] = {"camera", "2d", "rotated"};
const int s_poolSizes[] = {1000, 10000, 100000};

const float DEGREES_TO_RADIANS = 0.017453292f;

struct Result {
    double baseline = 0.0; // ns per particle
    double engine = 0.0;
};
std::map<std::string, Result> s_results;

std::string Key(int layout, int pool)
{
    return std::string(s_layoutNames[layout]) + "/" + std::to_string(pool);
}

Shader* NoShader(const char*)
{
    return nullptr;
}

// Every step does work in every field: moving, growing, fading and (rotated) turning.
std::unique_ptr<CParticleEmitterDef> MakeDef(int layout, int pool)
{
    std::unique_ptr<CParticleEmitterDef> def(new CParticleEmitterDef);
    def->SetDefaults();
    ParticleEmitterSettings& s = def->m_settings;
    s.m_numParticles = pool;
    s.m_lifeStep = 0.0f; // no deaths: births would measure rand(), not the step
    s.m_velocityRandom = true;
    s.m_velocityRange[0] = s.m_velocityRange[1] = s.m_velocityRange[2] = 0.02f;
    s.m_velocityMax = 10.0f;
    s.m_acceleration[1] = -0.001f;
    s.m_sizeChange = true;
    s.m_sizeStep[0] = s.m_sizeStep[1] = 0.001f;
    s.m_colorChange = true;
    s.m_colorStep[0] = s.m_colorStep[1] = s.m_colorStep[2] = -0.0001f;
    s.m_emitter2d = layout == LAYOUT_2D;
    s.m_rotationEnable = s.m_rotationChange = layout == LAYOUT_ROTATED;
    s.m_rotationStep[2] = 0.5f;
    return def;
}

void SetCamera()
{
    // A camera turned about two axes, so that no axis component is zero.
    Camera camera;
    camera.Rotate(20.0f, 35.0f, 0.0f);
    float view[16];
    camera.GetViewMatrix(view);
    View_SetView(view);
}

void BM_Emitter(benchmark::State& state, int layout, int pool)
{
    SetCamera();
    std::srand(1);
    std::unique_ptr<CParticleEmitterDef> def = MakeDef(layout, pool);
    const float origin[3] = {0, 0, 0};
    std::unique_ptr<CParticleEmitter> emitter(new CParticleEmitter(*def, origin));
    long long now = 1000;
    emitter->Update(now); // starts the step clock
    const long long delay = def->m_settings.m_emitterDelay;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        now += delay;
        benchmark::DoNotOptimize(emitter->Update(now));
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perParticle = ns / static_cast<double>(state.iterations()) / pool;
    Result& result = s_results[Key(layout, pool)];
    result.engine = perParticle;
    state.counters["ns_per_particle"] = perParticle;
    if (result.baseline > 0.0)
        state.counters["x_baseline"] = perParticle / result.baseline;
    state.SetItemsProcessed(state.iterations() * pool);
    if (emitter->GetNumInUse() != pool)
        state.SkipWithError("particles died during the run");
}

// The emitter run by the particle manager, as a host runs it: the figures are
// the manager's own counters, the ones the editor's status bar shows.
void BM_Manager(benchmark::State& state, int pool)
{
    SetCamera();
    std::srand(1);
    std::unique_ptr<CParticleEmitterDef> def = MakeDef(LAYOUT_CAMERA, pool);
    const float origin[3] = {0, 0, 0};
    CParticleManager& manager = ParticleManager();
    manager.Reset();
    manager.Add(new CParticleEmitter(*def, origin));
    long long now = 1000;
    manager.Update(now);
    const long long delay = def->m_settings.m_emitterDelay;
    double updateMs = 0.0;
    for (auto _ : state) {
        now += delay;
        manager.Update(now);
        updateMs += manager.GetCounters().updateMs;
    }
    const ParticleFrameCounters& counters = manager.GetCounters();
    state.counters["particles"] = counters.particles;
    state.counters["vertices"] = counters.vertices;
    state.counters["update_ms"] = updateMs / static_cast<double>(state.iterations());
    if (counters.particles != pool || counters.vertices != 4 * pool)
        state.SkipWithError("the manager's counters miss particles");
    manager.Reset();
}

// The same step and rebuild over plain arrays.
struct BaselinePool {
    std::vector<float> px, py, pz, vx, vy, vz, r, g, b, w, h, life;
    std::vector<vertex_t> vertices;

    explicit BaselinePool(int n)
        : px(n), py(n), pz(n), vx(n), vy(n), vz(n), r(n, 1.0f), g(n, 1.0f), b(n, 1.0f), w(n, 1.0f), h(n, 1.0f),
          life(n, 1.0f), vertices(static_cast<size_t>(n) * 4)
    {
        for (int i = 0; i < n; ++i) {
            vx[i] = static_cast<float>(std::rand() % 100) * 0.0002f;
            vy[i] = static_cast<float>(std::rand() % 100) * 0.0002f;
            vz[i] = static_cast<float>(std::rand() % 100) * 0.0002f;
        }
    }
};

void BM_Baseline(benchmark::State& state, int layout, int pool)
{
    SetCamera();
    std::srand(1);
    std::unique_ptr<CParticleEmitterDef> def = MakeDef(layout, pool);
    const ParticleEmitterSettings& s = def->m_settings;
    BaselinePool p(pool);
    float rotation[3] = {0, 0, 0};
    const int n = pool;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Step. Restrict-qualified pointers let the compiler keep and vectorise
        // what the engine's single particle record gives it for free.
        {
            float* __restrict life = p.life.data();
            float* __restrict px = p.px.data();
            float* __restrict py = p.py.data();
            float* __restrict pz = p.pz.data();
            float* __restrict vx = p.vx.data();
            float* __restrict vy = p.vy.data();
            float* __restrict vz = p.vz.data();
            float* __restrict w = p.w.data();
            float* __restrict h = p.h.data();
            float* __restrict r = p.r.data();
            float* __restrict g = p.g.data();
            float* __restrict b = p.b.data();
            for (int i = 0; i < n; ++i) {
                life[i] -= s.m_lifeStep;
                if (life[i] <= 0.0f)
                    continue; // never taken: kept so the loop has the engine's test
                vx[i] += s.m_acceleration[0];
                vy[i] += s.m_acceleration[1];
                vz[i] += s.m_acceleration[2];
                px[i] += vx[i];
                py[i] += vy[i];
                pz[i] += vz[i];
                w[i] += s.m_sizeStep[0];
                h[i] += s.m_sizeStep[1];
                r[i] += s.m_colorStep[0];
                g[i] += s.m_colorStep[1];
                b[i] += s.m_colorStep[2];
            }
        }
        // Axes of the layout.
        float ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0};
        if (layout == LAYOUT_ROTATED) {
            rotation[2] += s.m_rotationStep[2];
            const float a = rotation[0] * DEGREES_TO_RADIANS, bb = rotation[1] * DEGREES_TO_RADIANS,
                        c = rotation[2] * DEGREES_TO_RADIANS;
            const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(bb), cb = std::cos(bb);
            const float sc = std::sin(c), cc = std::cos(c);
            const float m0[3] = {cb, sa * sb, -ca * sb}, m1[3] = {0.0f, ca, sa};
            for (int k = 0; k < 3; ++k) {
                ax[k] = m0[k] * cc + m1[k] * sc;
                ay[k] = -m0[k] * sc + m1[k] * cc;
            }
        } else if (layout == LAYOUT_CAMERA) {
            const ViewRecord& view = View_Get();
            for (int k = 0; k < 3; ++k) {
                ax[k] = view.right[k];
                ay[k] = -view.up[k];
            }
        }
        // Rebuild.
        {
            const float* __restrict px = p.px.data();
            const float* __restrict py = p.py.data();
            const float* __restrict pz = p.pz.data();
            const float* __restrict w = p.w.data();
            const float* __restrict h = p.h.data();
            const float* __restrict r = p.r.data();
            const float* __restrict g = p.g.data();
            const float* __restrict b = p.b.data();
            const float* __restrict life = p.life.data();
            vertex_t* __restrict v = p.vertices.data();
            for (int i = 0; i < n; ++i, v += 4) {
                const float xw[3] = {ax[0] * w[i], ax[1] * w[i], ax[2] * w[i]};
                const float yh[3] = {ay[0] * h[i], ay[1] * h[i], ay[2] * h[i]};
                const float pos[3] = {px[i], py[i], pz[i]};
                for (int k = 0; k < 3; ++k) {
                    v[0].position[k] = pos[k] - xw[k] - yh[k];
                    v[1].position[k] = pos[k] - xw[k] + yh[k];
                    v[2].position[k] = pos[k] + xw[k] - yh[k];
                    v[3].position[k] = pos[k] + xw[k] + yh[k];
                }
                for (int corner = 0; corner < 4; ++corner) {
                    v[corner].color[0] = r[i];
                    v[corner].color[1] = g[i];
                    v[corner].color[2] = b[i];
                    v[corner].color[3] = life[i];
                }
            }
        }
        benchmark::DoNotOptimize(p.vertices.data());
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perParticle = ns / static_cast<double>(state.iterations()) / pool;
    s_results[Key(layout, pool)].baseline = perParticle;
    state.counters["ns_per_particle"] = perParticle;
    state.SetItemsProcessed(state.iterations() * pool);
}

} // namespace

int main(int argc, char** argv)
{
    ParticleSystem_SetShaderLookup(NoShader);
    States().Reset(); // no buffer objects: nothing here needs GL
    for (int layout = 0; layout < LAYOUT_COUNT; ++layout) {
        for (int pool : s_poolSizes) {
            const std::string name = std::string(s_layoutNames[layout]) + "/" + std::to_string(pool);
            // The baseline first, so the engine run can report the ratio.
            benchmark::RegisterBenchmark(("BM_Baseline/" + name).c_str(), BM_Baseline, layout, pool);
            benchmark::RegisterBenchmark(("BM_Emitter/" + name).c_str(), BM_Emitter, layout, pool);
        }
    }
    for (int pool : s_poolSizes)
        benchmark::RegisterBenchmark(("BM_Manager/" + std::to_string(pool)).c_str(), BM_Manager, pool);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-16s %12s %12s %8s\n", "layout/pool", "emitter ns", "baseline ns", "ratio");
    for (const auto& entry : s_results)
        if (entry.second.baseline > 0.0 && entry.second.engine > 0.0)
            std::printf("%-16s %12.3f %12.3f %8.2f\n", entry.first.c_str(), entry.second.engine,
                        entry.second.baseline, entry.second.engine / entry.second.baseline);
    return 0;
}
