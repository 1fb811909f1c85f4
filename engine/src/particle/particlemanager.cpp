#include "particle/particlemanager.h"

#include "core/assert.h"
#include "core/engine.h"
#include "core/jobpool.h"
#include "core/registry.h"
#include "particle/effectinstance.h"
#include "particle/particlesprites.h"
#include "particle/particlesystem.h"
#include "gl/buffermanager.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "platform/platform.h"
#include "shader/shadermanager.h"

namespace {

// Live systems hold shaders: they go first when graphics are released, with
// the GL objects of their compact sprites, while the drawing context is current.
void ReleaseParticles()
{
    ParticleManager().Reset();
    ParticleSprites_DeleteFreed();
}

void RegisterParticles()
{
    ParticleManager().RegisterCommands();
}

// Particles per piece of a build handed to the job pool: smaller pieces cost
// more to hand over than they save. Systems smaller than this are one piece.
const int MANAGER_BUILD_GRAIN = 4096;

// Milliseconds between two readings of the platform counter.
double ElapsedMs(uint64_t start)
{
    return static_cast<double>(Platform_GetCounter() - start) * 1000.0 /
           static_cast<double>(Platform_GetCounterFrequency());
}

} // namespace

[[maybe_unused]] static const bool s_created =
    (CParticleManager::GetInstance(), Engine_SetGraphics(ENGINE_GRAPHICS_PARTICLES, {ReleaseParticles, nullptr, false}),
     Engine_SetRegistration(ENGINE_REGISTER_PARTICLES, RegisterParticles), true);

CParticleManager::CParticleManager()
{
    // Systems left at shutdown give their buffers and shaders back when this
    // manager goes; singletons go newest first, so those owners must be older.
    BufferManager::GetInstance();
    ShaderManager::GetInstance();
}

CParticleManager::~CParticleManager()
{
    Reset();
}

void CParticleManager::RegisterCommands()
{
    Registry().AddVariable("particle_threads", &m_threads, 'i', 0, JOBPOOL_MAX_THREADS);
}

void CParticleManager::DeleteSystem(CParticleSystem* system)
{
    system->FreeResources();
    delete system;
}

void CParticleManager::Add(CParticleSystem* system)
{
    ASSERT_RETURN(system!=0);
    ASSERT_RETURN(m_nodes.find(system)==m_nodes.end());
    system->AddRef();
    Node node;
    node.system = system;
    m_live.push_front(node);
    m_nodes[system] = m_live.begin();
    ++m_numLive;
}

void CParticleManager::Remove(CParticleSystem* system)
{
    auto found = m_nodes.find(system);
    if (found == m_nodes.end())
        return;
    m_live.erase(found->second);
    m_nodes.erase(found);
    --m_numLive;
    system->Release();
    if (system->GetRefCount() == 0)
        DeleteSystem(system);
}

bool CParticleManager::Contains(const CParticleSystem* system) const
{
    return m_nodes.find(system) != m_nodes.end();
}

void CParticleManager::Update(long long timeMs)
{
    const uint64_t start = Platform_GetCounter();
    if (m_frozen)
        timeMs = m_lastTime;
    JobPool().SetThreadCount(m_threads);

    m_numVisible = 0;
    for (auto it = m_live.begin(); it != m_live.end();) {
        CParticleSystem* system = it->system;
        ++it; // Remove unlinks this node only
        if (!system->Simulate(timeMs))
            Remove(system);
        else if (system->IsVisible())
            ++m_numVisible;
    }
    BuildAll(false);

    for (auto it = m_instances.begin(); it != m_instances.end();) {
        CEffectInstance* instance = *it;
        if (instance->IsAlive()) {
            ++it;
        } else {
            it = m_instances.erase(it);
            delete instance;
        }
    }
    m_lastTime = timeMs;

    m_counters.particles = 0;
    m_counters.vertices = 0;
    for (const Node& node : m_live) {
        m_counters.particles += node.system->GetNumLiveParticles();
        m_counters.vertices += node.system->GetNumBuiltVertices();
    }
    m_counters.updateMs = ElapsedMs(start);
}

