// The emitter's simulation and vertex building, without a GL context: times
// are synthetic, rand() is seeded, and the view record is set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "particle/particletestsupport.h"
#include "gl/buffermanager.h"
#include "gl/glrecorder.h"
#include "renderer/screeninfo.h"

namespace {

// Exercises the particle emitter through its public calls and checks counts, positions, colours
// and vertices against worked numbers. Each test builds a definition with MakeDef, optionally
// editing its settings through a lambda, then creates an emitter with MakeEmitter at a given
// position. It drives the emitter with Update at synthetic millisecond times. Because the first
// Update only starts the step clock, every test makes one such call before the update whose effect
// it checks. Most tests loop over a table of cases under SCOPED_TRACE so that a failure names its
// case. The camera tests set the view record with SetViewAxes before updating, since the vertices
// depend on it.
const float EPSILON = 1e-4f;

// Euclidean length of a 3-vector, used to turn a velocity into a speed.
float Length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Checks each component on its own within EPSILON. The label is streamed into all three failures,
// so a table case can say which corner went wrong.
void ExpectVec3(const float* actual, float x, float y, float z, const std::string& what = std::string())
{
    EXPECT_NEAR(actual[0], x, EPSILON) << what;
    EXPECT_NEAR(actual[1], y, EPSILON) << what;
    EXPECT_NEAR(actual[2], z, EPSILON) << what;
}

// Checks only the first GetNumInUse particles, so slots past the in-use count may hold anything.
// It returns false at the first NaN or infinity.
bool AllFinite(const CParticleEmitter& emitter)
{
    for (int i = 0; i < emitter.GetNumInUse(); ++i) {
        const EmitterParticle& p = emitter.GetParticles()[i];
        const float values[] = {p.position[0], p.position[1], p.position[2], p.velocity[0], p.velocity[1],
                                p.velocity[2], p.color[0],    p.color[1],    p.color[2],    p.size[0],
                                p.size[1],     p.life};
        for (float value : values)
            if (!std::isfinite(value))
                return false;
        // Vertices sit four per particle in particle order, so particle 2 owns vertices 8 to 11.
        for (int v = 0; v < 4; ++v)
            for (int axis = 0; axis < 3; ++axis)
                if (!std::isfinite(emitter.GetVertices()[i * 4 + v].position[axis]))
                    return false;
    }
    return true;
}

// A view matrix (column-major) whose rows are the given camera axes, eye at the origin.
void SetViewAxes(const float right[3], const float up[3], const float back[3])
{
    // Zero-initialised, so the translation entries 12 to 14 stay 0 and the eye sits at the origin.
    float view[16] = {};
    // Column-major means row r of column c is view[c * 4 + r], so rows 0, 1 and 2 receive right,
    // up and back. For example, right = (0, 0, 1) sets only view[8] in row 0.
    for (int c = 0; c < 3; ++c) {
        view[c * 4 + 0] = right[c];
        view[c * 4 + 1] = up[c];
        view[c * 4 + 2] = back[c];
    }
    view[15] = 1.0f;
    // Changes state shared by later vertex building, so each camera case sets it again before
    // making its emitter.
    View_SetView(view);
}

// Adds nothing to ParticleRuntimeTest. The tests use its m_shader member and the support helpers.
class EmitterTest : public ParticleRuntimeTest {};

} // namespace

