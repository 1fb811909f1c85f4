// The particle manager's update (one simulation step and the vertex rebuild
// of every emitter) at 10 000, 100 000 and 1 000 000 live particles, as ten
// emitters of a tenth each, with particle_threads 1 and 0 (one per core).
//
// The baseline, measured in the same process, is a frozen copy of the
// emitter's step and rebuild as they were before the job pool: one loop per
// emitter on the calling thread, its 52-byte particle record, births drawn
// inside the loop. Particles die and are reborn all the time (about one in a
// hundred per step), as in data/effects/stress.fx.
//
// The "sprites" runs are the compact GLSL path's share of the same frame: the
// emitters simulate as above, then write one 32-byte record per particle
// (particle/particlesprites.h) instead of four vertices, in pieces shared out
// on the job pool as the manager does before drawing. The records go into
// plain memory here, as they do into a software driver's mapped buffer.
//
// A copy benchmark gives the machine's memory bandwidth; the table at the end
// puts each run's bytes per particle beside it. On a shared machine run it
// with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true:
// the table then compares the fastest repetition of each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/jobpool.h"
#include "core/registry.h"
#include "particle/particlemanager.h"
#include "particle/particlesystem.h"
#include "particle/systems/particleemitter.h"
#include "renderer/camera.h"

namespace {

const int EMITTERS = 10;
const int s_totals[] = {10000, 100000, 1000000};

// ns per particle by run name and total.
std::map<std::pair<std::string, int>, double> s_results;
double s_copyBytesPerSecond = 0.0;

Shader* NoShader(const char*)
{
    return nullptr;
}

void SetCamera()
{
    Camera camera;
    camera.Rotate(20.0f, 35.0f, 0.0f);
    float view[16];
    camera.GetViewMatrix(view);
    View_SetView(view);
}

// One plume of the stress effect.
std::unique_ptr<CParticleEmitterDef> MakeDef(int pool)
{
    std::unique_ptr<CParticleEmitterDef> def(new CParticleEmitterDef);
    def->SetDefaults();
    ParticleEmitterSettings& s = def->m_settings;
    s.m_numParticles = pool;
    s.m_emitterDelay = 10;
    s.m_emitterType = 1;
    s.m_emitterRadius = 0.6f;
    s.m_emitterEmitCount = -1;
    s.m_emitterPerm = true;
    s.m_emitterAutomatic = false;
    s.m_lifeAlpha = true;
    s.m_lifeBase = 0.4f;
    s.m_lifeRange = 0.6f;
    s.m_lifeStep = 0.008f;
    s.m_lifeRandom = true;
    s.m_velocityBase[1] = 0.05f;
    s.m_velocityRange[0] = s.m_velocityRange[1] = s.m_velocityRange[2] = 0.04f;
    s.m_velocityRandom = true;
    s.m_velocityMax = 0.12f;
    s.m_acceleration[1] = -0.0012f;
    s.m_colorBase[0] = 1.0f;
    s.m_colorRange[1] = s.m_colorRange[2] = 0.2f;
    s.m_colorStep[1] = s.m_colorStep[2] = -0.001f;
    s.m_colorRandom = true;
    s.m_colorChange = true;
    s.m_sizeBase[0] = s.m_sizeBase[1] = 0.1f;
    s.m_sizeRange[0] = s.m_sizeRange[1] = 0.05f;
    s.m_sizeRandom = true;
    s.m_sizeProportional = true;
    return def;
}

double Record(benchmark::State& state, const std::string& name, int total,
              std::chrono::steady_clock::time_point start)
{
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perParticle = ns / static_cast<double>(state.iterations()) / total;
    // Over repetitions the table keeps the fastest, the run least disturbed
    // by the rest of the machine; with --benchmark_enable_random_interleaving
    // the runs being compared also share its slow and quiet spells.
    const auto known = s_results.find({name, total});
    if (known == s_results.end() || perParticle < known->second)
        s_results[{name, total}] = perParticle;
    state.counters["ns_per_particle"] = perParticle;
    state.SetItemsProcessed(state.iterations() * total);
    return perParticle;
}

// ---- The frozen copy: the step and rebuild before the job pool -----------

struct TodayParticle {
    float position[3];
    float color[3];
    float velocity[3];
    float size[2];
    float life;
    bool active;
};

struct TodayEmitter {
    ParticleEmitterSettings s;
    float position[3] = {0, 0, 0};
    std::vector<TodayParticle> particles;
    std::vector<vertex_t> vertices;
    int numInUse = 0;

