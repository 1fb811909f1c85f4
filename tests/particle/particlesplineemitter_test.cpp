// The spline emitter's real-time simulation, curves and vertex building,
// without a GL context: times are synthetic, rand() is seeded, and the view
// record is set by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "math/spline/spline.h"
#include "particle/effectinstance.h"
#include "particle/particleeffect.h"
#include "particle/particletestsupport.h"
#include "particle/systems/particlebeam.h"
#include "particle/systems/particleflare.h"
#include "particle/systems/particlesplineemitter.h"
#include "particle/systems/particlesplineemitterdef.h"
#include "gl/glrecorder.h"

namespace {

// Absolute tolerance for ExpectVec3 and most EXPECT_NEAR checks, loose enough for float sums over
// many 10 ms updates.
const float EPSILON = 1e-4f;

// Compares the three components separately, each within EPSILON; what labels a failure, such as a
// quad corner's name.
void ExpectVec3(const float* actual, float x, float y, float z, const std::string& what = std::string())
{
    EXPECT_NEAR(actual[0], x, EPSILON) << what;
    EXPECT_NEAR(actual[1], y, EPSILON) << what;
    EXPECT_NEAR(actual[2], z, EPSILON) << what;
}

// Replaces a curve of the definition by a linear one through (time, value) nodes.
void SetCurve(CSpline*& curve, std::initializer_list<std::pair<float, float>> nodes)
{
    // curve is a reference to the definition's own pointer slot, so the old curve is freed and the
    // definition now holds the new one. Each node's value goes in the first component; the other
    // two are 0.
    delete curve;
    curve = new CLinearSpline;
    for (const auto& node : nodes)
        curve->AddNode(node.first, SplineValue{node.second, 0.0f, 0.0f});
}

// Walks the active list through next, then the vertex array. Returns false at the first NaN or
// infinity, so a division by a zero life or an empty curve shows up as soon as it happens.
bool AllFinite(const CParticleSplineEmitter& emitter)
{
    for (const SplineParticle* p = emitter.GetFirstActive(); p; p = p->next) {
        const float values[] = {p->lifeFraction, p->life,     p->remaining,   p->position[0], p->position[1],
                                p->position[2],  p->size[0],  p->size[1],     p->color[0],    p->color[1],
                                p->color[2],     p->color[3], p->velocity[0], p->velocity[1], p->velocity[2]};
        for (float value : values)
            if (!std::isfinite(value))
                return false;
    }
    // The vertex array holds four corners per active particle, so only the first 4 ×
    // GetNumActive() entries are checked.
    for (int v = 0; v < 4 * emitter.GetNumActive(); ++v)
        for (int axis = 0; axis < 3; ++axis)
            if (!std::isfinite(emitter.GetVertices()[v].position[axis]))
                return false;
    return true;
}

// A view matrix (column-major) whose rows are the given camera axes, eye at the origin.
void SetViewAxes(const float right[3], const float up[3], const float back[3])
{
    // Column-major: element (row r, column c) sits at c * 4 + r, so rows 0 to 2 become the right,
    // up and back axes. With a zero translation the eye is at the origin. For example, right =
    // {0,0,1} sets view[8], which sends world +z to view x.
    float view[16] = {};
    for (int c = 0; c < 3; ++c) {
        view[c * 4 + 0] = right[c];
        view[c * 4 + 1] = up[c];
        view[c * 4 + 2] = back[c];
    }
    view[15] = 1.0f;
    View_SetView(view);
}

// The fixture's m_shader is what every system created here is expected to report as its shader.
class SplineEmitterTest : public ParticleRuntimeTest {
protected:
    // A definition with the defaults, changed by edit.
    static std::unique_ptr<CParticleSplineEmitterDef> MakeDef(
        const std::function<void(ParticleSplineEmitterSettings&)>& edit = nullptr)
    {
        // Default-constructed: the tests rely on the defaults this gives, such as a pool of 20,
        // one second of life and grey colour.
        std::unique_ptr<CParticleSplineEmitterDef> def(new CParticleSplineEmitterDef);
        if (edit)
            edit(def->m_settings);
        return def;
    }
    // startTime is in seconds and Update takes milliseconds. With startTime 1.0, Update(1150) ages
    // a newborn by 0.15 s. Construction registers the emitter as a reader of def.
    static std::unique_ptr<CParticleSplineEmitter> MakeEmitter(CParticleSplineEmitterDef& def, float startTime = 0.0f,
                                                               float x = 0.0f, float y = 0.0f, float z = 0.0f)
    {
        const float position[3] = {x, y, z};
        return std::unique_ptr<CParticleSplineEmitter>(new CParticleSplineEmitter(def, position, startTime));
    }
};

} // namespace