TEST_F(EmitterTest, DefaultsAreBornAtTheEmitterAndRebornAfterAboutOneSecond)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef();
    std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def, 1, 2, 3);
    ExpectVec3(def->m_spawnPosition, 0, 0, 0, "only CreateInstance writes the spawn position");

    // With default settings the whole pool of 100 is emitted at creation.
    ASSERT_EQ(emitter->GetNumInUse(), 100);
    for (int i = 0; i < 100; ++i) {
        const EmitterParticle& p = emitter->GetParticles()[i];
        ExpectVec3(p.position, 1, 2, 3);
        ExpectVec3(p.color, 1, 1, 1);
        EXPECT_EQ(p.size[0], 1.0f);
        EXPECT_EQ(p.size[1], 1.0f);
        EXPECT_EQ(p.life, 1.0f);
    }
    EXPECT_EQ(emitter->GetShader(), &m_shader);
    // The living emitter holds the one reference on the shared test shader.
    EXPECT_EQ(m_shader.GetRefCount(), 1);

    // Reborn particles appear at the emitter's new place, the old ones stay.
    const float moved[3] = {10, 0, 0};
    // Moving the emitter does not carry particles that are already alive. The check at the end of
    // the first second still finds them at (1, 2, 3).
    emitter->SetPosition(moved);

    EXPECT_TRUE(emitter->Update(5000)); // the first update only starts the step clock
    EXPECT_EQ(emitter->GetNumSteps(), 0);
    // One second is 100 steps: every particle is at the end of its life, but
    // 1 - 100 x 0.01 in single precision is still just above 0.
    EXPECT_TRUE(emitter->Update(6000));
    // 5000 to 6000 ms at the default 10 ms step is 100 steps, so the clock lands exactly on 6000
    // with no remainder.
    EXPECT_EQ(emitter->GetNumSteps(), 100);
    EXPECT_EQ(emitter->GetStepClock(), 6000);
    ASSERT_EQ(emitter->GetNumInUse(), 100);
    for (int i = 0; i < 100; ++i) {
        // The tolerance is looser than EPSILON only because the remaining life is rounding
        // residue, not a designed value.
        EXPECT_NEAR(emitter->GetParticles()[i].life, 0.0f, 1e-5f);
        ExpectVec3(emitter->GetParticles()[i].position, 1, 2, 3);
    }
    // The next step kills them all, and all 100 are reborn at once.
    EXPECT_TRUE(emitter->Update(6010));
    ASSERT_EQ(emitter->GetNumInUse(), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(emitter->GetParticles()[i].life, 1.0f);
        ExpectVec3(emitter->GetParticles()[i].position, 10, 0, 0);
    }

    // White 2 x 2 quads facing the (identity) camera, alpha = life.
    const vertex_t* v = emitter->GetVertices();
    ExpectVec3(v[0].position, 9, 1, 0, "top left");
    ExpectVec3(v[1].position, 9, -1, 0, "bottom left");
    ExpectVec3(v[2].position, 11, 1, 0, "top right");
    ExpectVec3(v[3].position, 11, -1, 0, "bottom right");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].color[0], 1.0f);
        EXPECT_EQ(v[i].color[3], 1.0f);
        ExpectVec3(v[i].normal, 0, 0, -1);
    }
    // Top left carries texture v = 1 and bottom right texture u = 1.
    EXPECT_EQ(v[0].texCoord[1], 1.0f);
    EXPECT_EQ(v[3].texCoord[0], 1.0f);
    // 100 particles at 4 vertices each.
    EXPECT_EQ(emitter->GetVertexBuffer()->GetVertexCount(), 400);
    // With a life step above 0 the emitter is not endless. Compare ColourDeathAndSizeSteps, where
    // a life step of 0 makes it endless.
    EXPECT_FALSE(emitter->IsEndless());
}

TEST_F(EmitterTest, StepsFollowTheClock)
{
    struct Case {
        int delay;        // emitter_delay as written in the file
        long long pause;  // ms after the first update
        long long steps;  // steps run by the second update
        long long clock;  // step clock after it
    };
    // Worked case for delay 7 and pause 1000: 1000 / 7 gives 142 steps, and the clock reaches 1000
    // + 142 x 7 = 1994, leaving 6 ms for later. In the capped cases the clock still moves by whole
    // steps. For delay 7, 100000000 mod 7 is 2, so it reaches 100000998 rather than the update
    // time.
    const Case cases[] = {
        {10, 5, 0, 1000},       // under one step: nothing runs
        {10, 25, 2, 1020},      // the remainder waits for the next update
        {10, 1000, 100, 2000},  // a one-second pause runs 100 steps at once
        {7, 1000, 142, 1994},
        {0, 50, 50, 1050},      // a step of 0 ms is taken as 1 ms
        {-10, 50, 50, 1050},
        {10, 100000000, PARTICLEEMITTER_MAX_STEPS, 100001000}, // a long pause is cut, keeping the phase
        {7, 100000000, PARTICLEEMITTER_MAX_STEPS, 100000998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + ", pause " + std::to_string(c.pause));
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_emitterDelay = c.delay;
            // A life step of 0 keeps every particle alive, so only the step count and the clock
            // change.
            s.m_lifeStep = 0.0f;
        });
        // The capture must exist before MakeEmitter, because the short-step warning is printed
        // while the emitter is created.
        CConsoleCapture capture;
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
        // The warning is expected exactly when the delay is below 1, with the delay printed as
        // written.
        EXPECT_EQ(capture.Contains("^14Warning: Emitter step of " + std::to_string(c.delay) +
                                   " ms is too short, using 1 ms.\n"),
                  c.delay < 1);
        EXPECT_TRUE(emitter->Update(1000));
        EXPECT_TRUE(emitter->Update(1000 + c.pause));
        EXPECT_EQ(emitter->GetNumSteps(), c.steps);
        EXPECT_EQ(emitter->GetStepClock(), c.clock);
        // After the catch-up, the next step comes one step length later.
        const int step = c.delay < 1 ? 1 : c.delay;
        // One step after the recorded clock runs exactly one more step, which shows that no
        // leftover time was lost or double counted.
        EXPECT_TRUE(emitter->Update(c.clock + step));
        EXPECT_EQ(emitter->GetNumSteps(), c.steps + 1);
    }
}

