#include "particle/systems/particleemitter.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/assert.h"
#include "core/console.h"
#include "core/jobpool.h"
#include "renderer/camera.h"

namespace {

const float EMITTER_DEGREES_TO_RADIANS = 0.017453292f;

// Smallest chunks handed to the job pool: below these a chunk costs more to
// hand over than it saves.
const int EMITTER_STEP_GRAIN = 8192;    // particles per step chunk
const int EMITTER_REBUILD_GRAIN = 4096; // particles per rebuild chunk

// The table is constant-initialised, so reading it here at start-up is safe.
const ParticleEmitterLimits s_limits =
    ParticleEmitterLimits_FromTable(CParticleEmitterDef::s_propertyTable, "Emitter particle", "Emitter");

// Columns 0 and 1 of Rx(angles x) * Ry(angles y) * Rz(angles z): where the
// quad's x and y offsets go once turned.
void RotatedAxes(const float angles[3], float axisX[3], float axisY[3])
{
    const float a = angles[0] * EMITTER_DEGREES_TO_RADIANS;
    const float b = angles[1] * EMITTER_DEGREES_TO_RADIANS;
    const float c = angles[2] * EMITTER_DEGREES_TO_RADIANS;
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    // Rx * Ry, then times the first two columns of Rz.
    const float xy[3][3] = {
        {cb, 0.0f, sb},
        {sa * sb, ca, -sa * cb},
        {-ca * sb, sa, ca * cb},
    };
    for (int row = 0; row < 3; ++row) {
        axisX[row] = xy[row][0] * cc + xy[row][1] * sc;
        axisY[row] = -xy[row][0] * sc + xy[row][1] * cc;
    }
}

// The quads of particles begin..end-1 into vertex (4 per particle), as
// RebuildVertices describes; the colour only when writeColor, with the life
// as its alpha, or 1 when !lifeAsAlpha.
void RebuildQuads(const EmitterParticle* particles, int begin, int end, const float axisX[3], const float axisY[3],
                  bool writeColor, bool lifeAsAlpha, vertex_t* vertex)
{
    for (int n = begin; n < end; ++n, vertex += 4) {
        const EmitterParticle& p = particles[n];
        float x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = axisX[i] * p.size[0];
            y[i] = axisY[i] * p.size[1];
        }
        for (int i = 0; i < 3; ++i) {
            vertex[0].position[i] = p.position[i] - x[i] - y[i];
            vertex[1].position[i] = p.position[i] - x[i] + y[i];
            vertex[2].position[i] = p.position[i] + x[i] - y[i];
            vertex[3].position[i] = p.position[i] + x[i] + y[i];
        }
        if (writeColor) {
            for (int corner = 0; corner < 4; ++corner) {
                float* color = vertex[corner].color;
                color[0] = p.color[0];
                color[1] = p.color[1];
                color[2] = p.color[2];
                color[3] = lifeAsAlpha ? p.life : 1.0f;
            }
        }
    }
}

// The records of particles begin..end-1 into sprite (1 per particle), as
// RebuildQuads does for vertices: centre and half sizes, and the colour only
// when writeColor.
void RebuildSprites(const EmitterParticle* particles, int begin, int end, bool writeColor, ParticleSprite* sprite)
{
    for (int n = begin; n < end; ++n, ++sprite) {
        const EmitterParticle& p = particles[n];
        sprite->position[0] = p.position[0];
        sprite->position[1] = p.position[1];
        sprite->position[2] = p.position[2];
        sprite->size[0] = p.size[0];
        sprite->size[1] = p.size[1];
        if (writeColor)
            sprite->color = ParticleSprite_Color(p.color[0], p.color[1], p.color[2], p.life);
    }
}

} // namespace