TEST_F(SplineEmitterTest, DefaultsKeepAboutTenGreyParticlesOnTheEmitter)
{
    // The camera turned a quarter about the vertical axis: quads must follow it.
    const float right[3] = {0, 0, 1}, up[3] = {0, 1, 0}, back[3] = {-1, 0, 0};
    // Right is world +z and back is world −x, so billboards must lie in the y–z plane.
    SetViewAxes(right, up, back);
    std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef();
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def, 0.0f, 1, 2, 3);
    EXPECT_EQ(emitter->GetNumParticles(), 20);
    EXPECT_EQ(emitter->GetShader(), &m_shader);
    // The emitter counts as the definition's only reader until it is destroyed.
    EXPECT_EQ(def->GetNumReaders(), 1);

    int fewest = 1000, most = 0;
    for (long long t = 10; t <= 4000; t += 10) {
        ASSERT_TRUE(emitter->Update(t));
        // Before 1.5 s the pool is still filling; after the first one-second life, deaths balance
        // births.
        if (t >= 1500) { // past the first life: births and deaths balance
            fewest = std::min(fewest, emitter->GetNumActive());
            most = std::max(most, emitter->GetNumActive());
        }
    }
    // One birth every 0.1 s (strictly more apart: 0.11 s at 10 ms updates), one second of life.
    EXPECT_GE(fewest, 9);
    EXPECT_LE(most, 10);

    // Vertices follow the active list's order, four per particle, hence v += 4 each step.
    const vertex_t* v = emitter->GetVertices();
    int n = 0;
    for (const SplineParticle* p = emitter->GetFirstActive(); p; p = p->next, ++n, v += 4) {
        SCOPED_TRACE("particle " + std::to_string(n));
        EXPECT_FLOAT_EQ(p->life, 1.0f);
        EXPECT_GT(p->remaining, 0.0f);
        EXPECT_NEAR(p->lifeFraction, p->remaining / p->life, EPSILON);
        ExpectVec3(p->position, 1, 2, 3);
        EXPECT_FLOAT_EQ(p->size[0], 2.5f);
        EXPECT_FLOAT_EQ(p->size[1], 2.5f);
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(p->color[c], 0.5f);
        // Half-extents 2.5 along the camera's right (world +z) and up (world +y).
        ExpectVec3(v[0].position, 1, 4.5f, 0.5f, "-R+U");
        // The quad's corners are position ± 2.5 on z (right) and ± 2.5 on y (up). For example,
        // −R+U is (1, 2 + 2.5, 3 − 2.5) = (1, 4.5, 0.5).
        ExpectVec3(v[1].position, 1, -0.5f, 0.5f, "-R-U");
        ExpectVec3(v[2].position, 1, 4.5f, 5.5f, "+R+U");
        ExpectVec3(v[3].position, 1, -0.5f, 5.5f, "+R-U");
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_FLOAT_EQ(v[corner].color[3], 0.5f);
    }
    EXPECT_EQ(n, emitter->GetNumActive());
    // A default emitter keeps emitting but is not endless.
    EXPECT_FALSE(emitter->IsEndless());
}

