// CParticleEmitter: the live form of an "emitter" definition
// (particleemitterdef.h). A fixed pool of particles born at or around the
// emitter, moved by a constant per-step velocity and acceleration, changed in
// colour and size by constant steps, losing life by a constant step, reborn
// or removed when they die, and drawn as textured quads.
//
// Simulation runs in fixed steps of emitter_delay milliseconds; Update runs as
// many steps as the time since the last step holds (no step on the very first
// update, which only starts the step clock). The particles in use are packed
// at the front of the pool: a removed particle is swapped with the last one in
// use, so one draw covers them.
//
// Quads face the camera (axes read from the view record, camera.h, never from
// GL), or lie in the 640 x 480 virtual screen (emitter_2d), or in the
// emitter's own rotated frame (rotation_enable; it wins over emitter_2d for
// the vertices, while the 2D scale still applies when drawing).
//
// Settings are copied at creation and made safe there
// (ParticleEmitterSettings_MakeSafe, with the limits below), so that no
// definition can hang, crash or poison the simulation: emitter_delay of at
// least 1 ms keeps the steps tied to the clock, so particle speed keeps
// following time, and a zero-length birth velocity is never scaled. The
// emitter never reads its definition after creation.
// One update runs at most PARTICLEEMITTER_MAX_STEPS steps; time beyond them
// (a long pause of the host) is skipped.
//
// Large pools are stepped and rebuilt in chunks on the job pool
// (core/jobpool.h): ageing, motion and the vertices of each particle depend on
// that particle alone, so chunks give the same numbers on any number of
// threads. Deaths are only marked there; rebirths and removals follow on the
// calling thread, in the order a single loop over the slots meets them, so the
// random draws come in the same order too.
//
// Camera-facing quads take the compact path when the material allows it
// (CParticleSprites::Suits, particlesprites.h): one 32-byte record per
// particle, expanded on the GPU, instead of four vertices. The choice is made
// at creation and checked at every rebuild; a system whose material stops
// suiting (GLSL switched off, a redefined shader) moves to the vertex path for
// good. Both paths keep the colour of a slot the same way: written at
// creation with alpha 1, rewritten only while colours change or life is the
// alpha. Data that lives only in a GL buffer is written at draw time,
// straight into the buffer the draw reads (BeginBuild(true): the particle
// manager's Render, or Render itself for a caller without the manager): the
// compact records always, and the vertex path's quads when they are direct
// (in a buffer object, particlequads.h). Quads in client memory are rebuilt
// by Update. Either way a draw shows the particles as the last update left
// them: an emitter_posfixed emitter moved in between draws its particles
// where they were, on every path, and they follow it from the next update.
//
// Randomness comes from the C library's rand(), drawn on the calling thread
// only. Called from the main thread; GL is called by Render, DrawBounds and
// the build before drawing, and by creation and FreeResources for a buffer
// object.
#pragma once

#include <vector>

#include "particle/particlequads.h"
#include "particle/particlesprites.h"
#include "particle/particlesystem.h"
#include "particle/systems/particleemitterdef.h"
#include "renderer/boundingbox.h"

#define PARTICLEEMITTER_MAX_PARTICLES 100000 // pool size limit; larger counts are clamped with a warning
#define PARTICLEEMITTER_MIN_DELAY 1          // ms; shorter steps are lengthened to it with a warning
#define PARTICLEEMITTER_MAX_STEPS 1000       // steps per update; the rest of a longer pause is skipped

struct EmitterParticle {
    float position[3]; // world units (virtual-screen units in 2D)
    float color[3];    // red, green, blue; 1 is full, may leave 0..1
    float velocity[3]; // distance per step
    float size[2];     // half-width, half-height
    float life;        // > 0 while alive; also the vertex alpha
};
// 48 bytes: the step reads and writes every byte of it, so nothing else rides along.

class CParticleEmitter : public TParticleEmitterSystem<CParticleEmitter, CParticleEmitterDef> {
public:
    // Copies definition's settings (made safe as above), looks the shader up
    // and emits the first particles unless manual. The emitter starts its
    // clocks at its first update: it takes a start time only so that the
    // shared factory (TParticleEmitterSystem) builds it like the other
    // emitter-like types, and ignores it.
    CParticleEmitter(const CParticleEmitterDef& definition, const float position[3], float startTime = 0.0f);
    ~CParticleEmitter() override;

