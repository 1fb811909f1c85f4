// CEffectInstance: one started copy of a particle effect (particleeffect.h):
// a live system for every definition of the effect, in effect order, started
// at one position and kept together until every one has finished.
//
// Start hands each new system to the particle manager and takes a second
// reference for itself. When the manager drops a finished system the
// instance holds the last reference; IsAlive (which the manager asks every
// update) then frees and deletes it. The instance lives while it keeps at
// least one system. Destroy hands everything back at once (the manager's
// Reset).
//
// A definition whose type has no live system yet is skipped with a warning.
// The instance is owned by the particle manager once added to it. Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

class CParticleEffect;
class CParticleSystem;

class CEffectInstance {
public:
    CEffectInstance();
    // Destroys what the instance still holds.
    ~CEffectInstance();
    CEffectInstance(const CEffectInstance&) = delete;
    CEffectInstance& operator=(const CEffectInstance&) = delete;

    // Starts a live system of every definition at position, with the clock
    // (core/clock.h) as start time; without an effect the instance has no systems.
    // Systems of an earlier Start are destroyed first.
    void Start(CParticleEffect* effect, const float position[3]);
    // Moves every system and the instance.
    void SetPosition(const float position[3]);
    // Deletes the systems the manager has dropped; true while one remains.
    bool IsAlive();
    // Releases every system and hands it back to the manager.
    void Destroy();

    int GetNumSystems() const { return static_cast<int>(m_systems.size()); }
    // The kept system at index, or null.
    CParticleSystem* GetSystem(int index) const;
    const float* GetPosition() const { return m_position; }
    uint32_t GetId() const { return m_id; }

private:
    friend class CParticleManager;

    std::vector<CParticleSystem*> m_systems; // kept systems, in effect order; one reference each
    float m_position[3];                     // world units
    uint32_t m_id = 0;                       // given by the manager; 0 before it is added
};
