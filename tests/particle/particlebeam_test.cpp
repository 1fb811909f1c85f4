// The beam's joints, clocks and ribbon geometry, without a GL context: times
// are synthetic, rand() is seeded, and the view record is set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "particle/particletestsupport.h"
#include "particle/systems/particlebeam.h"
#include "particle/systems/particlebeamdef.h"
#include "gl/glrecorder.h"

namespace {

const float EPSILON = 1e-4f;

// Compares three components within EPSILON; what labels the failure.
void ExpectVec3(const float* actual, float x, float y, float z, const std::string& what = std::string())
{
    EXPECT_NEAR(actual[0], x, EPSILON) << what;
    EXPECT_NEAR(actual[1], y, EPSILON) << what;
    EXPECT_NEAR(actual[2], z, EPSILON) << what;
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Length(const float v[3])
{
    return std::sqrt(Dot(v, v));
}

// A camera at eye looking down -z (no rotation).
void SetEye(float x, float y, float z)
{
    // Column-major: an identity rotation with −eye in elements 12..14, so every world point is
    // shifted by −eye.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1};
    View_SetView(view);
}

std::vector<float> JointXs(const CParticleBeam& beam)
{
    std::vector<float> xs;
    // Follows next links from the newest joint to the oldest.
    for (const BeamJoint* joint = beam.GetNewest(); joint; joint = joint->next)
        xs.push_back(joint->position[0]);
    return xs;
}

class BeamTest : public ParticleRuntimeTest {
protected:
    // A beam definition with the defaults, changed by edit.
    static std::unique_ptr<CParticleBeamDef> MakeDef(
        const std::function<void(ParticleEmitterSettings&)>& edit = nullptr)
    {
        // SetDefaults runs before edit, so a test changes only the settings it names.
        std::unique_ptr<CParticleBeamDef> def(new CParticleBeamDef);
        def->SetDefaults();
        if (edit)
            edit(def->m_settings);
        return def;
    }
    // Not automatic, not dragged, endless joints of half-width 2: placed by hand.
    static void Still(ParticleEmitterSettings& s)
    {
        s.m_emitterAutomatic = false;
        s.m_emitterPosFixed = false;
        s.m_lifeStep = 0.0f;
        s.m_sizeBase[0] = 2.0f;
    }
    // startMs is the creation time, which starts both of the beam's clocks.
    static std::unique_ptr<CParticleBeam> MakeBeam(const CParticleBeamDef& def, long long startMs = 0, float x = 0.0f,
                                                   float y = 0.0f, float z = 0.0f)
    {
        const float position[3] = {x, y, z};
        return std::unique_ptr<CParticleBeam>(new CParticleBeam(def, position, startMs));
    }
};

} // namespace

TEST_F(BeamTest, OneJointDrawsNothingAndTwoMakeAQuadFacingTheCamera)
{
    struct Case {
        const char* name;
        float eye[3];
        float start[3], end[3];
    };
    const Case cases[] = {
        {"across the view", {0, 0, 50}, {-10, 0, 0}, {10, 0, 0}},
        {"backwards", {0, 0, 50}, {10, 0, 0}, {-10, 0, 0}},
        {"slanted, camera off axis", {4, 6, 30}, {-10, 3, 0}, {10, -2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEye(c.eye[0], c.eye[1], c.eye[2]);
        std::unique_ptr<CParticleBeamDef> def = MakeDef(Still);
        std::unique_ptr<CParticleBeam> beam = MakeBeam(*def);
        EXPECT_EQ(beam->GetNumActive(), 0) << "no joint is born at creation";
        // Segments are allocated as joints minus one, as the small-pool cases show (2 → 1, 4 → 3).
        EXPECT_EQ(beam->GetNumSegments(), 99);

        beam->SetBeamStart(c.start);
        // At 5 ms no full step has passed, yet Update still reports the beam alive. SetBeamStart
        // alone has made one joint.
        EXPECT_TRUE(beam->Update(5));
        EXPECT_EQ(beam->GetNumActive(), 1);
        EXPECT_EQ(beam->GetNumIndices(), 0);
        {
            CGLRecorder gl;
            beam->Render();
            EXPECT_TRUE(gl.Calls().empty()) << "one joint draws nothing";
        }

        beam->SetBeamEnd(c.end);
        EXPECT_TRUE(beam->Update(6));
        ASSERT_EQ(beam->GetNumActive(), 2);
        EXPECT_EQ(beam->GetNumIndices(), 6);
        ExpectVec3(beam->GetNewest()->position, c.start[0], c.start[1], c.start[2], "the newest joint is the start");

        const vertex_t* v = beam->GetVertices();
        float side[3], along[3], toEye[3], otherSide[3];
        for (int i = 0; i < 3; ++i) {
            // Vertices 0 and 1 straddle the newer joint and 2 and 3 the older one. Half their
            // difference is the side vector, and their midpoint must be the joint itself.
            side[i] = (v[0].position[i] - v[1].position[i]) * 0.5f;
            otherSide[i] = (v[2].position[i] - v[3].position[i]) * 0.5f;
            along[i] = c.end[i] - c.start[i];
            toEye[i] = c.eye[i] - c.end[i];
            EXPECT_NEAR((v[0].position[i] + v[1].position[i]) * 0.5f, c.start[i], EPSILON);
            EXPECT_NEAR((v[2].position[i] + v[3].position[i]) * 0.5f, c.end[i], EPSILON);
            EXPECT_NEAR(otherSide[i], side[i], EPSILON) << "one side direction for the segment";
        }
        EXPECT_NEAR(Length(side), 2.0f, EPSILON) << "the half-width";
        EXPECT_NEAR(Dot(side, along), 0.0f, 1e-3f) << "across the strip";
        // Perpendicular to both the segment and the line to the eye: the ribbon is turned toward
        // the camera.
        EXPECT_NEAR(Dot(side, toEye), 0.0f, 1e-3f) << "turned to face the camera";
        for (int corner = 0; corner < 4; ++corner) {
            ExpectVec3(v[corner].color, 1, 1, 1);
            EXPECT_EQ(v[corner].color[3], 1.0f) << "alpha = life";
            ExpectVec3(v[corner].normal, 0, 0, -1);
        }
        EXPECT_EQ(v[0].texCoord[0], 0.0f) << "s = 0 at the newer joint";
        EXPECT_EQ(v[3].texCoord[0], 1.0f) << "s = 1 at the older joint";

        CGLRecorder gl;
        beam->Render();
        // One glVertexPointer call: the whole strip is bound once.
        EXPECT_EQ(gl.Count("glVertexPointer("), 1) << "two joints are bound and drawn";
    }
}

TEST_F(BeamTest, TheStripIsContinuousAndItsIndexCountFollowsTheJoints)
{
    SetEye(0, 0, 40);
    std::unique_ptr<CParticleBeamDef> def = MakeDef([](ParticleEmitterSettings& s) {
        Still(s);
        s.m_numParticles = 6;
        s.m_lifeStep = 0.1f;
        s.m_colorChange = true;
        s.m_colorStep[1] = -0.1f;
        s.m_sizeChange = true;
        s.m_sizeStep[0] = 0.5f;
    });
    std::unique_ptr<CParticleBeam> beam = MakeBeam(*def);
    // A zigzag: each segment turns, so the sides differ between segments.
    const float points[4][3] = {{0, 0, 0}, {10, 5, 0}, {20, 0, 3}, {30, 6, -2}};
    long long t = 0;
    for (const float* point : points) {
        // Each point adds a joint by hand, moves it to the point with SetBeamStart, and then lets
        // 10 ms, one reference step, pass.
        beam->Emit(1);
        beam->SetBeamStart(point);
        t += 10;
        beam->Update(t);
    }
    ASSERT_EQ(beam->GetNumActive(), 4);
    for (int repeat = 0; repeat < 3; ++repeat) {
        // t + 0, t + 1 and t + 2 are all less than a step after t, so only the geometry is
        // rebuilt.
        beam->Update(t + repeat); // rebuilds without a step
        EXPECT_EQ(beam->GetNumIndices(), 18) << "reset on every rebuild, never grown";
    }
    const vertex_t* v = beam->GetVertices();
    // Segment s uses vertices 4s..4s+3, newer end first. Its first two corners must equal the
    // previous segment's last two, which are vertices 4s−2 and 4s−1.
    for (int segment = 1; segment < 3; ++segment)
        for (int corner = 0; corner < 2; ++corner)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(v[segment * 4 + corner].position[i], v[segment * 4 - 2 + corner].position[i])
                    << "segment " << segment << " starts where the previous one ended";

    // Each joint's end of the strip carries its colour, width and life.
    const BeamJoint* joint = beam->GetNewest();
    for (int segment = 0; segment < 3; ++segment, joint = joint->next) {
        const vertex_t* newer = v + segment * 4;
        float half[3];
        for (int i = 0; i < 3; ++i)
            half[i] = (newer[0].position[i] - newer[1].position[i]) * 0.5f;
        EXPECT_NEAR(Length(half), joint->halfWidth, EPSILON);
        EXPECT_NEAR(newer[0].color[1], joint->color[1], EPSILON);
        EXPECT_NEAR(newer[0].color[3], joint->life, EPSILON);
    }
    // The size step adds 0.5 to the half-width per step, so joints that have been through more
    // steps are wider.
    EXPECT_GT(beam->GetNewest()->next->next->next->halfWidth, beam->GetNewest()->halfWidth) << "older is wider";

    // Joints die as their life runs out; the strip shrinks with them.
    beam->Update(t + 75); // 7.5 reference steps: the two oldest are gone
    EXPECT_EQ(beam->GetNumActive(), 2);
    EXPECT_EQ(beam->GetNumIndices(), 6);
}

TEST_F(BeamTest, PosFixedDragsTheNewestJointAndTheOthersTrail)
{
    std::unique_ptr<CParticleBeamDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_emitterEmitCount = 1;
        s.m_emitterEmitDelay = 20;
        s.m_lifeStep = 0.0f;
    });
    ASSERT_TRUE(def->m_settings.m_emitterPosFixed) << "a default";
    std::unique_ptr<CParticleBeam> beam = MakeBeam(*def);
    // Twenty updates 10 ms apart, with the emitter moved to x = t before each.
    for (long long t = 10; t <= 200; t += 10) {
        const float at[3] = {static_cast<float>(t), 0, 0};
        beam->SetPosition(at);
        beam->Update(t);
    }
    // Births every 30 ms (strictly more than 20 apart at 10 ms updates):
    // 30, 60, ..., 180. The newest is dragged up to the emitter at 200; each
    // older one stayed where the emitter was one update before its successor
    // was born. The first was never dragged: it was alone while newest.
    const std::vector<float> expected = {200, 170, 140, 110, 80, 30};
    EXPECT_EQ(JointXs(*beam), expected);
    ExpectVec3(beam->GetPosition(), 200, 0, 0);

    // A lone joint is not dragged.
    std::unique_ptr<CParticleBeam> lone = MakeBeam(*def);
    const float first[3] = {5, 0, 0};
    lone->SetPosition(first);
    // The first update at 30 ms is more than 20 ms after creation and gives the one birth. At 40
    // ms only 10 ms have passed, so no second joint is born, and the lone joint stays at 5.
    lone->Update(30);
    const float moved[3] = {9, 0, 0};
    lone->SetPosition(moved);
    lone->Update(40);
    EXPECT_EQ(JointXs(*lone), std::vector<float>{5});
}

TEST_F(BeamTest, OneStepScalesByTheElapsedTime)
{
    struct Case {
        const char* name;
        long long startMs;
        long long updateMs;
        float x, y; // the joint after the update
    };
    const Case cases[] = {
        {"one reference step", 0, 10, 1, 1},
        {"a partial step waits", 0, 9, 0, 0},
        {"1.6 steps", 0, 16, 1.6f, 1.6f * 1.6f},
        // A pause of 100 steps moves once by f = 100: velocity 100 then
        // position 100 x 100, not the 5050 of a step-by-step catch-up.
        {"long pause, one step", 0, 1000, 100, 10000},
        // The clocks start at creation: the first step is not the host's uptime.
        {"created late", 500000, 500010, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleBeamDef> def = MakeDef([](ParticleEmitterSettings& s) {
            Still(s);
            s.m_velocityBase[0] = 1.0f;
            s.m_acceleration[1] = 1.0f;
        });
        std::unique_ptr<CParticleBeam> beam = MakeBeam(*def, c.startMs);
        // Both clocks start at the creation time.
        EXPECT_EQ(beam->GetStepClock(), c.startMs);
        EXPECT_EQ(beam->GetEmitClock(), c.startMs);
        beam->Emit(1);
        beam->Update(c.updateMs);
        ASSERT_EQ(beam->GetNumActive(), 1);
        ExpectVec3(beam->GetNewest()->position, c.x, c.y, 0);
    }
}

TEST_F(BeamTest, EmissionRules)
{
    struct Case {
        const char* name;
        std::function<void(ParticleEmitterSettings&)> edit;
        int emit;       // Emit's argument
        int afterEmit;  // joints after Emit
        int afterAuto;  // joints after an update 25 ms later
    };
    // The second row leaves the emit count at its default and expects a full pool, matching its
    // name's −1. The last row asks for 40 and gets 2.
    const Case cases[] = {
        {"automatic refuses Emit, emits its count", [](ParticleEmitterSettings& s) { s.m_emitterEmitCount = 3; },
         5, 0, 3},
        {"automatic with -1 fills the pool", [](ParticleEmitterSettings& s) { s.m_numParticles = 7; }, 5, 0, 7},
        {"stopped: no automatic emission", [](ParticleEmitterSettings& s) { s.m_emitterOnce = true; }, 5, 0, 0},
        {"Emit", [](ParticleEmitterSettings& s) { s.m_emitterAutomatic = false; }, 5, 5, 5},
        {"Emit -1 fills the pool", [](ParticleEmitterSettings& s) {
             s.m_emitterAutomatic = false;
             s.m_numParticles = 9;
         }, -1, 9, 9},
        {"Emit is fixed to the count", [](ParticleEmitterSettings& s) {
             s.m_emitterAutomatic = false;
             s.m_emitterEmitFixed = true;
             s.m_emitterEmitCount = 2;
         }, 40, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleBeamDef> def = MakeDef(c.edit);
        std::unique_ptr<CParticleBeam> beam = MakeBeam(*def, 1000);
        beam->Emit(c.emit);
        EXPECT_EQ(beam->GetNumActive(), c.afterEmit);
        // Exactly 20 ms after creation nothing new appears. By 1025 the automatic emission has
        // run.
        beam->Update(1020);
        EXPECT_EQ(beam->GetNumActive(), c.afterEmit) << "not more than 20 ms after creation";
        beam->Update(1025);
        EXPECT_EQ(beam->GetNumActive(), c.afterAuto);
    }
}

TEST_F(BeamTest, OnceFinishesWhenItHasNoJoints)
{
    std::unique_ptr<CParticleBeamDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_emitterOnce = true;
        s.m_lifeStep = 0.5f;
    });
    std::unique_ptr<CParticleBeam> empty = MakeBeam(*def);
    // A once-only beam is stopped from creation. At 5 ms it still lives because no full step has
    // passed. At 10 ms it is stopped with no joints and reports finished.
    EXPECT_TRUE(empty->IsStopped());
    EXPECT_TRUE(empty->Update(5)) << "no full step yet";
    EXPECT_FALSE(empty->Update(10));

    std::unique_ptr<CParticleBeam> beam = MakeBeam(*def);
    const float at[3] = {1, 2, 3};
    beam->SetBeamEnd(at); // the beam's own placement works when stopped
    EXPECT_TRUE(beam->Update(10));
    // With a life step of 0.5, the joint has 0.5 left after the 10 ms update and none after the 20
    // ms one.
    EXPECT_FALSE(beam->Update(20)) << "life 1 - 2 x 0.5";
    EXPECT_FALSE(beam->IsEndless());
    def->m_settings.m_lifeStep = 0.0f;
    // A life step of 0 makes the beam endless. The definition is changed after the first beam was
    // built, so a new beam is made to see it.
    EXPECT_TRUE(MakeBeam(*def)->IsEndless());
}

TEST_F(BeamTest, SmallPoolsAndZeroStepsAreSafe)
{
    struct Case {
        int numParticles;
        int delay;
        int joints;   // pool after the limits
        int segments; // quads allocated
        const char* warning;
    };
    const Case cases[] = {
        {0, 10, 0, 0, nullptr},
        {1, 10, 1, 0, nullptr},
        {2, 10, 2, 1, nullptr},
        {-5, 10, 0, 0, "^14Warning: Beam joint count -5 is out of range, using 0.\n"},
        {4, 0, 4, 3, "^14Warning: Beam step of 0 ms is too short, using 1 ms.\n"},
        {4, -10, 4, 3, "^14Warning: Beam step of -10 ms is too short, using 1 ms.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("numparticles " + std::to_string(c.numParticles) + ", delay " + std::to_string(c.delay));
        std::unique_ptr<CParticleBeamDef> def = MakeDef([&](ParticleEmitterSettings& s) {
            Still(s);
            s.m_numParticles = c.numParticles;
            s.m_emitterDelay = c.delay;
            s.m_velocityBase[0] = 1.0f;
        });
        CConsoleCapture capture;
        std::unique_ptr<CParticleBeam> beam = MakeBeam(*def);
        // A negative joint count is clamped to 0 and a step of 0 or less to 1 ms, each with a
        // warning. Segments are max(joints − 1, 0), and a vertex buffer exists only when there is
        // at least one segment. Valid sizes print nothing.
        EXPECT_EQ(beam->GetNumJoints(), c.joints);
        EXPECT_EQ(beam->GetNumSegments(), c.segments);
        EXPECT_EQ(beam->GetVertexBuffer() != nullptr, c.segments > 0);
        if (c.warning)
            EXPECT_TRUE(capture.Contains(c.warning)) << capture.All();
        else
            EXPECT_TRUE(capture.Messages().empty()) << capture.All();

        const float start[3] = {1, 0, 0}, end[3] = {5, 0, 0}, later[3] = {7, 0, 0};
        beam->SetBeamStart(start);
        beam->SetBeamEnd(end);
        // A second SetBeamEnd moves the existing end joint instead of adding one, hence the x
        // values 1 and 7. With a one-joint pool the end has no room.
        beam->SetBeamEnd(later);
        EXPECT_EQ(beam->GetNumActive(), c.joints < 2 ? c.joints : 2);
        if (c.joints == 1) {
            EXPECT_EQ(JointXs(*beam), std::vector<float>{1}) << "no room for an end: the start stays";
        } else if (c.joints >= 2) {
            EXPECT_EQ(JointXs(*beam), (std::vector<float>{1, 7}));
        }
        EXPECT_TRUE(beam->Update(1));
        EXPECT_TRUE(beam->Update(50));
        if (c.joints >= 2) { // 50 steps of 1 ms or 5 of 10 ms, velocity 1 per step
            // With a 10 ms step, the 1 ms update waits, and the 50 ms update is one step of f = 5,
            // so x = 1 + 5 = 6. With the clamped 1 ms step the two updates move the joint by 1 and
            // then 49, so x = 1 + 50 = 51.
            EXPECT_NEAR(beam->GetNewest()->position[0], 1.0f + 50.0f / (c.delay < 1 ? 1 : c.delay), EPSILON);
        }
        EXPECT_EQ(beam->GetNumIndices(), c.joints >= 2 ? 6 : 0);
        CGLRecorder gl;
        beam->Render();
        EXPECT_EQ(gl.Count("glVertexPointer("), c.joints >= 2 ? 1 : 0);
    }
}

TEST_F(BeamTest, BirthFollowsTheEmitterSettings)
{
    std::unique_ptr<CParticleBeamDef> def = MakeDef([](ParticleEmitterSettings& s) {
        s.m_emitterAutomatic = false;
        s.m_numParticles = 30;
        s.m_emitterType = 1;
        s.m_emitterRadius = 3.0f;
        s.m_velocityRandom = true;
        s.m_velocityRange[0] = 4.0f;
        s.m_velocityRange[1] = 4.0f;
        s.m_velocityMax = 2.0f;
        s.m_colorRandom = true;
        s.m_colorProportional = true;
        s.m_colorBase[0] = s.m_colorBase[1] = s.m_colorBase[2] = 0.0f;
        s.m_colorRange[0] = 1.0f;
        s.m_lifeRandom = true;
        s.m_lifeBase = 2.0f;
        s.m_sizeBase[0] = 0.75f;
        s.m_acceleration[2] = -0.5f;
    });
    // The emitter is at (10, 20, 30), so the expected centre on axis i is 10·(i+1).
    std::unique_ptr<CParticleBeam> beam = MakeBeam(*def, 0, 10, 20, 30);
    beam->Emit(30);
    ASSERT_EQ(beam->GetNumActive(), 30);
    bool anyCut = false;
    for (const BeamJoint* joint = beam->GetNewest(); joint; joint = joint->next) {
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::fabs(joint->position[i] - 10.0f * (i + 1)), 3.0f);
        const float speed = Length(joint->velocity);
        EXPECT_LE(speed, 2.0f + EPSILON);
        anyCut = anyCut || std::fabs(speed - 2.0f) < EPSILON;
        // Proportional random colour keeps green and blue equal to red.
        EXPECT_EQ(joint->color[1], joint->color[0]);
        EXPECT_EQ(joint->color[2], joint->color[0]);
        // A random life on a base of 2 falls in [2, 3) here. The half-width copies size base 0,
        // and the acceleration copies the setting.
        EXPECT_GE(joint->life, 2.0f);
        EXPECT_LT(joint->life, 3.0f);
        EXPECT_EQ(joint->halfWidth, 0.75f);
        ExpectVec3(joint->acceleration, 0, 0, -0.5f);
    }
    EXPECT_TRUE(anyCut) << "velocities longer than velocity_max are cut to it";
}