CParticleEmitter::CParticleEmitter(const CParticleEmitterDef& definition, const float position[3], float /*startTime*/)
    : TParticleEmitterSystem(definition, position), m_position{position[0], position[1], position[2]}
{
    m_settings = definition.m_settings;
    ParticleEmitterSettings_MakeSafe(m_settings, s_limits);
    const ParticleEmitterSettings& s = m_settings;
    AcquireShader(s.m_shader.c_str());
    for (int i = 0; i < 3; ++i)
        m_rotation[i] = s.m_rotationBase[i];

    m_particles.assign(static_cast<size_t>(s.m_numParticles), EmitterParticle());
    m_dying.assign(static_cast<size_t>(s.m_numParticles), 0);
    if (!s.m_emitterManual) {
        EmitSlots(s.m_emitterEmitCount);
    } else {
        for (EmitterParticle& particle : m_particles)
            for (int i = 0; i < 3; ++i)
                particle.position[i] = m_position[i];
    }

    // Every slot starts as a quad shrunk to its position, in its colour.
    m_compact = !s.m_rotationEnable && !s.m_emitter2d && CParticleSprites::Suits(m_shader);
    if (m_compact) {
        std::vector<ParticleSpriteColor> colors(m_particles.size());
        for (size_t i = 0; i < colors.size(); ++i) {
            const float* color = m_particles[i].color;
            colors[i] = ParticleSprite_Color(color[0], color[1], color[2], 1.0f);
        }
        m_sprites.Allocate(s.m_numParticles, std::move(colors));
    } else {
        StartQuads();
    }

    m_stopped = s.m_emitterOnce;
    if (definition.m_hasOutlineBox) {
        m_drawOutline = true;
        for (int i = 0; i < 3; ++i) {
            m_outlineBox.min[i] = definition.m_outlineMins[i];
            m_outlineBox.max[i] = definition.m_outlineMaxs[i];
        }
        m_outlineBox.Recompute();
    }
}

CParticleEmitter::~CParticleEmitter()
{
    FreeResources();
}

void CParticleEmitter::StartQuads()
{
    m_quads.Allocate(static_cast<int>(m_particles.size()));
    vertex_t* vertex = m_quads.GetVertices();
    for (const EmitterParticle& particle : m_particles) {
        for (int corner = 0; corner < 4; ++corner, ++vertex) {
            for (int i = 0; i < 3; ++i) {
                vertex->position[i] = particle.position[i];
                vertex->color[i] = particle.color[i];
            }
            vertex->color[3] = 1.0f;
        }
    }
    char label[64];
    std::snprintf(label, sizeof(label), "%s:%i", Assert_SourceName(__FILE__), __LINE__);
    m_quads.CreateBuffer(label);
}

void CParticleEmitter::EmitSlots(int count)
{
    const int poolSize = static_cast<int>(m_particles.size());
    for (int born = 0; m_numInUse < poolSize && (count < 0 || born < count); ++born)
        Birth(m_particles[m_numInUse++]);
}

void CParticleEmitter::Birth(EmitterParticle& p)
{
    const ParticleEmitterSettings& s = m_settings;
    p.life = s.m_lifeBase;
    if (s.m_lifeRandom)
        p.life += static_cast<float>(std::rand() % 100) * s.m_lifeRange * 0.01f;

    if (s.m_emitterType == 0) {
        for (int i = 0; i < 3; ++i)
            p.position[i] = m_position[i];
    } else if (s.m_emitterType == 1) {
        for (int i = 0; i < 3; ++i)
            p.position[i] = m_position[i] + static_cast<float>(std::rand() % 200 - 100) * s.m_emitterRadius * 0.01f;
    } // any other type: the slot keeps its previous position

    for (int i = 0; i < 3; ++i)
        p.velocity[i] = s.m_velocityBase[i];
    if (s.m_velocityRandom) {
        for (int i = 0; i < 3; ++i)
            p.velocity[i] += static_cast<float>(std::rand() % 100) * s.m_velocityRange[i] * 0.01f;
        const float length = std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                                       p.velocity[2] * p.velocity[2]);
        // A zero velocity has no direction to keep: left as it is rather than divided by 0.
        if (length > 0.0f && length >= s.m_velocityMax) {
            const float scale = s.m_velocityMax / length;
            for (float& v : p.velocity)
                v *= scale;
        }
    }

    for (int i = 0; i < 3; ++i)
        p.color[i] = s.m_colorBase[i];
    if (s.m_colorRandom) {
        p.color[0] += static_cast<float>(std::rand() % 100) * s.m_colorRange[0] * 0.01f;
        if (s.m_colorProportional) {
            p.color[1] = p.color[2] = p.color[0];
        } else {
            p.color[1] += static_cast<float>(std::rand() % 100) * s.m_colorRange[1] * 0.01f;
            p.color[2] += static_cast<float>(std::rand() % 100) * s.m_colorRange[2] * 0.01f;
        }
    }

    p.size[0] = s.m_sizeBase[0];
    p.size[1] = s.m_sizeBase[1];
    if (s.m_sizeRandom) {
        p.size[0] += static_cast<float>(std::rand() % 10000) * s.m_sizeRange[0] * 0.0001f;
        if (s.m_sizeProportional)
            p.size[1] = p.size[0];
        else
            p.size[1] += static_cast<float>(std::rand() % 10000) * s.m_sizeRange[1] * 0.0001f;
    }
}