TEST_F(EmitterTest, OnceFinishesAndIsDroppedInTheSameUpdate)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_numParticles = 10;
        s.m_emitterOnce = true;
    });
    const float origin[3] = {0, 0, 0};
    // Built with CreateInstance rather than MakeEmitter so that the manager can hold the system
    // and drop it.
    CParticleSystem* system = CParticleEmitter::CreateInstance(def.get(), origin, 0.0f);
    auto* emitter = static_cast<CParticleEmitter*>(system);
    // A once emitter reports stopped from creation, yet it has already emitted its 10 particles.
    EXPECT_TRUE(emitter->IsStopped());
    EXPECT_EQ(emitter->GetNumInUse(), 10);
    CParticleManager& manager = ParticleManager();
    manager.Add(system);

    manager.Update(1000);
    // 1000 ms is 100 steps. As in the first test, a life of 1 lowered by 0.01 a step is then still
    // just above 0.
    manager.Update(2000); // 100 steps: still alive
    EXPECT_EQ(manager.GetNumLive(), 1);
    EXPECT_EQ(emitter->GetNumInUse(), 10);
    emitter->Emit(5); // stopped: nothing
    EXPECT_EQ(emitter->GetNumInUse(), 10);

    // The 101st step takes every life below 0. Once emitters do not rebirth, and a system left
    // empty is removed during the same manager update.
    manager.Update(2010); // every particle dies, none is replaced, the system is gone
    EXPECT_EQ(manager.GetNumLive(), 0);
    EXPECT_FALSE(manager.Contains(system));
}

TEST_F(EmitterTest, ManualShowsNothingUntilEmit)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_numParticles = 20;
        s.m_emitterManual = true;
        s.m_lifeStep = 0.5f; // two steps of life
    });
    std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def, 4, 5, 6);
    // No particle is in use, yet all 20 slots already hold the emitter position.
    EXPECT_EQ(emitter->GetNumInUse(), 0);
    for (int i = 0; i < 20; ++i)
        ExpectVec3(emitter->GetParticles()[i].position, 4, 5, 6);

    EXPECT_TRUE(emitter->Update(1000));
    EXPECT_TRUE(emitter->Update(1500));
    // 500 ms runs 50 steps, and 1505 is less than one step later. Nothing is emitted either way.
    EXPECT_TRUE(emitter->Update(1505));
    EXPECT_EQ(emitter->GetNumInUse(), 0);
    EXPECT_EQ(emitter->GetVertexBuffer()->GetVertexCount(), 0) << "nothing handed to the buffer";

    emitter->Emit(3);
    EXPECT_EQ(emitter->GetNumInUse(), 3);
    // 1507 runs no step, but the vertex buffer is still filled, so Update rebuilds vertices
    // between steps too.
    EXPECT_TRUE(emitter->Update(1507));
    EXPECT_EQ(emitter->GetVertexBuffer()->GetVertexCount(), 12);
    // The top-left corner of a size-1 quad at x = 4 lies at 4 - 1 = 3.
    EXPECT_NEAR(emitter->GetVertices()[0].position[0], 3.0f, EPSILON);

    // Dying manual particles are removed, and the system lives on empty.
    EXPECT_TRUE(emitter->Update(1530));
    EXPECT_EQ(emitter->GetNumInUse(), 0);
    EXPECT_TRUE(emitter->Update(1540));

    // Emit is capped at the 20 slots in the pool.
    emitter->Emit(1000); // at most the pool
    EXPECT_EQ(emitter->GetNumInUse(), 20);
    // A negative count adds nothing.
    emitter->Emit(-4);
    EXPECT_EQ(emitter->GetNumInUse(), 20);

    // Stop clears manual: once empty, the system reports that it has finished.
    emitter->Stop(true);
    // The update right after Stop still reports the system alive; the following one reports it
    // finished.
    EXPECT_TRUE(emitter->Update(1550));
    EXPECT_FALSE(emitter->Update(1560));
}

TEST_F(EmitterTest, EmitFixedAlwaysEmitsTheEmitCount)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_numParticles = 20;
        s.m_emitterManual = true;
        s.m_emitterEmitFixed = true;
        s.m_emitterEmitCount = 4;
    });
    std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
    // With emit fixed, the argument is ignored and each call adds the emit count of 4.
    emitter->Emit(1);
    EXPECT_EQ(emitter->GetNumInUse(), 4);
    emitter->Emit(100);
    EXPECT_EQ(emitter->GetNumInUse(), 8);
}