    // Simulate, then the pending build on the job pool.
    bool Update(long long timeMs) override;
    void Emit(int count) override;
    void SetTime(long long timeMs) override;
    void SetPosition(const float position[3]) override;
    void Stop(bool stop) override;
    void Render() override;
    void DrawBounds() override;
    bool IsEndless() const override;
    const float* GetPosition() const override { return m_position; }
    void FreeResources() override;
    int GetNumLiveParticles() const override { return m_numInUse; }
    int GetNumBuiltVertices() const override { return 4 * m_numInUse; }
    // The vertex path builds its quads after Simulate; the compact path
    // writes its records before drawing, into the mapped buffer.
    bool Simulate(long long timeMs) override;
    int BeginBuild(bool drawing) override;
    void BuildRange(int begin, int end) override;
    void EndBuild() override;

    // --- Inspection (tests, the editor's status) --------------------------
    const ParticleEmitterSettings& GetSettings() const { return m_settings; }
    int GetNumParticles() const { return static_cast<int>(m_particles.size()); }
    int GetNumInUse() const { return m_numInUse; }
    const EmitterParticle* GetParticles() const { return m_particles.data(); }
    // 4 per pool slot; the first 4 x GetNumInUse() are those handed to the
    // buffer. Null on the compact path and when the quads are direct (the
    // vertices are only in the buffer object).
    const vertex_t* GetVertices() const { return m_quads.GetVertices(); }
    VertexBuffer* GetVertexBuffer() const { return m_quads.GetBuffer(); }
    // True while the quads are drawn from compact records (particlesprites.h).
    bool IsCompact() const { return m_compact; }
    // The compact records of particles begin..end-1 into sprites (one each,
    // sprites[0] for begin), as the build before drawing writes them into
    // the buffer: centre and half sizes always, the colour only while colours
    // change or life is the alpha. Needs no GL.
    void WriteSprites(int begin, int end, ParticleSprite* sprites) const;
    const float* GetRotation() const { return m_rotation; }
    long long GetStepClock() const { return m_stepClock; }
    long long GetEmitClock() const { return m_emitClock; }
    // Simulation steps run since creation.
    long long GetNumSteps() const { return m_numSteps; }
    bool HasOutlineBox() const { return m_drawOutline; }

private:
    // Births in the slots after those in use until count are born or the pool
    // is full; a negative count fills the pool.
    void EmitSlots(int count);
    void Birth(EmitterParticle& particle);
    void RemoveAt(int index);
    // One simulation step; rebirths counts the rebirths of this update.
    void Step(int& rebirths);
    // Ages and moves the particles of slots begin..end-1 and marks those that
    // die (not moved); answers how many died.
    int AdvanceRange(int begin, int end);
    // Rebirths and removals of the dying slots, in the order one loop from
    // the first slot meets them; dying is how many are marked.
    void ResolveDeaths(int dying, int& rebirths);
    // Takes the quads' axes from the view and marks the build pending.
    void RebuildVertices();
    // True when the build writes into GL at draw time (compact records, or
    // direct quads), false when Update writes the vertex array.
    bool BuildsAtDraw() const;
    // The vertex path's quads, every slot shrunk to its particle's position
    // in its colour, and their buffer.
    void StartQuads();
    // emitter_posfixed: every slot to the emitter's position.
    void MoveSlotsToEmitter();

    ParticleEmitterSettings m_settings;     // the definition's values, made safe
    float m_position[3];                    // emitter position
    std::vector<EmitterParticle> m_particles; // the pool, numparticles slots
    std::vector<unsigned char> m_dying;     // per slot: died in the current step, not yet reborn or removed
    int m_numInUse = 0;                     // the first m_numInUse slots are alive
    CParticleQuads m_quads;                 // vertex path: 4 vertices and 6 indices per slot
    CParticleSprites m_sprites;             // compact path: 1 record per slot
    bool m_compact = false;                 // drawn from m_sprites rather than m_quads
    bool m_buildPending = false;            // simulated since the last build
    bool m_building = false;                // between a BeginBuild that took the build and EndBuild
    int m_buildCount = 0;                   // particles in use when the build was left pending
    ParticleSprite* m_mapped = nullptr;     // compact: the records, mapped between BeginBuild and EndBuild
    vertex_t* m_mappedVertices = nullptr;   // vertex path: the quads' vertices between BeginBuild and EndBuild
    bool m_refilling = false;               // vertex path: this build rewrites every slot whole (contents lost)
    bool m_slotsMovePending = false;        // emitter_posfixed: moved while a write at draw time was pending
    float m_axisX[3] = {1.0f, 0.0f, 0.0f};  // the quads' axes at the last rebuild
    float m_axisY[3] = {0.0f, 1.0f, 0.0f};
    float m_rotation[3];                    // current angles in degrees
    long long m_stepClock = 0;              // ms of the last step
    long long m_emitClock = 0;              // ms of the last automatic emission
    long long m_numSteps = 0;
    bool m_firstUpdate = true;              // the next step-length update only starts the clock
    bool m_drawOutline = false;             // the definition had an outline box and Stop(true) was not called
    BoundingBox m_outlineBox;               // relative to the emitter
};
