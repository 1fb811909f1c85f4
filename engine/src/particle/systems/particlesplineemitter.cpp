#include "particle/systems/particlesplineemitter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/assert.h"
#include "core/console.h"
#include "math/spline/spline.h"
#include "particle/particlevector.h"
#include "particle/systems/particlesplineemitterdef.h"
#include "renderer/camera.h"

float SplineEmitter_EvaluateCurve(const CSpline* curve, float time)
{
    // A curve left empty by a failed load evaluates to 0 (the spline's own
    // answer for no nodes); a missing one reads the same, so the system shows
    // nothing of that channel rather than stopping.
    return curve ? curve->Evaluate(time).x : 0.0f;
}

CParticleSplineEmitter::CParticleSplineEmitter(const CParticleSplineEmitterDef& definition, const float position[3],
                                               float startTime)
    : TParticleEmitterSystem(definition, position),
      m_base{position[0], position[1], position[2]},
      m_position{position[0], position[1], position[2]},
      m_emitterVelocity{0.0f, 0.0f, 0.0f},
      m_startTime(startTime),
      m_lastUpdateMs(static_cast<double>(startTime) * 1000.0),
      m_lastEmission(startTime),
      m_revision(definition.GetRevision()),
      m_shaderName(definition.m_settings.m_shader)
{
    AcquireShader(m_shaderName.c_str());
    ReadBirthValues(definition.m_settings);

    // The pool's limit is the range of the type's numparticles row.
    const ParserProperty* row =
        ParticleSystem_FindProperty(CParticleSplineEmitterDef::s_propertyTable, "numparticles");
    const int limit = row ? static_cast<int>(row->maximum) : PARTICLESPLINEEMITTER_MAX_PARTICLES;
    const int count = ParticleSystem_ClampCount(definition.m_settings.m_numParticles, limit, "Spline emitter particle");
    m_pool.Allocate(count);

    m_quads.Allocate(count);
    if (count > 0) {
        char label[64];
        std::snprintf(label, sizeof(label), "%s:%i", Assert_SourceName(__FILE__), __LINE__);
        m_quads.CreateBuffer(label);
    }
}

CParticleSplineEmitter::~CParticleSplineEmitter()
{
    FreeResources();
}

const CParticleSplineEmitterDef* CParticleSplineEmitter::SplineDef() const
{
    // Only a spline emitter definition is ever held here (the constructor's).
    return static_cast<const CParticleSplineEmitterDef*>(m_definition.get());
}

void CParticleSplineEmitter::FollowRevision()
{
    const CParticleSplineEmitterDef* definition = SplineDef();
    if (!definition || definition->GetRevision() == m_revision)
        return;
    m_revision = definition->GetRevision();
    const ParticleSplineEmitterSettings& s = definition->m_settings;
    if (s.m_shader != m_shaderName) {
        m_shaderName = s.m_shader;
        AcquireShader(m_shaderName.c_str());
    }
    ReadBirthValues(s);
}

void CParticleSplineEmitter::ReadBirthValues(const ParticleSplineEmitterSettings& s)
{
    for (int i = 0; i < 2; ++i)
        m_birthSize[i] = SplineEmitter_EvaluateCurve(s.m_size[i], 0.0f);
    for (int i = 0; i < 4; ++i)
        m_birthColor[i] = SplineEmitter_EvaluateCurve(s.m_color[i], 0.0f);
}

void CParticleSplineEmitter::UpdateEmitterPosition(double now)
{
    const ParticleSplineEmitterSettings& s = SplineDef()->m_settings;
    for (int i = 0; i < 3; ++i)
        m_position[i] = m_base[i];
    if (!s.m_emitterMoves)
        return;
    // A period that is not positive has no pass along the path to divide
    // into: the emitter rests where the path starts.
    float f = 0.0f;
    if (s.m_emitterMovementPeriod > 0.0f) {
        const double phase = (now - m_startTime) / s.m_emitterMovementPeriod;
        f = static_cast<float>(phase - std::floor(phase));
    }
    for (int i = 0; i < 3; ++i)
        m_position[i] +=
            2.0f * s.m_emitterMovementRadius * (SplineEmitter_EvaluateCurve(s.m_emitterPosition[i], f) - 0.5f);
}