TEST_F(EmitterTest, AutomaticEmitsAtMostTheCountWhenMoreThanTheDelayHasPassed)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_numParticles = 30;
        s.m_emitterAutomatic = true;
        s.m_emitterEmitCount = 5;
        s.m_emitterEmitDelay = 20;
        s.m_lifeStep = 0.0f;
    });
    std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
    // The next check shows that a direct Emit call is ignored while automatic.
    EXPECT_EQ(emitter->GetNumInUse(), 5) << "the count is emitted at creation";
    emitter->Emit(3);
    EXPECT_EQ(emitter->GetNumInUse(), 5) << "Emit is ignored while automatic";

    struct Tick {
        long long time;
        int inUse;
    };
    // Emission needs more than 20 ms since the last one. 1000 - 0 emits; 1020 - 1000 = 20 does
    // not; 1021 does. However long the gap, an update adds at most 5, so 58 ms between 1042 and
    // 1100 still adds only 5.
    const Tick ticks[] = {
        {1000, 10}, // the emission clock starts at 0
        {1010, 10},
        {1020, 10}, // exactly 20 ms later: not yet
        {1021, 15},
        {1041, 15},
        {1042, 20},
        {1100, 25},
        {1200, 30},
        {1300, 30}, // the pool is full
    };
    for (const Tick& tick : ticks) {
        EXPECT_TRUE(emitter->Update(tick.time));
        EXPECT_EQ(emitter->GetNumInUse(), tick.inUse) << "at " << tick.time;
    }
}

TEST_F(EmitterTest, AutomaticRemovesDyingParticlesAndLivesOn)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_numParticles = 30;
        s.m_emitterAutomatic = true;
        s.m_emitterEmitCount = 5;
        // The delay is so long that no emission happens after creation, since 1000 - 0 is not
        // above 100000.
        s.m_emitterEmitDelay = 100000;
        s.m_lifeStep = 0.6f;
    });
    std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
    EXPECT_TRUE(emitter->Update(1000));
    // One step leaves a life of 1 - 0.6 = 0.4, so all five are still alive.
    EXPECT_TRUE(emitter->Update(1010));
    EXPECT_EQ(emitter->GetNumInUse(), 5);
    // The second step takes the lives to -0.2, and nothing replaces them.
    EXPECT_TRUE(emitter->Update(1020));
    EXPECT_EQ(emitter->GetNumInUse(), 0) << "not reborn";
    EXPECT_TRUE(emitter->Update(1030)) << "an automatic emitter never finishes on its own";
}

TEST_F(EmitterTest, EmitCountLimitsRebirthsPerUpdate)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_numParticles = 10;
        s.m_emitterEmitCount = 3;
        s.m_lifeStep = 0.5f;
    });
    std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
    // A non-manual emitter starts with just the emit count alive, not the whole pool of 10.
    EXPECT_EQ(emitter->GetNumInUse(), 3) << "the count is emitted at creation";
    EXPECT_TRUE(emitter->Update(1000));
    // Two steps of 0.5 bring each life to 0, which counts as dying here.
    EXPECT_TRUE(emitter->Update(1020)); // all three die in the second step and are reborn
    EXPECT_EQ(emitter->GetNumInUse(), 3);

    // Three dying in one update with a count of 2: two are reborn, one removed.
    def->m_settings.m_emitterEmitCount = 2;
    std::unique_ptr<CParticleEmitter> fewer = MakeEmitter(*def);
    // Emit on a non-manual emitter adds to the two born at creation.
    fewer->Emit(1);
    EXPECT_EQ(fewer->GetNumInUse(), 3);
    EXPECT_TRUE(fewer->Update(1000));
    EXPECT_TRUE(fewer->Update(1020));
    // Three die in the same update, but only the emit count of 2 are reborn.
    EXPECT_EQ(fewer->GetNumInUse(), 2);
}