void CParticleEmitter::RemoveAt(int index)
{
    const int last = m_numInUse - 1;
    if (index != last) {
        std::swap(m_particles[index], m_particles[last]);
        std::swap(m_dying[index], m_dying[last]);
    }
    m_numInUse = last;
}

int CParticleEmitter::AdvanceRange(int begin, int end)
{
    const ParticleEmitterSettings& s = m_settings;
    EmitterParticle* particles = m_particles.data();
    unsigned char* dyingFlags = m_dying.data();
    int dying = 0;
    for (int i = begin; i < end; ++i) {
        EmitterParticle& p = particles[i];
        p.life -= s.m_lifeStep;
        const bool dies =
            p.life <= 0.0f || (s.m_colorDeath && p.color[0] < 0.0f && p.color[1] < 0.0f && p.color[2] < 0.0f);
        dyingFlags[i] = dies;
        if (dies) {
            ++dying;
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            p.velocity[axis] += s.m_acceleration[axis];
            p.position[axis] += p.velocity[axis];
        }
        if (s.m_sizeChange) {
            p.size[0] += s.m_sizeStep[0];
            p.size[1] += s.m_sizeStep[1];
        }
        if (s.m_colorChange)
            for (int c = 0; c < 3; ++c)
                p.color[c] += s.m_colorStep[c];
    }
    return dying;
}

void CParticleEmitter::ResolveDeaths(int dying, int& rebirths)
{
    const ParticleEmitterSettings& s = m_settings;
    const bool removeDead = m_stopped || s.m_emitterManual || s.m_emitterAutomatic;
    int i = 0;
    while (dying > 0) {
        // Every marked slot lies below m_numInUse: removals only bring
        // particles down from the top.
        const void* next = std::memchr(&m_dying[i], 1, static_cast<size_t>(m_numInUse - i));
        ASSERT_RETURN(next!=0);
        i = static_cast<int>(static_cast<const unsigned char*>(next) - m_dying.data());
        m_dying[i] = 0;
        --dying;
        if (!removeDead && (s.m_emitterEmitCount < 0 || rebirths < s.m_emitterEmitCount)) {
            Birth(m_particles[i]);
            ++rebirths;
            ++i;
        } else {
            RemoveAt(i); // the particle moved into slot i is looked at next
        }
    }
}

void CParticleEmitter::Step(int& rebirths)
{
    const ParticleEmitterSettings& s = m_settings;
    // Each particle ages and moves alone, so chunks may run on any thread;
    // a particle that dies is marked there and not moved. Rebirths draw
    // random numbers and removals reorder the slots: both stay on this thread.
    std::atomic<int> dying{0};
    JobPool().ParallelFor(m_numInUse, EMITTER_STEP_GRAIN, [&](int begin, int end) {
        const int found = AdvanceRange(begin, end);
        if (found > 0)
            dying.fetch_add(found, std::memory_order_relaxed);
    });
    if (dying.load(std::memory_order_relaxed) > 0)
        ResolveDeaths(dying.load(std::memory_order_relaxed), rebirths);
    if (s.m_rotationEnable && s.m_rotationChange)
        for (int axis = 0; axis < 3; ++axis)
            m_rotation[axis] += s.m_rotationStep[axis];
    ++m_numSteps;
}