bool CParticleSplineEmitter::Update(long long timeMs)
{
    const CParticleSplineEmitterDef* definition = SplineDef();
    if (!definition || !definition->HasOwner())
        return false;
    FollowRevision();
    // Compared in milliseconds: 1151 x 0.001 - 1150 x 0.001 is just under
    // 0.001 in binary, and would make a whole millisecond count as less.
    const double elapsedMs = static_cast<double>(timeMs) - m_lastUpdateMs;
    if (elapsedMs < PARTICLESPLINEEMITTER_MIN_UPDATE_MS)
        return true;
    m_lastUpdateMs = static_cast<double>(timeMs);
    const double now = static_cast<double>(timeMs) * 0.001;
    const double dt = elapsedMs * 0.001;

    const ParticleSplineEmitterSettings& s = definition->m_settings;
    UpdateEmitterPosition(now);

    if (s.m_emitterAutomatic && (!s.m_emitterOnce || !m_emittedOnce) && now - m_lastEmission > s.m_emitterDelay) {
        Emit(s.m_emitterCount);
        m_lastEmission = now;
        m_emittedOnce = true;
    }

    for (SplineParticle* p = m_pool.GetActive(); p;) {
        SplineParticle* next = p->next;
        if (!UpdateParticle(*p, static_cast<float>(dt)))
            m_pool.Give(p);
        p = next;
    }

    RebuildVertices();
    return !(s.m_emitterOnce && m_emittedOnce && m_pool.GetNumActive() == 0);
}

bool CParticleSplineEmitter::UpdateParticle(SplineParticle& p, float dt)
{
    const ParticleSplineEmitterSettings& s = SplineDef()->m_settings;
    p.remaining -= dt;
    if (p.remaining <= 0.0f) {
        if (!s.m_lifePeriodic)
            return false;
        p.remaining = p.life;
    }
    p.lifeFraction = p.remaining / p.life; // life >= PARTICLESPLINEEMITTER_MIN_LIFE

    if (s.m_positionFixed) {
        for (int i = 0; i < 3; ++i)
            p.position[i] = m_position[i];
    } else {
        for (int i = 0; i < 3; ++i) {
            p.velocity[i] += dt * s.m_acceleration[i];
            p.position[i] += dt * p.velocity[i];
        }
    }

    const float age = 1.0f - p.lifeFraction;
    for (int i = 0; i < 2; ++i)
        p.size[i] = s.m_sizeScale[i] * SplineEmitter_EvaluateCurve(s.m_size[i], age);
    for (int i = 0; i < 4; ++i)
        p.color[i] = SplineEmitter_EvaluateCurve(s.m_color[i], age);
    return true;
}

void CParticleSplineEmitter::Emit(int count)
{
    if (!SplineDef())
        return;
    FollowRevision();
    for (int born = 0; born < count; ++born) {
        SplineParticle* p = m_pool.Take();
        if (!p)
            break;
        Birth(*p);
    }
}

void CParticleSplineEmitter::Birth(SplineParticle& p)
{
    const ParticleSplineEmitterSettings& s = SplineDef()->m_settings;
    p.lifeFraction = 1.0f;
    float life = s.m_lifeTime;
    if (s.m_lifeRandom)
        life += static_cast<float>(std::rand() % 200 - 100) * s.m_lifeRange * 0.01f;
    // The age divides by the life: a zero or negative one (from the file or
    // the random deviation) would make it undefined.
    if (!(life >= PARTICLESPLINEEMITTER_MIN_LIFE))
        life = PARTICLESPLINEEMITTER_MIN_LIFE;
    p.life = life;
    p.remaining = life;

    for (int i = 0; i < 3; ++i)
        p.position[i] = m_position[i];
    if (!s.m_positionFixed) {
        if (s.m_emitterMode == eSplineEmitterMode_Sphere) {
            float direction[3];
            for (float& d : direction)
                d = static_cast<float>(std::rand() % 200 - 100) * 0.01f;
            ParticleVector_Normalize(direction);
            for (int i = 0; i < 3; ++i)
                p.position[i] += direction[i] * s.m_emitterRadius;
        } else if (s.m_emitterMode == eSplineEmitterMode_Box) {
            for (int i = 0; i < 3; ++i)
                p.position[i] += static_cast<float>(std::rand() % 200 - 100) * s.m_emitterRadius * 0.01f;
        } // Point, and any other mode, is born on the emitter
    }

    for (int i = 0; i < 3; ++i)
        p.velocity[i] = 0.0f;
    if (s.m_velocityRandom)
        for (int i = 0; i < 3; ++i)
            p.velocity[i] = static_cast<float>(std::rand() % 100) * s.m_velocityRange[i] * 0.01f;
    for (int i = 0; i < 3; ++i)
        p.velocity[i] += s.m_velocityBase[i] + m_emitterVelocity[i];

    // Until its first update a particle shows the curves' start, unscaled.
    p.size[0] = m_birthSize[0];
    p.size[1] = m_birthSize[1];
    for (int i = 0; i < 4; ++i)
        p.color[i] = m_birthColor[i];
}

