// Spreading the particle update over threads must not change a single bit:
// the same seed gives the same particles, vertices, compact sprite records and
// random draws with particle_threads 1, 2 and 4, for large emitters cut into
// chunks and for small ones whose builds the manager shares out together.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/jobpool.h"
#include "core/registry.h"
#include "particletestsupport.h"

namespace {

// Everything one frame leaves behind, per emitter.
struct Frame {
    std::vector<int> inUse;
    std::vector<std::vector<unsigned char>> particles;
    std::vector<std::vector<unsigned char>> vertices;
    std::vector<std::vector<unsigned char>> sprites;
    bool operator==(const Frame& other) const
    {
        return inUse == other.inUse && particles == other.particles && vertices == other.vertices &&
               sprites == other.sprites;
    }
};

struct Recording {
    std::vector<Frame> frames;
    int nextRand = 0; // the first draw after the run: catches extra or missing draws
};

class ParticleThreadsTest : public ParticleRuntimeTest {
protected:
    void SetUp() override
    {
        ParticleRuntimeTest::SetUp();
        ParticleManager().RegisterCommands(); // a second registration is refused, the first stays
        Camera camera;
        camera.Rotate(25.0f, 40.0f, 0.0f);
        float view[16];
        camera.GetViewMatrix(view);
        View_SetView(view);
        MakeDefs();
    }
    void TearDown() override
    {
        Registry().Execute("particle_threads 1", false);
        ParticleRuntimeTest::TearDown();
    }

    // Pools large enough to be cut into several chunks, with rebirths,
    // removals, automatic emissions and a turning frame.
    void MakeDefs()
    {
        // Dying particles are reborn until the update's rebirths reach the
        // emit count; the rest are removed.
        m_defs.push_back(MakeDef([](ParticleEmitterSettings& s) {
            s.m_numParticles = 30000;
            s.m_emitterType = 1;
            s.m_emitterRadius = 2.0f;
            s.m_emitterEmitCount = 20000;
            s.m_lifeRandom = true;
            s.m_lifeBase = 0.1f;
            s.m_lifeRange = 0.5f;
            s.m_lifeStep = 0.02f;
            s.m_velocityRandom = true;
            s.m_velocityRange[0] = s.m_velocityRange[1] = s.m_velocityRange[2] = 0.1f;
            s.m_velocityMax = 0.05f;
            s.m_acceleration[1] = -0.001f;
            s.m_colorRandom = true;
            s.m_colorRange[0] = s.m_colorRange[1] = s.m_colorRange[2] = 0.5f;
            s.m_colorChange = true;
            s.m_colorStep[0] = -0.01f;
            s.m_sizeRandom = true;
            s.m_sizeRange[0] = s.m_sizeRange[1] = 0.3f;
            s.m_sizeChange = true;
            s.m_sizeStep[0] = 0.002f;
            s.m_lifeAlpha = true;
        }));
        // Automatic emissions into a pool whose particles die of colour.
        m_defs.push_back(MakeDef([](ParticleEmitterSettings& s) {
            s.m_numParticles = 20000;
            s.m_emitterAutomatic = true;
            s.m_emitterEmitDelay = 30;
            s.m_emitterEmitCount = 3000;
            s.m_emitterType = 1;
            s.m_emitterRadius = 1.0f;
            s.m_colorDeath = true;
            s.m_colorRandom = true;
            s.m_colorRange[0] = s.m_colorRange[1] = s.m_colorRange[2] = 1.0f;
            s.m_colorBase[0] = s.m_colorBase[1] = s.m_colorBase[2] = 0.0f;
            s.m_colorChange = true;
            s.m_colorStep[0] = s.m_colorStep[1] = s.m_colorStep[2] = -0.05f;
            s.m_lifeStep = 0.0f;
        }));
        // A turning frame, endless particles.
        m_defs.push_back(MakeDef([](ParticleEmitterSettings& s) {
            s.m_numParticles = 12000;
            s.m_emitterType = 1;
            s.m_emitterRadius = 3.0f;
            s.m_lifeStep = 0.0f;
            s.m_rotationEnable = true;
            s.m_rotationChange = true;
            s.m_rotationStep[0] = 3.0f;
            s.m_rotationStep[2] = 5.0f;
            s.m_velocityRandom = true;
            s.m_velocityRange[0] = 0.05f;
            s.m_velocityMax = 1.0f;
        }));
        // Small systems, each below one piece of the manager's build, with
        // deaths and rebirths.
        for (int k = 0; k < 8; ++k) {
            m_defs.push_back(MakeDef([k](ParticleEmitterSettings& s) {
                s.m_numParticles = 300 + 400 * k;
                s.m_emitterType = 1;
                s.m_emitterRadius = 0.5f + 0.25f * static_cast<float>(k);
                s.m_lifeRandom = true;
                s.m_lifeBase = 0.2f;
                s.m_lifeRange = 0.4f;
                s.m_lifeStep = 0.03f;
                s.m_velocityRandom = true;
                s.m_velocityRange[1] = 0.1f;
                s.m_velocityMax = 0.2f;
                s.m_colorRandom = k % 2 == 0;
                s.m_colorRange[2] = 0.7f;
                s.m_lifeAlpha = k % 3 != 0;
                s.m_emitterXFixed = k == 5;
            }));
        }
    }