bool CParticleEmitter::Update(long long timeMs)
{
    const bool result = Simulate(timeMs);
    BuildNow(false, EMITTER_REBUILD_GRAIN);
    return result;
}

bool CParticleEmitter::BuildsAtDraw() const
{
    return m_compact || m_quads.IsDirect();
}

int CParticleEmitter::BeginBuild(bool drawing)
{
    if (!m_buildPending || drawing != BuildsAtDraw() || m_building)
        return 0;
    m_building = true;
    int count = m_buildCount < m_numInUse ? m_buildCount : m_numInUse;
    if (m_compact) {
        m_mapped = m_sprites.Map(count);
        return m_mapped ? count : 0;
    }
    // Quads whose contents GL lost are rewritten whole, every slot with its
    // particle's colour, since the colours kept from earlier writes are gone.
    m_refilling = m_quads.NeedsRefill();
    m_mappedVertices = m_quads.Map(m_refilling ? static_cast<int>(m_particles.size()) : count);
    if (m_refilling)
        count = static_cast<int>(m_particles.size());
    return m_mappedVertices ? count : 0;
}

void CParticleEmitter::BuildRange(int begin, int end)
{
    if (m_compact) {
        if (m_mapped)
            WriteSprites(begin, end, m_mapped + begin);
        return;
    }
    if (!m_mappedVertices)
        return;
    const bool writeColor = m_refilling || m_settings.m_colorChange || m_settings.m_lifeAlpha;
    const bool lifeAsAlpha = m_settings.m_colorChange || m_settings.m_lifeAlpha;
    RebuildQuads(m_particles.data(), begin, end, m_axisX, m_axisY, writeColor, lifeAsAlpha,
                 m_mappedVertices + 4 * begin);
}

void CParticleEmitter::EndBuild()
{
    if (!m_building)
        return;
    m_building = false;
    // Nothing is left pending when GL could not map: the data stays as it
    // was rather than being retried every draw.
    if (m_compact) {
        if (m_mapped)
            m_sprites.Unmap();
        m_mapped = nullptr;
    } else {
        m_quads.Unmap();
        m_mappedVertices = nullptr;
        m_refilling = false;
    }
    m_buildPending = false;
    if (m_slotsMovePending)
        MoveSlotsToEmitter();
}

bool CParticleEmitter::Simulate(long long timeMs)
{
    const ParticleEmitterSettings& s = m_settings;
    if (m_slotsMovePending) // moved since a write that never came
        MoveSlotsToEmitter();
    m_visible = true;
    bool result = s.m_emitterManual;

    if (s.m_emitterAutomatic && !m_stopped && timeMs - m_emitClock > s.m_emitterEmitDelay) {
        EmitSlots(s.m_emitterEmitCount);
        m_emitClock = timeMs;
        result = true;
    }

    const long long delay = s.m_emitterDelay; // >= PARTICLEEMITTER_MIN_DELAY
    if (timeMs - m_stepClock < delay) {
        RebuildVertices();
        return true;
    }
    if (m_firstUpdate) {
        // No step yet, but particles born by the emission above need vertices.
        m_stepClock = timeMs;
        m_firstUpdate = false;
        RebuildVertices();
        return true;
    }

    int rebirths = 0;
    int steps = 0;
    do {
        Step(rebirths);
        m_stepClock += delay;
        ++steps;
    } while (timeMs - m_stepClock >= delay && steps < PARTICLEEMITTER_MAX_STEPS);
    // A pause longer than the steps allowed: the rest is skipped, keeping the
    // phase of the step clock.
    if (timeMs - m_stepClock >= delay)
        m_stepClock = timeMs - (timeMs - m_stepClock) % delay;

    if (m_numInUse > 0) {
        RebuildVertices();
        result = true;
    }
    if (m_stopped || (!s.m_emitterPerm && !s.m_emitterAutomatic))
        return result;
    return true;
}