    explicit TodayEmitter(const ParticleEmitterSettings& settings) : s(settings)
    {
        particles.assign(static_cast<size_t>(s.m_numParticles), TodayParticle());
        vertices.assign(static_cast<size_t>(s.m_numParticles) * 4, vertex_t());
        while (numInUse < s.m_numParticles)
            Birth(particles[numInUse++]);
    }

    void Birth(TodayParticle& p)
    {
        p.active = true;
        p.life = s.m_lifeBase;
        if (s.m_lifeRandom)
            p.life += static_cast<float>(std::rand() % 100) * s.m_lifeRange * 0.01f;
        if (s.m_emitterType == 0) {
            for (int i = 0; i < 3; ++i)
                p.position[i] = position[i];
        } else if (s.m_emitterType == 1) {
            for (int i = 0; i < 3; ++i)
                p.position[i] = position[i] + static_cast<float>(std::rand() % 200 - 100) * s.m_emitterRadius * 0.01f;
        }
        for (int i = 0; i < 3; ++i)
            p.velocity[i] = s.m_velocityBase[i];
        if (s.m_velocityRandom) {
            for (int i = 0; i < 3; ++i)
                p.velocity[i] += static_cast<float>(std::rand() % 100) * s.m_velocityRange[i] * 0.01f;
            const float length = std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                                           p.velocity[2] * p.velocity[2]);
            if (length > 0.0f && length >= s.m_velocityMax) {
                const float scale = s.m_velocityMax / length;
                for (float& v : p.velocity)
                    v *= scale;
            }
        }
        for (int i = 0; i < 3; ++i)
            p.color[i] = s.m_colorBase[i];
        if (s.m_colorRandom) {
            p.color[0] += static_cast<float>(std::rand() % 100) * s.m_colorRange[0] * 0.01f;
            if (s.m_colorProportional) {
                p.color[1] = p.color[2] = p.color[0];
            } else {
                p.color[1] += static_cast<float>(std::rand() % 100) * s.m_colorRange[1] * 0.01f;
                p.color[2] += static_cast<float>(std::rand() % 100) * s.m_colorRange[2] * 0.01f;
            }
        }
        p.size[0] = s.m_sizeBase[0];
        p.size[1] = s.m_sizeBase[1];
        if (s.m_sizeRandom) {
            p.size[0] += static_cast<float>(std::rand() % 10000) * s.m_sizeRange[0] * 0.0001f;
            if (s.m_sizeProportional)
                p.size[1] = p.size[0];
            else
                p.size[1] += static_cast<float>(std::rand() % 10000) * s.m_sizeRange[1] * 0.0001f;
        }
    }

    void RemoveAt(int index)
    {
        const int last = numInUse - 1;
        if (index != last)
            std::swap(particles[index], particles[last]);
        particles[last].active = false;
        numInUse = last;
    }

    void Step(int& rebirths)
    {
        const bool removeDead = s.m_emitterManual || s.m_emitterAutomatic;
        int i = 0;
        while (i < numInUse) {
            TodayParticle& p = particles[i];
            p.life -= s.m_lifeStep;
            const bool dies =
                p.life <= 0.0f || (s.m_colorDeath && p.color[0] < 0.0f && p.color[1] < 0.0f && p.color[2] < 0.0f);
            if (dies) {
                if (!removeDead && (s.m_emitterEmitCount < 0 || rebirths < s.m_emitterEmitCount)) {
                    Birth(p);
                    ++rebirths;
                    ++i;
                } else {
                    RemoveAt(i);
                }
                continue;
            }
            for (int axis = 0; axis < 3; ++axis) {
                p.velocity[axis] += s.m_acceleration[axis];
                p.position[axis] += p.velocity[axis];
            }
            if (s.m_sizeChange) {
                p.size[0] += s.m_sizeStep[0];
                p.size[1] += s.m_sizeStep[1];
            }
            if (s.m_colorChange)
                for (int c = 0; c < 3; ++c)
                    p.color[c] += s.m_colorStep[c];
            ++i;
        }
    }