TEST_F(SplineEmitterTest, AFullPoolPausesEmissionUntilASlotIsFree)
{
    // A newborn ages by the whole update it was born in: one born at the
    // 0.11 s update (10 ms after the previous one) dies at 1.10 s.
    std::unique_ptr<CParticleSplineEmitterDef> def =
        MakeDef([](ParticleSplineEmitterSettings& s) { s.m_numParticles = 3; });
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
    for (long long t = 10; t <= 1000; t += 10) {
        emitter->Update(t);
        EXPECT_LE(emitter->GetNumActive(), 3);
    }
    // Nine emissions have run, only the first three found a particle.
    ASSERT_EQ(emitter->GetNumActive(), 3);
    // The list runs newest first, so the third entry is the oldest. It was born at 0.11 s and aged
    // from 0.10 s, so at 1.0 s it has 1 − 0.90 = 0.10 s left.
    const SplineParticle* oldest = emitter->GetFirstActive()->next->next;
    EXPECT_NEAR(oldest->remaining, 0.10f, 1e-3f);

    // The emission at 1.10 s runs before the oldest dies in that update, so
    // the freed slot waits for the next emission at 1.21 s.
    for (long long t = 1010; t <= 1150; t += 10)
        emitter->Update(t);
    // The oldest died at 1.10 s, after that update's emission had found the pool full. Two are
    // left, born at 0.22 s and 0.33 s.
    EXPECT_EQ(emitter->GetNumActive(), 2);
    for (long long t = 1160; t <= 1250; t += 10)
        emitter->Update(t);
    // At 1.21 s the emission takes the slot freed at 1.10 s. The particle born at 0.22 s then dies
    // in the same update. Alive: the one born at 0.33 s and the newborn, aged from 1.20 s to 1.25
    // s, so 0.95 s remain.
    ASSERT_EQ(emitter->GetNumActive(), 2) << "one newborn, one more died";
    EXPECT_NEAR(emitter->GetFirstActive()->remaining, 0.95f, 1e-3f) << "born at 1.21 s";
}

TEST_F(SplineEmitterTest, UpdatesLessThanAMillisecondApartDoNothing)
{
    std::unique_ptr<CParticleSplineEmitterDef> def =
        MakeDef([](ParticleSplineEmitterSettings& s) { s.m_velocityBase[0] = 10.0f; });
    // Starts at 1.0 s. With the default delay the first birth comes in the 1.15 s update, aged by
    // that whole update: 10 × 0.15 = 1.5.
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def, 1.0f);
    EXPECT_TRUE(emitter->Update(1150));
    ASSERT_EQ(emitter->GetNumActive(), 1);
    const SplineParticle* p = emitter->GetFirstActive();
    EXPECT_NEAR(p->position[0], 1.5f, EPSILON) << "born and moved for 0.15 s";
    const float remaining = p->remaining;

    EXPECT_TRUE(emitter->Update(1150));
    EXPECT_EQ(p->position[0], 1.5f);
    EXPECT_EQ(p->remaining, remaining);
    // Update still returns true: a stale or repeated time leaves the emitter running.
    EXPECT_TRUE(emitter->Update(1149)) << "a clock going back does nothing either";
    EXPECT_EQ(p->remaining, remaining);

    EXPECT_TRUE(emitter->Update(1151));
    // One millisecond at velocity 10 adds 0.01 and takes 0.001 from the remaining life.
    EXPECT_NEAR(p->position[0], 1.51f, EPSILON);
    EXPECT_NEAR(p->remaining, remaining - 0.001f, 1e-5f);
}

TEST_F(SplineEmitterTest, OnceEmitsOneBurstAndFinishesWhenItHasDied)
{
    std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef([](ParticleSplineEmitterSettings& s) {
        s.m_emitterOnce = true;
        s.m_emitterCount = 4;
        s.m_lifeTime = 0.5f;
    });
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
    // At 0.05 s the first 0.1 s delay has not passed, so there is no burst yet.
    EXPECT_TRUE(emitter->Update(50));
    EXPECT_EQ(emitter->GetNumActive(), 0);
    EXPECT_FALSE(emitter->HasEmittedOnce());
    EXPECT_TRUE(emitter->Update(110)); // the first delay has passed
    EXPECT_EQ(emitter->GetNumActive(), 4);
    EXPECT_TRUE(emitter->HasEmittedOnce());
    for (long long t = 120; t <= 540; t += 10) {
        ASSERT_TRUE(emitter->Update(t)) << t;
        EXPECT_EQ(emitter->GetNumActive(), 4) << "no second burst at " << t;
    }
    // Born in the update at 0.11 s, which aged them from 0.05 s: 0.5 s of life.
    EXPECT_FALSE(emitter->Update(560));
    EXPECT_EQ(emitter->GetNumActive(), 0);
    // A finished emitter stays finished on later updates.
    EXPECT_FALSE(emitter->Update(1000));
}

