// CParticleBeam: the live form of a "beam" definition (particlebeamdef.h).
// Its particles are the joints of one continuous ribbon, newest first; each
// pair of neighbouring joints is bridged by a quad that turns about the
// strip's axis to face the camera, and each segment starts where the previous
// one ended, so the strip has no gaps. Joints are born at the emitter and
// move, fade and widen like emitter particles, so a moving emitter draws a
// trail.
//
// Time: one update moves every joint by (elapsed ms / emitter_delay) reference
// steps in one go; there is no catch-up loop, and nothing moves until a whole
// reference step has passed. Both clocks start at the creation time, so the
// first step scales by the time since creation, never by the host's uptime.
//
// Settings are copied at creation and made safe there like the emitter's
// (ParticleEmitterSettings_MakeSafe, with the limits below): emitter_delay of
// at least PARTICLEBEAM_MIN_DELAY ms keeps the step factor from dividing by
// zero, and a negative emitter_emitcount means "until the pool is empty", for
// automatic emission as for Emit. A pool of n joints has max(n - 1, 0)
// segments; with fewer than two joints alive nothing is drawn. The beam never
// reads its definition after creation.
//
// The eye (for turning the ribbon) comes from the view record (camera.h) at
// the last update, never from GL. Quads in client memory are written by
// Update; direct quads (in a buffer object, particlequads.h) by the build
// before drawing, from the joints as they are then. Randomness comes from
// the C library's rand(). Main thread only; GL is called by Render and the
// build before drawing, and by creation and FreeResources for a buffer
// object.
#pragma once

#include "particle/particlepool.h"
#include "particle/particlequads.h"
#include "particle/particlesystem.h"
#include "particle/systems/particlebeamdef.h"


#define PARTICLEBEAM_MAX_PARTICLES 100000 // joint pool limit; larger counts are clamped with a warning
#define PARTICLEBEAM_MIN_DELAY 1          // ms; shorter reference steps are lengthened to it with a warning

struct BeamJoint {
    float position[3];     // world units (virtual-screen units in 2D)
    float color[3];        // red, green, blue; 1 is full, may leave 0..1
    float velocity[3];     // distance per reference step
    float acceleration[3]; // added to the velocity per reference step; copied at birth
    float halfWidth;       // half-width of the ribbon at this joint
    float life;            // > 0 while active; also the vertex alpha with life_alpha
    BeamJoint* next;       // active list: the older neighbour; free list: the next free joint
    BeamJoint* prev;       // active list: the newer neighbour; null at the head
};

class CParticleBeam : public TParticleEmitterSystem<CParticleBeam, CParticleBeamDef> {
public:
    // Copies definition's settings (made safe as above) and looks the shader
    // up; no joint is born. startMs starts the step and emission clocks.
    CParticleBeam(const CParticleBeamDef& definition, const float position[3], long long startMs);
    // The same with the start in seconds (rounded to the millisecond), as the
    // shared factory (TParticleEmitterSystem) builds it. The two differ only
    // in the unit, so an argument of any other type than
    // long long or float is refused as ambiguous rather than read in the
    // wrong one.
    CParticleBeam(const CParticleBeamDef& definition, const float position[3], float startTime);
    ~CParticleBeam() override;

    bool Update(long long timeMs) override;
    // Refused when automatic; emitter_emitfixed emits emitter_emitcount
    // instead; a negative count means until the pool is empty.
    void Emit(int count) override;
    void SetTime(long long timeMs) override;
    // With no joint, one is born; the newest joint moves to position.
    void SetBeamStart(const float position[3]) override;
    // With no joint, one is born at position; with one, a newer one is born
    // on it and the older moves to position; with more, the second newest moves.
    void SetBeamEnd(const float position[3]) override;
    void SetPosition(const float position[3]) override;
    void Render() override;
    bool IsEndless() const override { return m_settings.m_lifeStep == 0.0f; }
    const float* GetPosition() const override { return m_position; }
    void FreeResources() override;
    int GetNumLiveParticles() const override { return m_joints.GetNumActive(); }
    int GetNumBuiltVertices() const override { return 4 * (m_numIndices / 6); }

    // --- Inspection (tests, the editor's status) --------------------------
    const ParticleEmitterSettings& GetSettings() const { return m_settings; }
    int GetNumJoints() const { return m_joints.GetSize(); }
    int GetNumActive() const { return m_joints.GetNumActive(); }
    // Newest first; null when no joint is active.
    const BeamJoint* GetNewest() const { return m_joints.GetActive(); }
    // 4 per segment; the first GetNumIndices() / 6 segments are in use. Null
    // when the quads are direct (only in the buffer object).
    const vertex_t* GetVertices() const { return m_quads.GetVertices(); }
    int GetNumSegments() const { return m_quads.GetQuadCount(); }
    int GetNumIndices() const { return m_numIndices; }
    VertexBuffer* GetVertexBuffer() const { return m_quads.GetBuffer(); }
    long long GetStepClock() const { return m_stepClock; }
    long long GetEmitClock() const { return m_emitClock; }
    int BeginBuild(bool drawing) override;
    void BuildRange(int begin, int end) override;
    void EndBuild() override;

private:
    // Takes a joint from the free list and gives it birth at the front of the
    // active list; null when the pool is exhausted.
    BeamJoint* Birth();
    // Births until count are born (negative: until the pool is empty).
    void BirthMany(int count);
    // Takes the eye and runs or leaves pending the build of the strip.
    void RebuildGeometry();
    // Segments the active joints make, at most one per quad.
    int CountSegments() const;

    ParticleEmitterSettings m_settings; // the definition's values, made safe
    float m_position[3];                // emitter position
    TParticlePool<BeamJoint> m_joints;  // numparticles joints; the active ones newest first
    CParticleQuads m_quads;             // 4 vertices and 6 indices per segment
    int m_numIndices = 0;               // indices drawn: 6 per segment of the last rebuild
    bool m_buildPending = false;        // updated since the last build
    vertex_t* m_mapped = nullptr;       // the quads' vertices between BeginBuild and EndBuild
    float m_eye[3] = {0.0f, 0.0f, 0.0f}; // the view's eye at the last update
    long long m_stepClock;              // ms of the last step
    long long m_emitClock;              // ms of the last automatic emission
};