    void Rebuild()
    {
        float axisX[3], axisY[3];
        const ViewRecord& view = View_Get();
        for (int i = 0; i < 3; ++i) {
            axisX[i] = view.right[i];
            axisY[i] = -view.up[i];
        }
        const bool writeColor = s.m_colorChange || s.m_lifeAlpha;
        vertex_t* vertex = vertices.data();
        for (int n = 0; n < numInUse; ++n, vertex += 4) {
            const TodayParticle& p = particles[n];
            float x[3], y[3];
            for (int i = 0; i < 3; ++i) {
                x[i] = axisX[i] * p.size[0];
                y[i] = axisY[i] * p.size[1];
            }
            for (int i = 0; i < 3; ++i) {
                vertex[0].position[i] = p.position[i] - x[i] - y[i];
                vertex[1].position[i] = p.position[i] - x[i] + y[i];
                vertex[2].position[i] = p.position[i] + x[i] - y[i];
                vertex[3].position[i] = p.position[i] + x[i] + y[i];
            }
            if (writeColor) {
                for (int corner = 0; corner < 4; ++corner) {
                    float* color = vertex[corner].color;
                    color[0] = p.color[0];
                    color[1] = p.color[1];
                    color[2] = p.color[2];
                    color[3] = p.life;
                }
            }
        }
    }
};

void BM_Today(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    SetCamera();
    std::srand(1);
    std::unique_ptr<CParticleEmitterDef> def = MakeDef(total / EMITTERS);
    std::vector<std::unique_ptr<TodayEmitter>> emitters;
    for (int e = 0; e < EMITTERS; ++e)
        emitters.emplace_back(new TodayEmitter(def->m_settings));

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const std::unique_ptr<TodayEmitter>& emitter : emitters) {
            int rebirths = 0;
            emitter->Step(rebirths);
            emitter->Rebuild();
        }
        benchmark::ClobberMemory();
    }
    Record(state, "today", total, start);
}

// ---- The engine ------------------------------------------------------------

void BM_Manager(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    SetCamera();
    Registry().Execute(("particle_threads " + std::to_string(threads)).c_str(), false);
    std::srand(1);
    std::unique_ptr<CParticleEmitterDef> def = MakeDef(total / EMITTERS);
    const float origin[3] = {0, 0, 0};
    long long now = 1000;
    for (int e = 0; e < EMITTERS; ++e)
        ParticleManager().Add(new CParticleEmitter(*def, origin));
    ParticleManager().Update(now); // starts the step clocks

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        now += 10; // one step each
        ParticleManager().Update(now);
        benchmark::ClobberMemory();
    }
    const double perParticle = Record(state, threads == 1 ? "threads 1" : "threads all", total, start);
    const auto today = s_results.find({"today", total});
    if (today != s_results.end())
        state.counters["x_today_speed"] = today->second / perParticle;
    state.counters["threads"] = JobPool().GetThreadCount();
    int live = 0;
    ParticleManager().ForEachSystem(
        [&](CParticleSystem* system) { live += static_cast<CParticleEmitter*>(system)->GetNumInUse(); });
    if (live != total)
        state.SkipWithError("the pools were not full");
    ParticleManager().Reset();
}

void BM_Sprites(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    SetCamera();
    JobPool().SetThreadCount(threads);
    std::srand(1);
    std::unique_ptr<CParticleEmitterDef> def = MakeDef(total / EMITTERS);
    const float origin[3] = {0, 0, 0};
    long long now = 1000;
    std::vector<std::unique_ptr<CParticleEmitter>> emitters;
    std::vector<std::vector<ParticleSprite>> records(EMITTERS);
    for (int e = 0; e < EMITTERS; ++e) {
        emitters.emplace_back(new CParticleEmitter(*def, origin));
        emitters.back()->Simulate(now); // starts the step clock
        records[static_cast<size_t>(e)].resize(static_cast<size_t>(def->m_settings.m_numParticles));
    }
    // The manager's pieces: 4096 particles of one emitter each.
    struct Piece {
        int emitter, begin, end;
    };
    std::vector<Piece> pieces;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        now += 10; // one step each
        pieces.clear();
        for (int e = 0; e < EMITTERS; ++e) {
            emitters[static_cast<size_t>(e)]->Simulate(now);
            const int n = emitters[static_cast<size_t>(e)]->GetNumInUse();
            for (int begin = 0; begin < n; begin += 4096)
                pieces.push_back({e, begin, n - begin < 4096 ? n : begin + 4096});
        }
        JobPool().ParallelFor(static_cast<int>(pieces.size()), 1, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                const Piece& p = pieces[static_cast<size_t>(i)];
                emitters[static_cast<size_t>(p.emitter)]->WriteSprites(
                    p.begin, p.end, records[static_cast<size_t>(p.emitter)].data() + p.begin);
            }
        });
        benchmark::ClobberMemory();
    }
    Record(state, threads == 1 ? "sprites 1" : "sprites all", total, start);
    int live = 0;
    for (const std::unique_ptr<CParticleEmitter>& emitter : emitters)
        live += emitter->GetNumInUse();
    if (live != total)
        state.SkipWithError("the pools were not full");
    JobPool().SetThreadCount(1);
}