TEST_F(SplineEmitterTest, PeriodicParticlesNeverDieAndCycleThroughTheirCurves)
{
    std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef([](ParticleSplineEmitterSettings& s) {
        s.m_emitterOnce = true;
        s.m_lifePeriodic = true;
        s.m_velocityBase[0] = 1.0f;
        SetCurve(s.m_color[0], {{0.0f, 0.0f}, {1.0f, 1.0f}}); // red = age
        // The size curve 1 → 3 is scaled by 5, the factor that turns the default 0.5 into 2.5. The
        // width is therefore 5 × (1 + 2 × age).
        SetCurve(s.m_size[0], {{0.0f, 1.0f}, {1.0f, 3.0f}});  // width from 5 to 15
    });
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
    emitter->Update(110);
    ASSERT_EQ(emitter->GetNumActive(), 1);
    const SplineParticle* p = emitter->GetFirstActive();
    int wraps = 0;
    float lastRed = p->color[0], lastX = p->position[0];
    for (long long t = 120; t <= 4950; t += 10) {
        ASSERT_TRUE(emitter->Update(t));
        ASSERT_EQ(emitter->GetNumActive(), 1);
        // Age is the used fraction of the current life, so it restarts at 0 with each new period.
        const float age = 1.0f - p->remaining / p->life;
        EXPECT_NEAR(p->color[0], age, EPSILON);
        EXPECT_NEAR(p->size[0], 5.0f * (1.0f + 2.0f * age), 1e-3f);
        EXPECT_GT(p->position[0], lastX) << "keeps moving";
        // The red channel falls only when a new life starts: at 1, 2, 3 and 4 s up to 4.95 s,
        // which gives four wraps.
        wraps += p->color[0] < lastRed;
        lastRed = p->color[0];
        lastX = p->position[0];
    }
    EXPECT_EQ(wraps, 4) << "a new life every second";
    // The only particle was born in the first update, aged from start time 0, so at velocity 1 it
    // sits at 4.95.
    EXPECT_NEAR(p->position[0], 4.95f, 1e-3f) << "moved from the start time on";
}

TEST_F(SplineEmitterTest, TheEmitterTravelsItsClosedPath)
{
    struct Case {
        const char* name;
        bool moves;
        float period;
        bool constantCurves; // all three at 0.5, else x runs 0 -> 1 over the period
        long long timeMs;
        float x; // emitter x; y and z stay on the base
    };
    // x = base + radius × (2 × curve − 1). Worked cases: curve 0.5 gives 1. A quarter period (0.5
    // s of 2 s) gives curve 0.25, so 1 + 10 × (−0.5) = 1 − 5. At 2.5 s the fraction wraps to 0.25
    // again. A period of 0 or less reads the curve at 0: 1 − 10.
    const Case cases[] = {
        {"constant curves stay on the base", true, 2.0f, true, 700, 1.0f},
        {"quarter period", true, 2.0f, false, 500, 1.0f - 5.0f},
        {"the path closes after a period", true, 2.0f, false, 2500, 1.0f - 5.0f},
        {"not moving", false, 2.0f, false, 500, 1.0f},
        {"period 0 rests at the start", true, 0.0f, false, 500, 1.0f - 10.0f},
        {"negative period rests at the start", true, -3.0f, false, 500, 1.0f - 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef([&](ParticleSplineEmitterSettings& s) {
            s.m_emitterMoves = c.moves;
            s.m_emitterMovementPeriod = c.period;
            s.m_emitterMovementRadius = 10.0f;
            // The first update ages the newborn by the whole time since 0, up to 2.5 s.
            s.m_lifeTime = 100.0f; // survives being born in one long first update
            if (!c.constantCurves)
                SetCurve(s.m_emitterPosition[0], {{0.0f, 0.0f}, {1.0f, 1.0f}});
        });
        std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def, 0.0f, 1, 2, 3);
        EXPECT_TRUE(emitter->Update(c.timeMs));
        ExpectVec3(emitter->GetEmitterPosition(), c.x, 2, 3);
        // Only the emitter moves along its path; the base set at construction stays put.
        ExpectVec3(emitter->GetPosition(), 1, 2, 3, "the base does not move");
        ASSERT_GT(emitter->GetNumActive(), 0);
        ExpectVec3(emitter->GetFirstActive()->position, c.x, 2, 3, "born where the emitter is");
    }
}