    Recording RunWithThreads(int threads)
    {
        Registry().Execute(("particle_threads " + std::to_string(threads)).c_str(), false);
        std::srand(SEED);
        std::vector<CParticleEmitter*> emitters;
        const float position[3] = {1, 2, 3};
        for (const std::unique_ptr<CParticleEmitterDef>& def : m_defs) {
            emitters.push_back(new CParticleEmitter(*def, position));
            ParticleManager().Add(emitters.back());
        }
        Recording run;
        long long now = 1000;
        const int frameMs[] = {0, 16, 33, 16, 50, 16, 16, 100, 33, 16, 16, 250, 16};
        for (int ms : frameMs) {
            now += ms;
            ParticleManager().Update(now);
            EXPECT_EQ(JobPool().GetThreadCount(), threads);
            Frame frame;
            for (const CParticleEmitter* e : emitters) {
                const int n = e->GetNumInUse();
                frame.inUse.push_back(n);
                const unsigned char* p = reinterpret_cast<const unsigned char*>(e->GetParticles());
                frame.particles.emplace_back(p, p + sizeof(EmitterParticle) * n);
                const unsigned char* v = reinterpret_cast<const unsigned char*>(e->GetVertices());
                frame.vertices.emplace_back(v, v + sizeof(vertex_t) * 4 * n);
                // The records a draw would write into its buffer.
                std::vector<ParticleSprite> sprites(static_cast<size_t>(n), ParticleSprite());
                e->WriteSprites(0, n, sprites.data());
                const unsigned char* r = reinterpret_cast<const unsigned char*>(sprites.data());
                frame.sprites.emplace_back(r, r + sizeof(ParticleSprite) * n);
            }
            run.frames.push_back(std::move(frame));
        }
        // Rebuilds write whole vertices: what is neither position nor colour
        // must still be the quads' constants.
        int clobbered = 0;
        for (const CParticleEmitter* e : emitters) {
            const vertex_t* corners = CParticleQuads::GetCorners();
            for (int v = 0; v < 4 * e->GetNumInUse(); ++v) {
                vertex_t expected = corners[v % 4];
                const vertex_t& actual = e->GetVertices()[v];
                std::memcpy(expected.position, actual.position, sizeof(expected.position));
                std::memcpy(expected.color, actual.color, sizeof(expected.color));
                clobbered += std::memcmp(&expected, &actual, sizeof(vertex_t)) != 0;
            }
        }
        EXPECT_EQ(clobbered, 0) << threads << " threads";
        run.nextRand = std::rand();
        ParticleManager().Reset();
        return run;
    }

    std::vector<std::unique_ptr<CParticleEmitterDef>> m_defs;
};

} // namespace

TEST_F(ParticleThreadsTest, SameSeedGivesTheSameParticlesVerticesAndDrawsOnAnyThreadCount)
{
    const Recording single = RunWithThreads(1);

    // The scenario has to reach what could go wrong: removals below the full
    // pool, emissions that refill it, and all three emitters split into chunks.
    bool removed = false, refilled = false;
    for (size_t f = 1; f < single.frames.size(); ++f) {
        const Frame& previous = single.frames[f - 1];
        const Frame& frame = single.frames[f];
        removed = removed || frame.inUse[0] < previous.inUse[0] || frame.inUse[1] < previous.inUse[1];
        refilled = refilled || frame.inUse[1] > previous.inUse[1];
    }
    EXPECT_TRUE(removed);
    EXPECT_TRUE(refilled);
    std::vector<int> most(single.frames[0].inUse.size(), 0);
    for (const Frame& frame : single.frames)
        for (size_t e = 0; e < most.size(); ++e)
            most[e] = std::max(most[e], frame.inUse[e]);
    for (size_t e = 0; e < 3; ++e)
        EXPECT_GT(most[e], 8192);
    ASSERT_EQ(most.size(), 11u);

    for (int threads : {2, 4}) {
        const Recording run = RunWithThreads(threads);
        ASSERT_EQ(run.frames.size(), single.frames.size());
        for (size_t f = 0; f < run.frames.size(); ++f)
            EXPECT_TRUE(run.frames[f] == single.frames[f]) << threads << " threads, frame " << f;
        EXPECT_EQ(run.nextRand, single.nextRand) << threads << " threads";
    }
}