TEST_F(EmitterTest, RandomBirthVelocityIsCutToTheLimit)
{
    struct Case {
        const char* name;
        bool random;
        float base[3];
        float range[3];
        float max;
        // The "no random" case passes a limit of 1, yet it expects speed 5, so the limit applies
        // only to random velocities.
        float expectLength; // every particle's speed, or -1 for "0 or the limit"
    };
    const Case cases[] = {
        {"random, cut to 2", true, {0, 0, 0}, {300, 400, 0}, 2.0f, -1.0f},
        {"no random, no limit", false, {5, 0, 0}, {300, 400, 0}, 1.0f, 5.0f},
        {"random zero velocity, limit 0", true, {0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f},
        {"random, limit 0", true, {1, 0, 0}, {50, 0, 0}, 0.0f, 0.0f},
        {"random, negative limit counts as 0", true, {1, 0, 0}, {50, 0, 0}, -3.0f, 0.0f},
        {"random, shorter than the limit", true, {0, 0.5f, 0}, {0, 0, 0}, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_velocityRandom = c.random;
            s.m_velocityMax = c.max;
            for (int i = 0; i < 3; ++i) {
                s.m_velocityBase[i] = c.base[i];
                s.m_velocityRange[i] = c.range[i];
            }
        });
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
        int atLimit = 0;
        // Every in-use particle is checked, because each draws its own random velocity.
        for (int i = 0; i < emitter->GetNumInUse(); ++i) {
            const float speed = Length(emitter->GetParticles()[i].velocity);
            ASSERT_TRUE(std::isfinite(speed));
            if (c.expectLength >= 0.0f) {
                EXPECT_NEAR(speed, c.expectLength, EPSILON);
            } else {
                // (3a, 4b, 0) for random a, b in 0..99: 0 or at least 3 before the cut.
                EXPECT_TRUE(speed == 0.0f || std::fabs(speed - c.max) < EPSILON) << speed;
                atLimit += speed > 0.0f;
            }
        }
        if (c.expectLength < 0.0f) {
            // With a seeded rand(), more than 90 of the 100 particles have a nonzero velocity,
            // which is then cut to exactly the limit.
            EXPECT_GT(atLimit, 90);
        }
        // 100 steps under the clamped settings must leave no NaN or infinity anywhere.
        EXPECT_TRUE(emitter->Update(1000));
        EXPECT_TRUE(emitter->Update(1100));
        EXPECT_TRUE(AllFinite(*emitter));
    }
}

TEST_F(EmitterTest, VertexColoursRefreshOnlyWithColourChangeOrLifeAlpha)
{
    struct Case {
        bool lifeAlpha, colorChange;
        float red, alpha; // vertex colour after 50 steps
    };
    // Fifty steps lower red by 0.01 each, 1 to 0.5, and life the same way, 1 to 0.5. With both
    // flags off, the vertices keep the white, opaque colour written at creation.
    const Case cases[] = {
        {false, false, 1.0f, 1.0f}, // as written at creation
        {true, false, 1.0f, 0.5f},
        {false, true, 0.5f, 0.5f},
        {true, true, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("life_alpha ") + (c.lifeAlpha ? "on" : "off") + ", color_change " +
                     (c.colorChange ? "on" : "off"));
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_numParticles = 4;
            s.m_lifeAlpha = c.lifeAlpha;
            s.m_colorChange = c.colorChange;
            s.m_colorStep[0] = -0.01f;
        });
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
        EXPECT_TRUE(emitter->Update(1000));
        EXPECT_TRUE(emitter->Update(1500));
        // 4 particles at 4 vertices each.
        for (int v = 0; v < 16; ++v) {
            EXPECT_NEAR(emitter->GetVertices()[v].color[0], c.red, 1e-3f);
            EXPECT_NEAR(emitter->GetVertices()[v].color[3], c.alpha, 1e-3f);
        }
    }
}

TEST_F(EmitterTest, BirthPositionFollowsTheEmitterType)
{
    // A particle moves one unit a step and lives two steps: the third step
    // shows where its rebirth put it.
    struct Case {
        int type;
        const char* expect;
    };
    // Type 0 rebirths at the emitter, type 1 at a random point in a box around it, and type 2
    // where the slot already was.
    for (const Case& c : {Case{0, "at the emitter"}, Case{1, "in the box"}, Case{2, "where the slot was"}}) {
        SCOPED_TRACE(c.expect);
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_numParticles = 50;
            s.m_emitterType = c.type;
            s.m_emitterRadius = 10.0f;
            s.m_velocityBase[0] = 1.0f;
            s.m_lifeStep = 0.5f;
        });
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def, 100, 200, 300);
        EXPECT_TRUE(emitter->Update(1000));
        // The first step moves each particle one unit along x.
        EXPECT_TRUE(emitter->Update(1010)); // moved once
        // With a life step of 0.5, the second step ends each life and the particle is reborn.
        EXPECT_TRUE(emitter->Update(1020)); // died and reborn
        bool spread = false;
        for (int i = 0; i < 50; ++i) {
            const float* p = emitter->GetParticles()[i].position;
            switch (c.type) {
            case 0:
                ExpectVec3(p, 100, 200, 300);
                break;
            case 1:
                for (int axis = 0; axis < 3; ++axis) {
                    // The box centre on each axis is the emitter position: 100, 200, 300.
                    const float centre = 100.0f * static_cast<float>(axis + 1);
                    EXPECT_GE(p[axis], centre - 10.0f);
                    // The box runs from 10 below the centre to 9.9 above it, and EPSILON absorbs
                    // rounding.
                    EXPECT_LE(p[axis], centre + 9.9f + EPSILON);
                    // At least one coordinate more than 1 from the centre shows that births are
                    // spread out and not all at the emitter.
                    spread = spread || std::fabs(p[axis] - centre) > 1.0f;
                }
                break;
            default:
                // Born at creation in a zeroed slot, moved once, reborn in place.
                ExpectVec3(p, 1, 0, 0);
            }
        }
        if (c.type == 1) {
            EXPECT_TRUE(spread);
        }
    }
}

