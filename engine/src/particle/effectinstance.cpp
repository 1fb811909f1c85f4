/*
 * Keeps the live systems started from one effect under a reference of the instance's own, beside
 * the one the particle manager takes in Add. Start creates and registers them, IsAlive collects
 * those the manager has let go, and Destroy hands back whatever is left. The destructor runs
 * Destroy, so deleting an instance leaves none of its references behind.
 */
#include "particle/effectinstance.h"

#include "core/clock.h"
#include "core/console.h"
#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "particle/particlesystem.h"

CEffectInstance::CEffectInstance() : m_position{0.0f, 0.0f, 0.0f} {}

CEffectInstance::~CEffectInstance()
{
    Destroy();
}

void CEffectInstance::Start(CParticleEffect* effect, const float position[3])
{
    // Drops the references of an earlier Start first, so starting an instance twice does not leave
    // the first systems held forever.
    Destroy();
    for (int i = 0; i < 3; ++i)
        m_position[i] = position[i];
    if (!effect)
        return;

    // The clock reading is scaled by 0.001 into the seconds CreateInstance takes; a reading of
    // 2500 gives 2.5.
    const float startTime = static_cast<float>(Clock_Now()) * 0.001f;
    m_systems.reserve(static_cast<size_t>(effect->GetNumSystems()));
    CParticleManager& manager = ParticleManager();
    for (int i = 0; i < effect->GetNumSystems(); ++i) {
        CParticleSystem* system = effect->CreateInstance(i, m_position, startTime);
        if (!system) {
            const ParticleEffectSystem* entry = effect->GetSystem(i);
            Console().PrintWarning("Particle systems of type %s cannot run yet; system %i skipped.\n",
                                   entry ? entry->type->systemName : "?", i + 1);
            continue;
        }
        // Add takes the manager's reference and AddRef takes the instance's; IsAlive and Destroy
        // count on these two.
        manager.Add(system);
        system->AddRef();
        m_systems.push_back(system);
    }
}

void CEffectInstance::SetPosition(const float position[3])
{
    for (CParticleSystem* system : m_systems)
        system->SetPosition(position);
    for (int i = 0; i < 3; ++i)
        m_position[i] = position[i];
}

bool CEffectInstance::IsAlive()
{
    size_t kept = 0;
    for (CParticleSystem* system : m_systems) {
        // A count of 1 is this instance alone: the manager has dropped it.
        if (system->GetRefCount() == 1) {
            // Release drops the instance's reference; with a count of 1 before it, nothing holds
            // the system any more.
            system->Release();
            system->FreeResources();
            delete system;
        } else {
            // Compacts in place: kept systems slide down over the deleted ones and keep their
            // effect order.
            m_systems[kept++] = system;
        }
    }
    m_systems.resize(kept);
    return !m_systems.empty();
}

void CEffectInstance::Destroy()
{
    if (m_systems.empty())
        return;
    // Only a manager that exists can still hold these systems.
    CParticleManager* manager = CParticleManager::HasInstance() ? &ParticleManager() : nullptr;
    for (CParticleSystem* system : m_systems) {
        // The instance's reference goes first, so Remove, releasing the manager's, can reach zero
        // and delete the system itself.
        system->Release();
        if (manager && manager->Contains(system)) {
            manager->Remove(system);
        } else if (system->GetRefCount() == 0) {
            // Dropped by the manager before IsAlive could collect it.
            system->FreeResources();
            delete system;
        }
    }
    // Swapping with an empty vector frees the storage as well as the pointers.
    std::vector<CParticleSystem*>().swap(m_systems);
}

CParticleSystem* CEffectInstance::GetSystem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_systems.size()))
        return nullptr;
    return m_systems[static_cast<size_t>(index)];
}