void CParticleSplineEmitter::RebuildVertices()
{
    const ParticleSplineEmitterSettings& s = SplineDef()->m_settings;
    const float* m = View_Get().view;
    // Columns of the view's rotation rows: (m0, m4, m8) is the camera's right
    // axis, (m1, m5, m9) its up axis and (m2, m6, m10) its z axis.
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 3; ++i)
            m_cameraAxes[axis][i] = m[axis + 4 * i];
    m_alignToVelocity = s.m_alignToVelocity;
    m_xAxisFixed = s.m_xAxisFixed;
    m_numBuilt = m_pool.GetNumActive();
    m_buildPending = true;
    BuildNow(false, 1);
}

int CParticleSplineEmitter::BeginBuild(bool drawing)
{
    if (!m_buildPending || drawing != m_quads.IsDirect() || m_mapped)
        return 0;
    m_buildPending = false;
    m_mapped = m_quads.Map(m_numBuilt);
    // The active list is one chain: it is written in one piece.
    return m_mapped ? 1 : 0;
}

void CParticleSplineEmitter::EndBuild()
{
    m_quads.Unmap();
    m_mapped = nullptr;
}

void CParticleSplineEmitter::BuildRange(int /*begin*/, int /*end*/)
{
    if (!m_mapped)
        return;
    const float* cameraRight = m_cameraAxes[0];
    const float* cameraUp = m_cameraAxes[1];
    const float* cameraZ = m_cameraAxes[2];
    const float worldUp[3] = {0.0f, 1.0f, 0.0f};

    // Particles emitted since the update are the newest, at the front; they
    // have no quads until the next update.
    const SplineParticle* p = m_pool.GetActive();
    for (int skip = m_pool.GetNumActive() - m_numBuilt; skip > 0 && p; --skip)
        p = p->next;
    vertex_t* vertex = m_mapped;
    for (int built = 0; p && built < m_numBuilt; p = p->next, vertex += 4, ++built) {
        float right[3], up[3];
        if (m_alignToVelocity) {
            for (int i = 0; i < 3; ++i)
                right[i] = p->velocity[i];
            ParticleVector_Normalize(right);
            ParticleVector_Cross(up, cameraZ, right);
        } else {
            for (int i = 0; i < 3; ++i) {
                right[i] = cameraRight[i];
                up[i] = m_xAxisFixed ? worldUp[i] : cameraUp[i];
            }
        }
        // The shared quad layout is a strip: (0,1) -R+U, (0,0) -R-U, (1,1)
        // +R+U, (1,0) +R-U. Its two triangles are the fan of corners -R+U,
        // -R-U, +R-U, +R+U split along the same diagonal.
        const float w = p->size[0], h = p->size[1];
        for (int i = 0; i < 3; ++i) {
            const float x = w * right[i], y = h * up[i];
            vertex[0].position[i] = p->position[i] - x + y;
            vertex[1].position[i] = p->position[i] - x - y;
            vertex[2].position[i] = p->position[i] + x + y;
            vertex[3].position[i] = p->position[i] + x - y;
        }
        for (int corner = 0; corner < 4; ++corner)
            for (int c = 0; c < 4; ++c)
                vertex[corner].color[c] = p->color[c];
    }
}

void CParticleSplineEmitter::SetPosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        m_base[i] = position[i];
}

void CParticleSplineEmitter::SetVelocity(const float velocity[3])
{
    for (int i = 0; i < 3; ++i)
        m_emitterVelocity[i] = velocity[i];
}

void CParticleSplineEmitter::Render()
{
    FollowRevision();
    // The manager builds before drawing; a caller of its own gets it here.
    BuildNow(true, 1);
    if (!m_shader || !SplineDef() || m_pool.GetNumActive() <= 0 || m_numBuilt <= 0)
        return;
    m_quads.Draw(m_shader, m_numBuilt, false);
}

void CParticleSplineEmitter::FreeResources()
{
    m_quads.Free();
    m_pool.Free();
    m_numBuilt = 0;
    m_buildPending = false;
    m_mapped = nullptr;
}