TEST_F(EmitterTest, CameraFacingCornersFollowTheViewRecord)
{
    struct Case {
        const char* name;
        float right[3], up[3], back[3];
        bool xfixed;
        // Half-sizes 2 and 1 are added along the camera right and up axes. Identity gives x = 1 ±
        // 2 and y = 2 ± 1. For yaw 90, right is world +z, so z = 3 ± 2 gives 1 and 5.
        float corners[4][3]; // around (1, 2, 3) with half-size 2 x 1
    };
    const Case cases[] = {
        {"identity", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, {{-1, 3, 3}, {-1, 1, 3}, {3, 3, 3}, {3, 1, 3}}},
        // Turned a quarter about the vertical axis: right is world +z.
        {"yaw 90", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, false, {{1, 3, 1}, {1, 1, 1}, {1, 3, 5}, {1, 1, 5}}},
        // Looking straight down: up is world -z...
        {"looking down", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, false, {{-1, 2, 2}, {-1, 2, 4}, {3, 2, 2}, {3, 2, 4}}},
        // ...unless the quads keep world y as their up axis.
        {"looking down, xfixed", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, true, {{-1, 3, 3}, {-1, 1, 3}, {3, 3, 3}, {3, 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetViewAxes(c.right, c.up, c.back);
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_numParticles = 1;
            s.m_emitterXFixed = c.xfixed;
            s.m_sizeBase[0] = 2.0f;
            s.m_sizeBase[1] = 1.0f;
            s.m_lifeStep = 0.0f;
        });
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def, 1, 2, 3);
        EXPECT_TRUE(emitter->Update(1000));
        // 1001 is short of the 1010 step, so the particle does not move and only the vertices are
        // rebuilt from the current view.
        EXPECT_TRUE(emitter->Update(1001)); // between steps: vertices only
        for (int v = 0; v < 4; ++v)
            ExpectVec3(emitter->GetVertices()[v].position, c.corners[v][0], c.corners[v][1], c.corners[v][2],
                       "corner " + std::to_string(v));
    }
}

TEST_F(EmitterTest, ScreenAndRotatedLayoutsIgnoreTheCamera)
{
    struct Case {
        const char* name;
        bool screen;
        bool rotated;
        float rotation[3];
        float step[3];       // rotation step per simulation step
        // The rotated corners are the unrotated offsets turned by the angles in degrees. About z
        // by 90, the top-left offset (-2, -1) becomes (1, -2), giving (11, 18). About x by 90 it
        // becomes (-2, 0, -1), giving (8, 20, 4).
        float corners[4][3]; // around (10, 20, 5) with half-size 2 x 1, after two steps
    };
    const Case cases[] = {
        {"2d", true, false, {0, 0, 0}, {0, 0, 0}, {{8, 19, 5}, {8, 21, 5}, {12, 19, 5}, {12, 21, 5}}},
        {"rotated, no angles", false, true, {0, 0, 0}, {0, 0, 0}, {{8, 19, 5}, {8, 21, 5}, {12, 19, 5}, {12, 21, 5}}},
        {"rotated 90 about z", false, true, {0, 0, 90}, {0, 0, 0}, {{11, 18, 5}, {9, 18, 5}, {11, 22, 5}, {9, 22, 5}}},
        {"rotated 90 about x", false, true, {90, 0, 0}, {0, 0, 0}, {{8, 20, 4}, {8, 20, 6}, {12, 20, 4}, {12, 20, 6}}},
        // x first, then y: both offsets leave the xy plane.
        {"rotated 90 about x then y", false, true, {90, 90, 0}, {0, 0, 0}, {{10, 18, 4}, {10, 18, 6}, {10, 22, 4}, {10, 22, 6}}},
        {"turning 45 a step about z", false, true, {0, 0, 0}, {0, 0, 45}, {{11, 18, 5}, {9, 18, 5}, {11, 22, 5}, {9, 22, 5}}},
        {"rotated wins over 2d", true, true, {0, 0, 90}, {0, 0, 0}, {{11, 18, 5}, {9, 18, 5}, {11, 22, 5}, {9, 22, 5}}},
    };
    // An unusual camera is set once for all cases, so any use of it would move the corners away
    // from the expected values.
    const float right[3] = {0, 0, 1}, up[3] = {1, 0, 0}, back[3] = {0, 1, 0};
    SetViewAxes(right, up, back);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_numParticles = 1;
            s.m_emitter2d = c.screen;
            s.m_rotationEnable = c.rotated;
            // Rotation change is on in every case, but only the "turning 45 a step" case has a
            // nonzero step. Two steps of 45 make 90, which is why its corners match the 90-degree
            // case.
            s.m_rotationChange = true;
            s.m_sizeBase[0] = 2.0f;
            s.m_sizeBase[1] = 1.0f;
            s.m_lifeStep = 0.0f;
            for (int i = 0; i < 3; ++i) {
                s.m_rotationBase[i] = c.rotation[i];
                s.m_rotationStep[i] = c.step[i];
            }
        });
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def, 10, 20, 5);
        EXPECT_TRUE(emitter->Update(1000));
        // 20 ms runs two steps, which matters only for the case with a rotation step.
        EXPECT_TRUE(emitter->Update(1020));
        for (int v = 0; v < 4; ++v)
            ExpectVec3(emitter->GetVertices()[v].position, c.corners[v][0], c.corners[v][1], c.corners[v][2],
                       "corner " + std::to_string(v));
    }
}