// Read and write of a buffer far larger than the caches: bytes moved per second.
void BM_Copy(benchmark::State& state)
{
    const size_t bytes = 256u << 20;
    std::vector<char> from(bytes, 1), to(bytes, 2);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s_copyBytesPerSecond = 2.0 * static_cast<double>(bytes) * static_cast<double>(state.iterations()) / s;
    state.counters["GB_per_s_read_plus_written"] = s_copyBytesPerSecond * 1e-9;
}

// Bytes a step and rebuild move per particle: the record read and written by
// the step, read again by the rebuild, and the four vertices written (every
// cache line of them is touched, so all 384 bytes travel).
double BytesPerParticle(const std::string& name)
{
    const double record = name == "today" ? sizeof(TodayParticle) : sizeof(EmitterParticle);
    const double flag = name == "today" ? 0.0 : 1.0; // the step's death mark
    const double drawn = name.compare(0, 7, "sprites") == 0 ? sizeof(ParticleSprite) : 4.0 * sizeof(vertex_t);
    return 3.0 * record + flag + drawn;
}

void PrintTable()
{
    std::printf("\n%-12s %10s %12s %12s %14s %10s %12s\n", "run", "particles", "ns/particle", "x today", "M particles/s",
                "B/particle", "of copy bw");
    for (const char* name : {"today", "threads 1", "threads all", "sprites 1", "sprites all"}) {
        for (int total : s_totals) {
            const auto found = s_results.find({name, total});
            if (found == s_results.end())
                continue;
            const double ns = found->second;
            const double today = s_results.count({"today", total}) ? s_results[{"today", total}] : 0.0;
            const double bytes = BytesPerParticle(name);
            const double fraction = s_copyBytesPerSecond > 0 ? bytes / ns * 1e9 / s_copyBytesPerSecond : 0.0;
            std::printf("%-12s %10d %12.2f %12.2f %14.1f %10.0f %11.0f%%\n", name, total, ns,
                        today > 0 ? today / ns : 0.0, 1e3 / ns, bytes, 100.0 * fraction);
        }
    }
    for (const char* name : {"today", "threads 1", "threads all", "sprites 1", "sprites all"}) {
        const auto large = s_results.find({name, 1000000});
        const auto medium = s_results.find({name, 100000});
        if (large != s_results.end() && medium != s_results.end())
            std::printf("%-12s time per particle at 1M over 100k: %.2f\n", name, large->second / medium->second);
    }
    std::printf("copy bandwidth: %.2f GB/s read plus written\n", s_copyBytesPerSecond * 1e-9);
}

} // namespace

int main(int argc, char** argv)
{
    Console().Initialize(65535, 255, 24, 64, 32);
    ParticleManager().RegisterCommands();
    ParticleSystem_SetShaderLookup(NoShader);
    benchmark::RegisterBenchmark("BM_Copy", BM_Copy)->Unit(benchmark::kMillisecond);
    for (int total : s_totals) {
        benchmark::RegisterBenchmark("BM_Today", BM_Today)->Arg(total)->Unit(benchmark::kMicrosecond);
        for (int threads : {1, 0})
            benchmark::RegisterBenchmark("BM_Manager", BM_Manager)
                ->Args({total, threads})
                ->Unit(benchmark::kMicrosecond);
        for (int threads : {1, 0})
            benchmark::RegisterBenchmark("BM_Sprites", BM_Sprites)
                ->Args({total, threads})
                ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