TEST_F(SplineEmitterTest, FixedParticlesSitOnTheMovingEmitter)
{
    std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef([](ParticleSplineEmitterSettings& s) {
        s.m_positionFixed = true;
        // Neither velocity nor acceleration moves fixed particles; each is placed on the emitter
        // every update.
        s.m_emitterMode = eSplineEmitterMode_Box; // ignored for fixed particles
        s.m_velocityBase[1] = 50.0f;
        s.m_acceleration[2] = 9.0f;
        s.m_emitterMoves = true;
        s.m_emitterMovementPeriod = 1.0f;
        SetCurve(s.m_emitterPosition[0], {{0.0f, 0.0f}, {1.0f, 1.0f}});
    });
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
    // The base is set after construction; the path is added to it, so y stays 100.
    const float base[3] = {0, 100, 0};
    emitter->SetPosition(base);
    for (long long t = 10; t <= 750; t += 10)
        emitter->Update(t);
    // Births at 0.11, 0.22, … 0.66 s before 0.75 s: six.
    ASSERT_GE(emitter->GetNumActive(), 5);
    const float* at = emitter->GetEmitterPosition();
    // Period 1 at 0.75 s reads the curve at 0.75: 2 × 10 × (0.75 − 0.5) = 5 on x.
    ExpectVec3(at, 20.0f * (0.75f - 0.5f), 100, 0);
    for (const SplineParticle* p = emitter->GetFirstActive(); p; p = p->next)
        ExpectVec3(p->position, at[0], at[1], at[2]);
}

TEST_F(SplineEmitterTest, BirthPlacesAndVelocitiesFollowTheMode)
{
    struct Case {
        const char* name;
        int mode;
    };
    for (const Case& c : {Case{"point", eSplineEmitterMode_Point}, Case{"sphere", eSplineEmitterMode_Sphere},
                          Case{"box", eSplineEmitterMode_Box}, Case{"unknown mode", 7}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef([&](ParticleSplineEmitterSettings& s) {
            // With automatic emission off, Emit is the only source of births, so the counts below
            // are exact.
            s.m_emitterAutomatic = false;
            s.m_emitterMode = c.mode;
            s.m_emitterRadius = 4.0f;
            s.m_velocityRandom = true;
            s.m_velocityBase[0] = 10.0f;
            s.m_velocityRange[0] = 1.0f;
            s.m_velocityRange[1] = 2.0f;
            s.m_velocityRange[2] = 3.0f;
        });
        std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def, 0.0f, 5, 6, 7);
        const float drift[3] = {0, 0, 5};
        // The emitter's own velocity is added to each newborn's: z lies in 5 + [0, 3).
        emitter->SetVelocity(drift);
        // A negative count emits nothing.
        emitter->Emit(-1);
        EXPECT_EQ(emitter->GetNumActive(), 0);
        // Requests beyond the free slots are clamped to the pool of 20.
        emitter->Emit(50);
        ASSERT_EQ(emitter->GetNumActive(), 20) << "at most the pool";
        // Emit only creates particles; their quads appear after the next update.
        EXPECT_EQ(emitter->GetNumBuilt(), 0) << "quads are written by updates, and only those are drawn";
        bool anyOff = false;
        for (const SplineParticle* p = emitter->GetFirstActive(); p; p = p->next) {
            float offset[3];
            for (int i = 0; i < 3; ++i)
                offset[i] = p->position[i] - (i == 0 ? 5.0f : i == 1 ? 6.0f : 7.0f);
            const float distance = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
            anyOff = anyOff || distance > 0.1f;
            // Sphere births lie on the surface at the radius, box births anywhere within ±4 on
            // each axis. Point births, and those of the unknown mode 7, sit on the emitter.
            if (c.mode == eSplineEmitterMode_Sphere) {
                EXPECT_NEAR(distance, 4.0f, 1e-3f);
            } else if (c.mode == eSplineEmitterMode_Box) {
                for (float o : offset)
                    EXPECT_LE(std::fabs(o), 4.0f);
            } else {
                EXPECT_EQ(distance, 0.0f);
            }
            // Each axis is base + rand in [0, range): x in [10, 11), y in [0, 2).
            EXPECT_GE(p->velocity[0], 10.0f);
            EXPECT_LT(p->velocity[0], 11.0f);
            EXPECT_GE(p->velocity[1], 0.0f);
            EXPECT_LT(p->velocity[1], 2.0f);
            EXPECT_GE(p->velocity[2], 5.0f);
            EXPECT_LT(p->velocity[2], 8.0f);
            // Until the first update a newborn shows the curves' start, unscaled.
            EXPECT_FLOAT_EQ(p->size[0], 0.5f);
            EXPECT_FLOAT_EQ(p->color[3], 0.5f);
        }
        // Only the sphere and box modes move a birth off the emitter.
        EXPECT_EQ(anyOff, c.mode == eSplineEmitterMode_Sphere || c.mode == eSplineEmitterMode_Box);
    }
}