void CParticleManager::BuildAll(bool drawing)
{
    m_building.clear();
    m_pieces.clear();
    for (const Node& node : m_live) {
        if (drawing && (!node.managerDrawn || node.system->IsManagerSkipped()))
            continue;
        const int count = node.system->BeginBuild(drawing);
        m_building.push_back(node.system);
        for (int begin = 0; begin < count; begin += MANAGER_BUILD_GRAIN)
            m_pieces.push_back({node.system, begin, count - begin < MANAGER_BUILD_GRAIN ? count : begin + MANAGER_BUILD_GRAIN});
    }
    // Each piece writes its own system's data alone, so the pieces may run in
    // any order on any thread.
    const BuildPiece* pieces = m_pieces.data();
    JobPool().ParallelFor(static_cast<int>(m_pieces.size()), 1, [pieces](int begin, int end) {
        for (int i = begin; i < end; ++i)
            pieces[i].system->BuildRange(pieces[i].begin, pieces[i].end);
    });
    for (CParticleSystem* system : m_building)
        system->EndBuild();
}

void CParticleManager::Render()
{
    const uint64_t start = Platform_GetCounter();
    ParticleSprites_DeleteFreed();
    BuildAll(true);
    const GLFunctions& gl = GL();
    gl.EnableClientState(GL_COLOR_ARRAY);
    for (const Node& node : m_live)
        if (node.managerDrawn && !node.system->IsManagerSkipped())
            node.system->Render();
    gl.DisableClientState(GL_COLOR_ARRAY);

    if (Engine().Variables().drawParticleBoxes) {
        States().SetTexture2D(false);
        gl.Color4f(0.0f, 1.0f, 0.0f, 1.0f);
        for (const Node& node : m_live)
            node.system->DrawBounds();
        gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        States().SetTexture2D(true);
    }
    // Time to hand the work to GL; the GPU's share shows in the frame rate.
    m_counters.drawMs = ElapsedMs(start);
}

void CParticleManager::Render2D()
{
    const GLFunctions& gl = GL();
    gl.EnableClientState(GL_COLOR_ARRAY);
    for (const Node& node : m_live)
        if (!node.managerDrawn)
            node.system->Render();
    gl.DisableClientState(GL_COLOR_ARRAY);
}

void CParticleManager::Reset()
{
    // Instances first: each hands its systems back through Remove, which
    // needs the map.
    for (CEffectInstance* instance : m_instances)
        delete instance;
    m_instances.clear();
    m_nodes.clear();
    for (const Node& node : m_live)
        DeleteSystem(node.system);
    m_live.clear();
    m_numLive = 0;
    m_numVisible = 0;
    m_frozen = false;
    m_counters = ParticleFrameCounters();
}

EffectInstanceId CParticleManager::AddInstance(CEffectInstance* instance)
{
    if (!instance)
        return 0;
    ASSERT_RETURN(instance->m_id==0, instance->m_id); // already in the list
    instance->m_id = ++m_lastInstanceId;
    m_instances.push_front(instance);
    return instance->m_id;
}

EffectInstanceId CParticleManager::StartInstance(CParticleEffect* effect, const float position[3])
{
    CEffectInstance* instance = new CEffectInstance;
    instance->Start(effect, position);
    return AddInstance(instance);
}

bool CParticleManager::IsInstanceAlive(EffectInstanceId id) const
{
    return FindInstance(id) != nullptr;
}

CEffectInstance* CParticleManager::FindInstance(EffectInstanceId id) const
{
    if (id == 0)
        return nullptr;
    for (CEffectInstance* instance : m_instances)
        if (instance->m_id == id)
            return instance;
    return nullptr;
}