void CParticleEmitter::RebuildVertices()
{
    const ParticleEmitterSettings& s = m_settings;
    // Each quad is position + cx * w * axisX + cy * h * axisY for the corners
    // (cx, cy) = (-1, -1), (-1, 1), (1, -1), (1, 1). The camera-facing quad's
    // first corner is at the top (-R + U), so its y axis is the camera's down.
    float axisX[3] = {1.0f, 0.0f, 0.0f};
    float axisY[3] = {0.0f, 1.0f, 0.0f};
    if (s.m_rotationEnable) {
        RotatedAxes(m_rotation, axisX, axisY);
    } else if (!s.m_emitter2d) {
        const ViewRecord& view = View_Get();
        for (int i = 0; i < 3; ++i) {
            axisX[i] = view.right[i];
            axisY[i] = -view.up[i];
        }
        if (s.m_emitterXFixed) {
            axisY[0] = axisY[2] = 0.0f;
            axisY[1] = -1.0f;
        }
    }

    for (int i = 0; i < 3; ++i) {
        m_axisX[i] = axisX[i];
        m_axisY[i] = axisY[i];
    }

    if (m_compact && !CParticleSprites::Suits(m_shader)) {
        m_sprites.Free();
        m_compact = false;
        StartQuads();
    }
    // Each quad or record comes from its particle alone, so the build may run
    // in chunks on any thread (BuildRange). The particles in use now are
    // those drawn, as on the vertex path, even if more are emitted before
    // the compact records are written.
    m_buildPending = true;
    m_buildCount = m_numInUse;
}

void CParticleEmitter::WriteSprites(int begin, int end, ParticleSprite* sprites) const
{
    const bool writeColor = m_settings.m_colorChange || m_settings.m_lifeAlpha;
    RebuildSprites(m_particles.data(), begin, end, writeColor, sprites);
}

void CParticleEmitter::Emit(int count)
{
    if (m_stopped || m_settings.m_emitterAutomatic)
        return;
    if (m_settings.m_emitterEmitFixed)
        count = m_settings.m_emitterEmitCount; // -1 fills the pool
    else if (count <= 0)
        return;
    EmitSlots(count);
}

void CParticleEmitter::SetTime(long long timeMs)
{
    m_emitClock = timeMs;
    m_stepClock = timeMs;
}

void CParticleEmitter::SetPosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        m_position[i] = position[i];
    if (!m_settings.m_emitterPosFixed)
        return;
    // Quads built by the update show the slots where the update left them
    // until the next update. Data written at draw time must show the same:
    // while such a write is pending the slots follow the emitter only once
    // it is done (EndBuild), or at the next update if nothing draws.
    if (m_buildPending && BuildsAtDraw()) {
        m_slotsMovePending = true;
        return;
    }
    MoveSlotsToEmitter();
}

void CParticleEmitter::MoveSlotsToEmitter()
{
    m_slotsMovePending = false;
    for (EmitterParticle& particle : m_particles)
        for (int i = 0; i < 3; ++i)
            particle.position[i] = m_position[i];
}

void CParticleEmitter::Stop(bool stop)
{
    m_stopped = stop;
    m_settings.m_emitterManual = false;
    m_settings.m_emitterPerm = false;
    if (stop)
        m_drawOutline = false;
}

void CParticleEmitter::Render()
{
    if (!m_visible)
        return;
    // The manager builds before drawing; a caller of its own gets it here.
    BuildNow(true, EMITTER_REBUILD_GRAIN);
    if (m_compact)
        m_sprites.Draw(m_shader, m_numInUse, m_axisX, m_axisY);
    else
        m_quads.Draw(m_shader, m_numInUse, m_settings.m_emitter2d);
}

void CParticleEmitter::DrawBounds()
{
    if (!m_drawOutline)
        return;
    const GLFunctions& gl = GL();
    gl.PushMatrix();
    gl.Translatef(m_position[0], m_position[1], m_position[2]);
    m_outlineBox.Draw();
    gl.PopMatrix();
}

bool CParticleEmitter::IsEndless() const
{
    return m_settings.m_lifeStep == 0.0f;
}

void CParticleEmitter::FreeResources()
{
    m_quads.Free();
    m_sprites.Free();
    std::vector<EmitterParticle>().swap(m_particles);
    std::vector<unsigned char>().swap(m_dying);
    m_numInUse = 0;
}
