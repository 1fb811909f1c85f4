// CParticleManager: owner of every live particle system and effect instance;
// advances them with the clock and draws them.
//
// Live systems sit in a list, newest first, with a map from system to node.
// Add takes a reference; a system whose Update answers false is removed in
// that same update: the manager releases it and, when nobody else holds it,
// frees and deletes it. An effect instance still holding such a system then
// sees a count of 1 and deletes it when the manager asks whether the instance
// lives; instances with no system left are deleted in the same update.
//
// Instances are owned by the manager from AddInstance on. Each gets an id that
// is never given out again in the process, so a host that keeps an id (the
// editor's preview) can ask whether its instance still lives, or find it,
// without holding a pointer that may dangle.
//
// Reset deletes everything at once: instances first (each drops its systems),
// then every remaining system whatever its count.
//
// Update and the counts need no GL; Render and Render2D need a current
// context. Main thread only: the work is spread over the job pool
// (core/jobpool.h), whose size Update sets from particle_threads. Systems
// simulate one after another on the calling thread (a large emitter splits
// its own steps), so the random draws keep their order; then the data they
// draw from is built for all of them together, cut into pieces that the pool
// shares out whatever system they belong to (CParticleSystem::Simulate and
// BeginBuild): after the simulation in Update, and for data written straight
// into GL buffers, before the draws in Render.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/singleton.h"

class CEffectInstance;
class CParticleEffect;
class CParticleSystem;

// What the last frame cost, counted inside the runtime: the editor's status
// bar, the benchmarks and the tests read the same figures.
struct ParticleFrameCounters {
    int particles = 0;     // live particles after the last update, every system together
    int vertices = 0;      // vertices the systems built in the last update
    double updateMs = 0.0; // real time the last Update took
    double drawMs = 0.0;   // real time the last Render took
};

typedef uint32_t EffectInstanceId; // 0 is never an instance

class CParticleManager : public CSingleton<CParticleManager> {
public:
    CParticleManager();
    ~CParticleManager();

    // Takes a reference and puts the system at the front; a system already
    // live is an assertion and is not added twice.
    void Add(CParticleSystem* system);
    // Unlinks and releases the system; deletes it when no reference is left.
    // A system the manager does not hold: nothing happens.
    void Remove(CParticleSystem* system);
    bool Contains(const CParticleSystem* system) const;

    // Advances every live system to timeMs (the last time while frozen),
    // drops the finished ones and deletes the instances left without systems.
    // The job pool is first given particle_threads threads.
    void Update(long long timeMs);
    // particle_threads: threads of the job pool while particles update, 0
    // one per core, 1 the calling thread alone. The pictures do not depend on it.
    void RegisterCommands();
    int GetThreadSetting() const { return m_threads; }
    // Draws every live system not marked skipped, newest first, with the
    // colour array enabled; then, with r_drawParticleBoxes, the outline boxes
    // in green without texturing.
    void Render();
    // The second pass of the host's 2D mode: systems the manager does not
    // draw itself. Every node is drawn by Render, so this draws nothing.
    void Render2D();
    // Deletes every instance and every live system.
    void Reset();

    // Takes ownership of a started instance and puts it at the front of the
    // instance list; returns its id (0 for null).
    EffectInstanceId AddInstance(CEffectInstance* instance);
    // A new instance of effect at position, started and added; its id. Without
    // an effect (or with an empty one) the instance has no systems and dies on
    // the next update.
    EffectInstanceId StartInstance(CParticleEffect* effect, const float position[3]);
    // True while the instance with that id is in the manager's list.
    bool IsInstanceAlive(EffectInstanceId id) const;
    // The live instance with that id, or null once it has died or been reset.
    CEffectInstance* FindInstance(EffectInstanceId id) const;

    int GetNumLive() const { return m_numLive; }
    const ParticleFrameCounters& GetCounters() const { return m_counters; }
    // Systems that were visible during the last update.
    int GetNumVisible() const { return m_numVisible; }
    int GetNumInstances() const { return static_cast<int>(m_instances.size()); }
    // Newest first.
    const std::list<CEffectInstance*>& GetInstances() const { return m_instances; }
    long long GetLastTime() const { return m_lastTime; }
    // While frozen, updates keep the last time; the systems stand still.
    void SetFrozen(bool frozen) { m_frozen = frozen; }
    bool IsFrozen() const { return m_frozen; }

    // Calls f(system) for each live system, newest first.
    template <class F>
    void ForEachSystem(F f) const
    {
        for (const Node& node : m_live)
            f(node.system);
    }

private:
    struct Node {
        bool managerDrawn = true; // drawn by Render, not Render2D; always true
        CParticleSystem* system = nullptr;
    };
    typedef std::list<Node> NodeList;

    static void DeleteSystem(CParticleSystem* system);
    // The pending builds of the live systems (all, or those Render draws when
    // drawing), together on the job pool.
    void BuildAll(bool drawing);

    struct BuildPiece {
        CParticleSystem* system;
        int begin, end;
    };

    NodeList m_live;                                                // newest first
    std::unordered_map<const CParticleSystem*, NodeList::iterator> m_nodes; // system -> its node
    int m_numLive = 0;
    std::list<CEffectInstance*> m_instances;                        // newest first, owned
    int m_numVisible = 0;
    long long m_lastTime = 0;                                       // ms
    bool m_frozen = false;
    EffectInstanceId m_lastInstanceId = 0;                          // ids handed out so far
    int m_threads = 0;                                              // particle_threads
    ParticleFrameCounters m_counters;
    std::vector<CParticleSystem*> m_building; // BuildAll: systems whose build began
    std::vector<BuildPiece> m_pieces;         // BuildAll: kept for its room
};

inline CParticleManager& ParticleManager()
{
    return CParticleManager::GetInstance();
}