TEST_F(EmitterTest, HostileSettingsNeverHangOrPoisonTheSimulation)
{
    struct Case {
        const char* name;
        int numParticles;
        int emitCount;
        int delay;
        int pool;           // pool after the limits
        int inUse;          // particles emitted at creation
        const char* warning;
    };
    // A pool below 0 becomes 0, and one above PARTICLEEMITTER_MAX_PARTICLES is cut to it. An emit
    // count below 0, or above the pool, emits the whole pool at creation.
    const Case cases[] = {
        {"negative count", -5, -1, 10, 0, 0, "^14Warning: Emitter particle count -5 is out of range, using 0.\n"},
        {"huge count", 1000000000, 7, 10, PARTICLEEMITTER_MAX_PARTICLES, 7,
         "^14Warning: Emitter particle count 1000000000 is out of range, using 100000.\n"},
        {"negative emit count means all", 10, -7, 10, 10, 10, nullptr},
        {"emit count above the pool", 10, 50, 10, 10, 10, nullptr},
        {"zero step", 10, -1, 0, 10, 10, "^14Warning: Emitter step of 0 ms is too short, using 1 ms.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_numParticles = c.numParticles;
            s.m_emitterEmitCount = c.emitCount;
            s.m_emitterDelay = c.delay;
            s.m_velocityRandom = true; // zero velocity with the limit on
        });
        CConsoleCapture capture;
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
        // The expected warning is looked for in the captured console. A case with no warning
        // requires that nothing was printed at all.
        if (c.warning)
            EXPECT_TRUE(capture.Contains(c.warning)) << capture.All();
        else
            EXPECT_TRUE(capture.Messages().empty()) << capture.All();
        // The pool size after the range limits are applied.
        EXPECT_EQ(emitter->GetNumParticles(), c.pool);
        EXPECT_EQ(emitter->GetNumInUse(), c.inUse);
        EXPECT_TRUE(emitter->Update(1000));
        // An empty emitter has nothing left to show and finishes.
        EXPECT_EQ(emitter->Update(1500), c.inUse > 0);
        EXPECT_TRUE(AllFinite(*emitter));
    }
}

TEST_F(EmitterTest, PositionFixedMovesEverySlot)
{
    for (bool fixed : {false, true}) {
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            s.m_numParticles = 6;
            s.m_emitterManual = true;
            s.m_emitterPosFixed = fixed;
        });
        // MakeEmitter without coordinates places every slot at the origin.
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
        emitter->Emit(2);
        const float there[3] = {7, 8, 9};
        emitter->SetPosition(there);
        ExpectVec3(emitter->GetPosition(), 7, 8, 9);
        // With position fixed, SetPosition moves every slot, in use or not, to the new place.
        // Otherwise all six stay at the origin.
        for (int i = 0; i < 6; ++i) // used or not
            ExpectVec3(emitter->GetParticles()[i].position, fixed ? 7.0f : 0.0f, fixed ? 8.0f : 0.0f,
                       fixed ? 9.0f : 0.0f, fixed ? "fixed" : "free");
    }
}

TEST_F(EmitterTest, ColourDeathAndSizeSteps)
{
    std::unique_ptr<CParticleEmitterDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_numParticles = 3;
        s.m_emitterOnce = true;
        s.m_lifeStep = 0.0f;
        s.m_colorDeath = true;
        s.m_colorChange = true;
        s.m_colorStep[0] = s.m_colorStep[1] = s.m_colorStep[2] = -0.3f;
        s.m_sizeChange = true;
        s.m_sizeStep[0] = 0.5f;
        s.m_sizeStep[1] = -0.25f;
    });
    std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
    // A life step of 0 makes this emitter endless.
    EXPECT_TRUE(emitter->IsEndless());
    EXPECT_TRUE(emitter->Update(1000));
    // Three steps give size 1 + 3 x 0.5 = 2.5 by 1 - 3 x 0.25 = 0.25.
    EXPECT_TRUE(emitter->Update(1030)); // colour 1 - 0.9 = 0.1
    EXPECT_EQ(emitter->GetNumInUse(), 3);
    EXPECT_NEAR(emitter->GetParticles()[0].size[0], 2.5f, EPSILON);
    EXPECT_NEAR(emitter->GetParticles()[0].size[1], 0.25f, EPSILON);
    // The fourth step takes the colour to 1 - 1.2 = -0.2, yet the particles are still counted in
    // use.
    EXPECT_TRUE(emitter->Update(1040)); // -0.2 after this step; dies at the next
    EXPECT_EQ(emitter->GetNumInUse(), 3);
    // The next update removes all three. A once emitter has nothing to rebirth, so Update reports
    // the system finished.
    EXPECT_FALSE(emitter->Update(1050)) << "all below 0: dead, and once does not rebirth";
    EXPECT_EQ(emitter->GetNumInUse(), 0);
}