TEST_F(SplineEmitterTest, AlignedQuadsStretchAlongTheVelocity)
{
    struct Case {
        const char* name;
        float velocity[3];
        float right[3], up[3]; // expected axes with the identity camera
    };
    const Case cases[] = {
        {"along x", {3, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"along y", {0, 2, 0}, {0, 1, 0}, {-1, 0, 0}},
        {"at rest: a point", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef([&](ParticleSplineEmitterSettings& s) {
            s.m_alignToVelocity = true;
            s.m_emitterAutomatic = false;
            // Curve values are scaled by 5: 0.4 → half-length 2 along the velocity, 0.2 →
            // half-width 1.
            SetCurve(s.m_size[0], {{0.0f, 0.4f}}); // half-extents 2 x 1
            SetCurve(s.m_size[1], {{0.0f, 0.2f}});
            for (int i = 0; i < 3; ++i)
                s.m_velocityBase[i] = c.velocity[i];
        });
        std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
        emitter->Emit(1);
        // The update builds the quads; at rest the zero axes collapse all four corners onto the
        // particle.
        emitter->Update(1); // 1 ms: a short move
        ASSERT_EQ(emitter->GetNumActive(), 1);
        const float* p = emitter->GetFirstActive()->position;
        const vertex_t* v = emitter->GetVertices();
        for (int i = 0; i < 3; ++i) {
            // Same corner order as billboards: −R+U, −R−U, +R+U, +R−U, where R points along the
            // velocity. For y motion, up is −x.
            EXPECT_NEAR(v[0].position[i], p[i] - 2 * c.right[i] + c.up[i], EPSILON);
            EXPECT_NEAR(v[1].position[i], p[i] - 2 * c.right[i] - c.up[i], EPSILON);
            EXPECT_NEAR(v[2].position[i], p[i] + 2 * c.right[i] + c.up[i], EPSILON);
            EXPECT_NEAR(v[3].position[i], p[i] + 2 * c.right[i] - c.up[i], EPSILON);
        }
    }
}

TEST_F(SplineEmitterTest, FileValuesThatWouldDivideByZeroOrBeMissingStayFinite)
{
    struct Case {
        const char* name;
        std::function<void(ParticleSplineEmitterSettings&)> edit;
        // Counts after 1 s of 10 ms updates. 9 is the usual balance of births 0.11 s apart.
        int activeAfter; // particles alive after one second
    };
    const Case cases[] = {
        {"life 0 dies at its first update", [](ParticleSplineEmitterSettings& s) { s.m_lifeTime = 0.0f; }, 0},
        {"life 0, periodic", [](ParticleSplineEmitterSettings& s) {
             s.m_lifeTime = 0.0f;
             // Periodic with a zero life must neither divide by zero nor kill its particles.
             s.m_lifePeriodic = true;
         }, 9},
        {"negative random life", [](ParticleSplineEmitterSettings& s) {
             s.m_lifeTime = -2.0f;
             s.m_lifeRandom = true;
             s.m_lifeRange = 1.0f;
         }, 0},
        {"empty curves", [](ParticleSplineEmitterSettings& s) {
             for (CSpline*& curve : s.m_color) {
                 delete curve;
                 // Curves with no nodes, which read as 0 below.
                 curve = new CQuadraticSpline;
             }
             delete s.m_size[0];
             s.m_size[0] = new CLinearSpline;
             delete s.m_emitterPosition[1];
             s.m_emitterPosition[1] = new CLinearSpline;
             s.m_emitterMoves = true;
         }, 9},
        {"missing curves", [](ParticleSplineEmitterSettings& s) {
             delete s.m_size[1];
             // Null curve pointers must be tolerated; the test shows they leave the particles
             // alive and finite.
             s.m_size[1] = nullptr;
             delete s.m_color[3];
             s.m_color[3] = nullptr;
         }, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef(c.edit);
        std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
        for (long long t = 10; t <= 1000; t += 10) {
            ASSERT_TRUE(emitter->Update(t));
            ASSERT_TRUE(AllFinite(*emitter)) << t;
        }
        EXPECT_EQ(emitter->GetNumActive(), c.activeAfter);
        // Empty curves must not reach the fatal-error path.
        EXPECT_TRUE(FatalRecorder::Texts().empty()) << "no assertion for an empty curve";
    }
    // An empty curve reads as 0: the particles are there but invisible and flat.
    std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef(cases[3].edit);
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
    emitter->Update(200);
    ASSERT_EQ(emitter->GetNumActive(), 1);
    EXPECT_EQ(emitter->GetFirstActive()->color[3], 0.0f);
    EXPECT_EQ(emitter->GetFirstActive()->size[0], 0.0f);
    // The missing m_size[1] has been replaced by a default curve, which still gives 2.5.
    EXPECT_FLOAT_EQ(emitter->GetFirstActive()->size[1], 2.5f);
    // The y path reads 0 → 10 × (2 × 0 − 1) = −10; x and z keep the default constant 0.5, which
    // gives 0.
    ExpectVec3(emitter->GetEmitterPosition(), 0, -10, 0, "an empty path curve is 0: the edge of the box");
}

TEST_F(SplineEmitterTest, CurvesAreReadFromTheDefinitionWhileRunning)
{
    std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef([](ParticleSplineEmitterSettings& s) {
        SetCurve(s.m_color[0], {{0.0f, 1.0f}});
    });
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
    emitter->Update(200);
    ASSERT_EQ(emitter->GetNumActive(), 1);
    EXPECT_FLOAT_EQ(emitter->GetFirstActive()->color[0], 1.0f);

    // SetDefaults deletes and replaces every curve: the next update reads the new ones.
    def->SetDefaults();
    SetCurve(def->m_settings.m_color[0], {{0.0f, 0.25f}});
    emitter->Update(210);
    EXPECT_FLOAT_EQ(emitter->GetFirstActive()->color[0], 0.25f);
}

TEST_F(SplineEmitterTest, ADeletedDefinitionIsNeverReadAgain)
{
    std::unique_ptr<CParticleSplineEmitterDef> def = MakeDef();
    std::unique_ptr<CParticleSplineEmitter> emitter = MakeEmitter(*def);
    EXPECT_TRUE(emitter->Update(500));
    ASSERT_GT(emitter->GetNumActive(), 0);
    EXPECT_EQ(emitter->GetDefinition(), def.get());
    {
        CGLRecorder gl;
        emitter->Render();
        // The recorder counts GL calls: a live definition gives one vertex-array bind per draw.
        EXPECT_EQ(gl.Count("glVertexPointer("), 1) << "bound while the definition lives";
    }

    // Destroying the definition detaches its readers, and GetDefinition then reads null.
    def.reset();
    EXPECT_EQ(emitter->GetDefinition(), nullptr);
    {
        CGLRecorder gl;
        emitter->Render();
        EXPECT_TRUE(gl.Calls().empty()) << "a detached emitter draws nothing";
    }
    emitter->Emit(5);
    // The detached emitter reports it is done, whatever was asked of it.
    EXPECT_FALSE(emitter->Update(600)) << "and finishes";

    // The other way round: an emitter deleted first leaves the definition.
    std::unique_ptr<CParticleSplineEmitterDef> kept = MakeDef();
    // Built and destroyed at once; destruction must unregister the reader.
    MakeEmitter(*kept).reset();
    EXPECT_EQ(kept->GetNumReaders(), 0);
}

TEST_F(SplineEmitterTest, EffectPathsThatDeleteDefinitionsLeaveNoReader)
{
    // Hosts reset the manager before deleting definitions; these paths do not,
    // and the running spline emitters must still never read a deleted one.
    enum EPath { REMOVE, CLEAR, DESTROY };
    for (EPath path : {REMOVE, CLEAR, DESTROY}) {
        SCOPED_TRACE(path == REMOVE ? "RemoveSystem" : path == CLEAR ? "Clear" : "effect destroyed");
        CParticleManager& manager = ParticleManager();
        std::unique_ptr<CParticleEffect> effect(new CParticleEffect);
        // Two spline emitters in one effect, so removing one leaves the other running.
        for (int i = 0; i < 2; ++i) {
            ParticleEffectSystem* entry = effect->AddSystem();
            entry->type = ParticleSystem_FindType("spline_emitter");
            entry->definition.reset(entry->type->CreateDefinition());
        }
        const float origin[3] = {0, 0, 0};
        const EffectInstanceId id = manager.StartInstance(effect.get(), origin);
        ASSERT_EQ(manager.GetNumLive(), 2);
        // Two updates 0.5 s apart so that particles exist when definitions vanish.
        manager.Update(100000);
        manager.Update(100500);

        if (path == REMOVE)
            effect->RemoveSystem(0);
        else if (path == CLEAR)
            effect->Clear();
        else
            effect.reset();
        manager.Update(100600);
        // RemoveSystem takes one system and leaves the instance alive; Clear or destroying the
        // effect ends both systems and the instance.
        EXPECT_EQ(manager.GetNumLive(), path == REMOVE ? 1 : 0);
        EXPECT_EQ(manager.IsInstanceAlive(id), path == REMOVE);
        // The recorder stands in for GL, so the draw after deletion runs without a context.
        CGLRecorder gl;
        manager.Render();
        manager.Reset();
    }
}

TEST_F(SplineEmitterTest, EveryTypeOfTheTableCreatesItsLiveSystem)
{
    for (const char* name : {"beam", "flare", "spline_emitter"}) {
        SCOPED_TRACE(name);
        const ParticleSystemType* type = ParticleSystem_FindType(name);
        ASSERT_NE(type, nullptr);
        ASSERT_NE(type->CreateInstance, nullptr);
        std::unique_ptr<CParticleSystemDef> def(type->CreateDefinition());
        def->SetDefaults();
        const float position[3] = {1, 2, 3};
        // Start time 1.5 s; creation also writes the position into the definition's
        // m_spawnPosition.
        std::unique_ptr<CParticleSystem> system(type->CreateInstance(def.get(), position, 1.5f));
        ASSERT_NE(system, nullptr);
        ExpectVec3(def->m_spawnPosition, 1, 2, 3, "written into the definition");
        ExpectVec3(system->GetPosition(), 1, 2, 3);
        EXPECT_EQ(system->GetShader(), &m_shader);
        const std::string kind = name;
        if (kind == "beam") {
            ASSERT_NE(dynamic_cast<CParticleBeam*>(system.get()), nullptr);
            // The beam keeps its clock in milliseconds: 1.5 s → 1500.
            EXPECT_EQ(static_cast<CParticleBeam*>(system.get())->GetStepClock(), 1500) << "started at 1.5 s";
        } else if (kind == "flare") {
            EXPECT_NE(dynamic_cast<CParticleFlare*>(system.get()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<CParticleSplineEmitter*>(system.get()), nullptr);
        }

        std::unique_ptr<CParticleSystemDef> other(ParticleSystem_CreateDefinition("emitter"));
        // Cleared so that the count below covers only this mismatched creation, which must fail
        // with exactly one fatal message.
        FatalRecorder::Reset();
        EXPECT_EQ(type->CreateInstance(other.get(), position, 0.0f), nullptr) << "a definition of another type";
        EXPECT_EQ(FatalRecorder::Texts().size(), 1u);
        FatalRecorder::Reset();
    }
}
