/*
 * Supplies the defaults every live particle system inherits: virtual operations that do nothing
 * and answer false, the stop flag, a shader reference taken through a replaceable lookup, and the
 * build driver. BuildNow always runs BeginBuild, then BuildRange on the job pool, then EndBuild,
 * in that order.
 */
#include "particle/particlesystem.h"

#include "core/console.h"
#include "core/jobpool.h"
#include "core/seam.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"

namespace {

Shader* ManagerShaderLookup(const char* name)
{
    return Shaders().GetShader(name);
}

// The lookup every AcquireShader call goes through; it starts as the shader manager's GetShader.
ParticleShaderLookup s_shaderLookup = ManagerShaderLookup;

} // namespace

ParticleShaderLookup ParticleSystem_SetShaderLookup(ParticleShaderLookup lookup)
{
    // ManagerShaderLookup is handed to Seam_Install as the lookup to fall back on.
    return Seam_Install(s_shaderLookup, lookup, ManagerShaderLookup);
}

int ParticleSystem_ClampCount(int count, int limit, const char* what)
{
    // In range, including both 0 and limit, the count passes without a warning.
    if (count >= 0 && count <= limit)
        return count;
    // Example: count 300 with limit 256 gives 256, and count -5 gives 0, each with one console
    // warning.
    const int clamped = count < 0 ? 0 : limit;
    Console().PrintWarning("%s count %i is out of range, using %i.\n", what, count, clamped);
    return clamped;
}

CParticleSystem::CParticleSystem(const CParticleSystemDef& definition, const float position[3])
    : m_spawnPosition{position[0], position[1], position[2]}
{
    // A reader handle adds a reference of its own, so the definition outlives an effect that drops
    // it while this system runs.
    m_definition.ResetReader(&definition);
}

CParticleSystem::~CParticleSystem()
{
    ReleaseShader();
}

bool CParticleSystem::Update(long long /*timeMs*/)
{
    return false;
}

void CParticleSystem::Emit(int /*count*/) {}

void CParticleSystem::SetTime(long long /*timeMs*/) {}

void CParticleSystem::SetBeamStart(const float* /*position*/) {}

void CParticleSystem::SetBeamEnd(const float* /*position*/) {}

void CParticleSystem::SetPosition(const float* /*position*/) {}

void CParticleSystem::SetVelocity(const float* /*velocity*/) {}

void CParticleSystem::Stop(bool stop)
{
    m_stopped = stop;
}

void CParticleSystem::Render() {}

void CParticleSystem::DrawBounds() {}

bool CParticleSystem::IsEndless() const
{
    return false;
}

const float* CParticleSystem::GetPosition() const
{
    return m_noPosition;
}

void CParticleSystem::FreeResources() {}

void CParticleSystem::BuildNow(bool drawing, int grain)
{
    // A count of 0 skips the job pool, but EndBuild below still runs, so a type's end step always
    // follows its BeginBuild.
    const int count = BeginBuild(drawing);
    if (count > 0)
        JobPool().ParallelFor(count, grain, [this](int begin, int end) { BuildRange(begin, end); });
    EndBuild();
}

void CParticleSystem::AcquireShader(const char* name)
{
    ReleaseShader();
    // A null name reaches the lookup as an empty string.
    m_shader = s_shaderLookup(name ? name : "");
    if (m_shader)
        m_shader->AddRef();
}

void CParticleSystem::ReleaseShader()
{
    // The manager may delete a shader it has already cleared away at this
    // Release, so the pointer is dropped first.
    Shader* shader = m_shader;
    m_shader = nullptr;
    if (shader)
        shader->Release();
}