TEST_F(EmitterTest, CreateInstanceWritesTheSpawnPositionAndRefusesOtherTypes)
{
    // The emitter is reached through the type registry by name, as a loaded definition would be.
    const ParticleSystemType* type = ParticleSystem_FindType("emitter");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->CreateInstance, nullptr);
    std::unique_ptr<CParticleEmitterDef> def = MakeDef();
    def->m_hasOutlineBox = true;
    const float position[3] = {3, 4, 5};
    std::unique_ptr<CParticleSystem> system(type->CreateInstance(def.get(), position, 1.5f));
    // Unlike MakeEmitter, CreateInstance writes the spawn position into the shared definition.
    ExpectVec3(def->m_spawnPosition, 3, 4, 5);
    ExpectVec3(system->GetPosition(), 3, 4, 5);
    auto* emitter = static_cast<CParticleEmitter*>(system.get());
    // The box is shown until Stop(true). Stop(false) neither hides it nor brings it back.
    EXPECT_TRUE(emitter->HasOutlineBox());
    emitter->Stop(false);
    EXPECT_TRUE(emitter->HasOutlineBox());
    emitter->Stop(true);
    EXPECT_FALSE(emitter->HasOutlineBox());
    emitter->Stop(false);
    EXPECT_FALSE(emitter->HasOutlineBox()) << "a stopped emitter's box stays hidden";

    std::unique_ptr<CParticleSystemDef> beam(ParticleSystem_CreateDefinition("beam"));
    // A definition of another type yields no instance. It records one fatal message containing the
    // failed check text.
    EXPECT_EQ(CParticleEmitter::CreateInstance(beam.get(), position, 0.0f), nullptr);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("emitter!=0"), std::string::npos);

    // Freed resources leave a system that still answers safely.
    system->FreeResources();
    system->FreeResources();
    EXPECT_EQ(emitter->GetNumInUse(), 0);
    // The first update after freeing still reports the system alive, and the next reports it
    // finished, since nothing is in use.
    EXPECT_TRUE(system->Update(5000));
    EXPECT_FALSE(system->Update(5100));
    EXPECT_EQ(m_shader.GetRefCount(), 1) << "the shader goes with the system, not its arrays";
}

TEST_F(EmitterTest, ScreenEmittersDrawScaledToTheWindow)
{
    // UseNoShader, together with restoring the saved screen info at the end, keeps this test's
    // shader and window size from reaching later tests.
    UseNoShader();
    ScreenInfo& screen = GetScreenInfo();
    const ScreenInfo saved = screen;
    // At this window size the recorded 2d scale is 2, 2, 0.
    screen.SetSize(1280, 960);
    for (bool in2d : {false, true}) {
        SCOPED_TRACE(in2d ? "2d" : "3d");
        std::unique_ptr<CParticleEmitterDef> def = MakeDef([&](ParticleEmitterSettings& s) { s.m_emitter2d = in2d; });
        std::unique_ptr<CParticleEmitter> emitter = MakeEmitter(*def);
        // The recorder collects the GL calls made while it exists, so each Render is checked on
        // its own.
        CGLRecorder gl;
        emitter->Render();
        // Only a 2d emitter wraps its drawing in a pushed and scaled matrix, with a matching pop.
        EXPECT_EQ(gl.Count("glPushMatrix("), in2d ? 1 : 0);
        EXPECT_EQ(gl.Count("glScalef(2, 2, 0)"), in2d ? 1 : 0);
        EXPECT_EQ(gl.Count("glPopMatrix("), in2d ? 1 : 0);
        EXPECT_EQ(gl.Count("glVertexPointer("), 1) << "bound either way";

        // Earlier calls are cleared so that the next check sees only what the invisible emitter
        // issues.
        gl.Clear();
        emitter->SetVisible(false);
        emitter->Render();
        EXPECT_TRUE(gl.Calls().empty()) << "an invisible emitter draws nothing";
    }
    screen = saved;
}
