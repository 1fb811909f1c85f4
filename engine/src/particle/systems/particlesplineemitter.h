// CParticleSplineEmitter: the live form of a "spline_emitter" definition
// (particlesplineemitterdef.h). Particles simulate in real time (seconds, not
// fixed steps) and take their colour and size from the definition's curves
// over their age (0 at birth, 1 at death); the emitter itself may travel
// along a closed path given by three position curves. Particles are
// camera-facing quads, optionally stretched along their velocity.
//
// Unlike the other types, a spline emitter keeps reading its definition (the
// curves and the emission, life and movement flags) on every update, so edits
// to the definition show at once. It holds the definition by a counted
// reference (particlesystemdef.h), so the definition lives as long as the
// emitter does, whoever else lets it go; nobody has to stop the emitter
// first. Curves are looked up through the definition each time, never
// cached, so a curve the parser or SetDefaults replaced is never read stale;
// an empty curve reads as 0. What the emitter does keep (the curves' values
// at age 0 that new particles show, and the shader) it reads again when the
// definition's revision has moved; the pool keeps the size it was created
// with, since resizing it would drop the particles alive.
//
// Once nothing but live systems holds the definition (its effect removed or
// replaced it) nobody edits or shows it any more: the emitter reports itself
// finished at its next update. A definition deleted outright by its plain
// owner empties the emitter's reference: it never touches the definition
// again, draws nothing and finishes at its next update.
//
// Values from files are made safe where they would divide by zero:
// - a particle's life is at least PARTICLESPLINEEMITTER_MIN_LIFE seconds (life_time 0
//   or a random deviation below it), so its age is always defined;
// - a movement period that is not positive keeps the emitter at the start of
//   its path (curve time 0) instead of dividing by it;
// - numparticles below 0 becomes 0 and above PARTICLESPLINEEMITTER_MAX_PARTICLES
//   becomes that limit, both with a warning.
//
// Particles live in one pool allocated at creation (particlepool.h) and move
// between its active list (newest first) and its free list; quads are written
// for the active list in that order, for the particles and camera of the last
// update. Quads in client memory are written by Update; direct quads (in a
// buffer object, particlequads.h) by the build before drawing, which skips
// the particles emitted since that update. Randomness comes from the C
// library's rand(). Main thread only; GL is called by Render and the build
// before drawing, and by creation and FreeResources for a buffer object.
#pragma once

#include <string>

#include "particle/particlepool.h"
#include "particle/particlequads.h"
#include "particle/particlesystem.h"
#include "particle/systems/particlesplineemitterdef.h"

class CSpline;

#define PARTICLESPLINEEMITTER_MAX_PARTICLES 100000 // pool size limit; larger counts are clamped with a warning
#define PARTICLESPLINEEMITTER_MIN_LIFE 0.001f      // seconds; shorter particle lives are lengthened to it
#define PARTICLESPLINEEMITTER_MIN_UPDATE_MS 1.0    // updates closer together than this (ms) do nothing

struct SplineParticle {
    float lifeFraction;   // remaining / life, 0..1
    float life;           // seconds at birth, >= PARTICLESPLINEEMITTER_MIN_LIFE
    float remaining;      // seconds left, <= life
    float position[3];    // world units
    float velocity[3];    // units per second
    float size[2];        // half-width, half-height (curves times size_scale)
    float color[4];       // red, green, blue, alpha from the colour curves
    SplineParticle* prev; // active list: newer neighbour; null at the head
    SplineParticle* next; // active or free list: next entry
};

class CParticleSplineEmitter : public TParticleEmitterSystem<CParticleSplineEmitter, CParticleSplineEmitterDef> {
public:
    // Holds definition, looks the shader up, takes the curves' age-0 values
    // and allocates the pool. startTime is in seconds, on the clock of Update
    // (ms x 0.001).
    CParticleSplineEmitter(const CParticleSplineEmitterDef& definition, const float position[3], float startTime);
    ~CParticleSplineEmitter() override;

    bool Update(long long timeMs) override;
    void Emit(int count) override;
    void SetPosition(const float position[3]) override;
    void SetVelocity(const float velocity[3]) override;
    void Render() override;
    bool IsEndless() const override { return false; }
    const float* GetPosition() const override { return m_base; }
    void FreeResources() override;
    int GetNumLiveParticles() const override { return m_pool.GetNumActive(); }
    int GetNumBuiltVertices() const override { return 4 * m_numBuilt; }

    // --- Inspection (tests, the editor's status) --------------------------
    // Where the emitter is now (its base, or on its path).
    const float* GetEmitterPosition() const { return m_position; }
    int GetNumParticles() const { return m_pool.GetSize(); }
    int GetNumActive() const { return m_pool.GetNumActive(); }
    // Newest first; null when none is active.
    const SplineParticle* GetFirstActive() const { return m_pool.GetActive(); }
    // 4 per pool slot; the first 4 x GetNumBuilt() are those handed to the
    // buffer. Null when the quads are direct (only in the buffer object).
    const vertex_t* GetVertices() const { return m_quads.GetVertices(); }
    // Quads the last update built (or left to the build before drawing):
    // what Render draws, even when Emit has added particles since.
    int GetNumBuilt() const { return m_numBuilt; }
    int BeginBuild(bool drawing) override;
    void BuildRange(int begin, int end) override;
    void EndBuild() override;
    VertexBuffer* GetVertexBuffer() const { return m_quads.GetBuffer(); }
    bool HasEmittedOnce() const { return m_emittedOnce; }

private:
    // The definition held; null once its plain owner deleted it.
    const CParticleSplineEmitterDef* SplineDef() const;
    // Reads what the emitter keeps from its definition again when the
    // definition's revision has moved since it last did.
    void FollowRevision();
    void ReadBirthValues(const ParticleSplineEmitterSettings& settings);
    void Birth(SplineParticle& particle);
    // Advances one particle by dt seconds; false when it dies.
    bool UpdateParticle(SplineParticle& particle, float dt);
    // Takes the camera's axes and the layout flags for the quads and runs or
    // leaves pending their build.
    void RebuildVertices();
    void UpdateEmitterPosition(double now);

    float m_base[3];                         // emitter base (spawn position, SetPosition)
    float m_position[3];                     // current emitter position
    float m_emitterVelocity[3];              // added to each new particle, units per second
    double m_startTime;                      // seconds
    double m_lastUpdateMs;                   // ms: time steps are compared in the clock's own unit
    double m_lastEmission;                   // seconds
    unsigned m_revision;                     // the definition's revision last read
    std::string m_shaderName;                // the name m_shader was looked up by
    bool m_emittedOnce = false;              // an automatic emission has run
    float m_birthSize[2];                    // size curves at age 0, unscaled
    float m_birthColor[4];                   // colour curves at age 0
    TParticlePool<SplineParticle> m_pool;    // numparticles; the active ones newest first
    int m_numBuilt = 0;                      // quads of the last update's build, <= active ones at that time
    CParticleQuads m_quads;                  // 4 vertices and 6 indices per pool slot
    bool m_buildPending = false;             // updated since the last build
    vertex_t* m_mapped = nullptr;            // the quads' vertices between BeginBuild and EndBuild
    float m_cameraAxes[3][3] = {};           // right, up and z of the camera at the last update
    bool m_alignToVelocity = false;          // the layout flags at the last update
    bool m_xAxisFixed = false;
};

// The first value component of curve at time; 0 for an empty or missing curve.
float SplineEmitter_EvaluateCurve(const CSpline* curve, float time);
