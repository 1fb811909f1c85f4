// CParticleSystem: one live particle simulation, started from a definition
// (particlesystemdef.h) at a position by its type's CreateInstance factory
// (particlesystemtype.h).
//
// A live system owns its particles, its quad geometry and a reference on its
// shader, holds its definition by a counted reader handle
// (particlesystemdef.h) and never writes into it, advances with the
// millisecond clock and draws itself. Its own reference count records its
// holders: the particle manager and the effect instance that started it. Release never deletes; the holder that sees the count at 0
// calls FreeResources and deletes the system (particlemanager.h,
// effectinstance.h).
//
// The virtual operations below are in the order every type shares; an
// operation a type leaves alone does nothing and answers false. Simulation
// (Update, Emit, SetPosition, ...) never calls GL: data drawn from client
// memory is built there by Update and handed to the vertex buffer, which only
// keeps the pointer; data that lives only in GL buffers (compact records,
// quads in buffer objects) is left pending and written straight into them
// by the build before drawing (BeginBuild(true) .. EndBuild). Only that
// build, Render and DrawBounds need a current GL context (and, with buffer
// objects, creating and freeing a system's vertex buffer).
//
// Times are milliseconds of the engine's tick count. Main thread only.
#pragma once

#include "core/assert.h"
#include "core/refcounter.h"
#include "particle/particlesystemdef.h"

class Shader;

// Finds a shader by name for a new live system; answers null for "no shader",
// with which a system simulates but draws nothing.
typedef Shader* (*ParticleShaderLookup)(const char* name);

// Installs the lookup every new live system uses (null restores the shader
// manager's GetShader); returns the previous one. Tests without a GL context
// install one that hands out shaders of their own or null.
ParticleShaderLookup ParticleSystem_SetShaderLookup(ParticleShaderLookup lookup);

class CParticleSystem : public CRefCounter {
public:
    // A system of no definition, started at the origin.
    CParticleSystem() = default;
    // A system started from definition at position (world units, or
    // virtual-screen units for 2D systems); holds the definition.
    CParticleSystem(const CParticleSystemDef& definition, const float position[3]);
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // --- Virtual operations, in the order the types share ----------------
    // Release (drop one reference) comes from CRefCounter.
    // Drops the shader and definition references; derived destructors free
    // their own arrays.
    ~CParticleSystem() override;
    // Advances to timeMs and builds the data it draws from; false when the
    // system has finished and may be dropped.
    virtual bool Update(long long timeMs);
    // Emits count particles on request (types without emission ignore it).
    virtual void Emit(int count);
    // Restarts the emission and step clocks at timeMs.
    virtual void SetTime(long long timeMs);
    virtual void SetBeamStart(const float position[3]);
    virtual void SetBeamEnd(const float position[3]);
    // Moves the emitter (world units, or virtual-screen units for 2D systems).
    virtual void SetPosition(const float position[3]);
    // Velocity added to each new particle.
    virtual void SetVelocity(const float velocity[3]);
    // Sets or clears stopped: a stopped system emits nothing new.
    virtual void Stop(bool stop);
    virtual void SetVisible(bool visible) { m_visible = visible; }
    // Draws the particles in use; needs a current GL context.
    virtual void Render();
    // Draws the emitter's outline box (r_drawParticleBoxes); needs a current GL context.
    virtual void DrawBounds();
    // True when particles never age.
    virtual bool IsEndless() const;
    virtual bool IsVisible() const { return m_visible; }
    // The emitter position, 3 floats; never null.
    virtual const float* GetPosition() const;
    // Frees the particle arrays and the vertex buffer; safe to call twice.
    virtual void FreeResources();
    // The manager's counters: particles alive now, and vertices the last
    // update built for drawing (none for types without either).
    virtual int GetNumLiveParticles() const { return 0; }
    virtual int GetNumBuiltVertices() const { return 0; }
    // Update in two halves, so that the manager can build the draw data of
    // all its systems together on the job pool: Simulate advances like
    // Update (every random draw happens here) and leaves the build pending;
    // the build is BeginBuild on the calling thread, BuildRange over
    // [0, count) in any pieces on any threads, then EndBuild on the calling
    // thread. BeginBuild answers count, 0 for nothing to build: drawing is
    // false after Simulate and true just before Render, with the drawing
    // context current (data written straight into GL buffers is built
    // then). A type that does not split simulates in Simulate (its Update)
    // and builds nothing here.
    virtual bool Simulate(long long timeMs) { return Update(timeMs); }
    virtual int BeginBuild(bool /*drawing*/) { return 0; }
    virtual void BuildRange(int /*begin*/, int /*end*/) {}
    virtual void EndBuild() {}

    // --- Non-virtual -------------------------------------------------------
    bool IsStopped() const { return m_stopped; }
    bool IsManagerSkipped() const { return m_managerSkip; }
    void SetManagerSkipped(bool skip) { m_managerSkip = skip; }
    // The shader found at creation; null when the lookup gave none.
    Shader* GetShader() const { return m_shader; }
    // The definition the system was started from; null for none, or once its
    // plain owner deleted it outright (particlesystemdef.h).
    const CParticleSystemDef* GetDefinition() const { return m_definition.get(); }
    // Where the system was started, 3 floats; SetPosition leaves it.
    const float* GetSpawnPosition() const { return m_spawnPosition; }

protected:
    // Runs the pending build (BeginBuild(drawing) .. EndBuild) at once,
    // BuildRange in chunks of at least grain on the job pool: the build of a
    // type's own Update, or before drawing for a caller without the manager.
    void BuildNow(bool drawing, int grain);
    // Looks the shader up by name through the installed lookup and takes a
    // reference on it; any earlier one is dropped first.
    void AcquireShader(const char* name);
    void ReleaseShader();

    bool m_managerSkip = false; // when true the manager does not draw the system
    bool m_stopped = false;     // no new emission
    bool m_visible = true;
    Shader* m_shader = nullptr;   // one reference held while set
    CParticleDefRef m_definition; // reader handle; empty for none

private:
    float m_spawnPosition[3] = {0.0f, 0.0f, 0.0f}; // world units
    float m_noPosition[3] = {0.0f, 0.0f, 0.0f};    // GetPosition of a type without a position
};

// A definition's pool size made safe: below 0 becomes 0 and above limit
// becomes limit, both with the warning "<what> count N is out of range,
// using M." (what names the pool's entries, e.g. "Emitter particle").
int ParticleSystem_ClampCount(int count, int limit, const char* what);

// The common base of the emitter-like live systems (emitter, beam, spline
// emitter): their type table factory. Derived is the system class and Def its
// definition class; Derived has a constructor (const Def&, const float
// position[3], float startTime), startTime in seconds.
template <class Derived, class Def>
class TParticleEmitterSystem : public CParticleSystem {
public:
    typedef Def Definition;

    // The type table's CreateInstance: a new system started from definition
    // at position; null (with an assertion) for a definition of another type.
    static CParticleSystem* CreateInstance(const CParticleSystemDef* definition, const float position[3],
                                           float startTime)
    {
        const Def* emitter = dynamic_cast<const Def*>(definition);
        ASSERT_RETURN(emitter!=0, nullptr);
        emitter->NoteSpawn(position);
        return new Derived(*emitter, position, startTime);
    }

protected:
    TParticleEmitterSystem(const Def& definition, const float position[3]) : CParticleSystem(definition, position) {}
};
