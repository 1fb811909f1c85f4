#include "particle/systems/particlebeam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/assert.h"
#include "core/console.h"
#include "particle/particlevector.h"
#include "particle/systems/particlebeamdef.h"
#include "gl/buffermanager.h"
#include "renderer/camera.h"
#include "renderer/screeninfo.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shaderstage.h"

namespace {

// The beam shares the emitter's rows, and so their ranges.
const ParticleEmitterLimits s_limits =
    ParticleEmitterLimits_FromTable(CParticleBeamDef::s_propertyTable, "Beam joint", "Beam");

} // namespace

CParticleBeam::CParticleBeam(const CParticleBeamDef& definition, const float position[3], long long startMs)
    : TParticleEmitterSystem(definition, position),
      m_position{position[0], position[1], position[2]},
      m_stepClock(startMs),
      m_emitClock(startMs)
{
    m_settings = definition.m_settings;
    ParticleEmitterSettings_MakeSafe(m_settings, s_limits);
    AcquireShader(m_settings.m_shader.c_str());

    m_joints.Allocate(m_settings.m_numParticles);

    // n joints make at most n - 1 segments; a pool of 0 or 1 has none and
    // needs no buffer, since it can never draw.
    const int segments = m_settings.m_numParticles > 1 ? m_settings.m_numParticles - 1 : 0;
    m_quads.Allocate(segments);
    if (segments > 0) {
        char label[64];
        std::snprintf(label, sizeof(label), "%s:%i", Assert_SourceName(__FILE__), __LINE__);
        m_quads.CreateBuffer(label);
    }
    m_stopped = m_settings.m_emitterOnce;
}

CParticleBeam::~CParticleBeam()
{
    FreeResources();
}

CParticleBeam::CParticleBeam(const CParticleBeamDef& definition, const float position[3], float startTime)
    : CParticleBeam(definition, position, std::llround(static_cast<double>(startTime) * 1000.0))
{
}

BeamJoint* CParticleBeam::Birth()
{
    BeamJoint* joint = m_joints.Take();
    if (!joint)
        return nullptr;

    const ParticleEmitterSettings& s = m_settings;
    joint->life = s.m_lifeBase;
    if (s.m_lifeRandom)
        joint->life += static_cast<float>(std::rand() % 100) * s.m_lifeRange * 0.01f;

    if (s.m_emitterType == 0) {
        for (int i = 0; i < 3; ++i)
            joint->position[i] = m_position[i];
    } else if (s.m_emitterType == 1) {
        for (int i = 0; i < 3; ++i)
            joint->position[i] =
                m_position[i] + static_cast<float>(std::rand() % 200 - 100) * s.m_emitterRadius * 0.01f;
    } // any other type: the joint keeps its previous position

    for (int i = 0; i < 3; ++i)
        joint->velocity[i] = s.m_velocityBase[i];
    if (s.m_velocityRandom) {
        for (int i = 0; i < 3; ++i)
            joint->velocity[i] += static_cast<float>(std::rand() % 100) * s.m_velocityRange[i] * 0.01f;
        const float length = std::sqrt(joint->velocity[0] * joint->velocity[0] +
                                       joint->velocity[1] * joint->velocity[1] +
                                       joint->velocity[2] * joint->velocity[2]);
        // A zero velocity has no direction to keep: left as it is rather than divided by 0.
        if (length > 0.0f && length >= s.m_velocityMax) {
            const float scale = s.m_velocityMax / length; // >= 0 (made safe at creation)
            for (float& v : joint->velocity)
                v *= scale;
        }
    }
    for (int i = 0; i < 3; ++i)
        joint->acceleration[i] = s.m_acceleration[i];

    for (int i = 0; i < 3; ++i)
        joint->color[i] = s.m_colorBase[i];
    if (s.m_colorRandom) {
        joint->color[0] += static_cast<float>(std::rand() % 100) * s.m_colorRange[0] * 0.01f;
        if (s.m_colorProportional) {
            joint->color[1] = joint->color[2] = joint->color[0];
        } else {
            joint->color[1] += static_cast<float>(std::rand() % 100) * s.m_colorRange[1] * 0.01f;
            joint->color[2] += static_cast<float>(std::rand() % 100) * s.m_colorRange[2] * 0.01f;
        }
    }
    joint->halfWidth = s.m_sizeBase[0];
    return joint;
}

void CParticleBeam::BirthMany(int count)
{
    // A negative count reads as unsigned, that is, without limit.
    const unsigned limit = static_cast<unsigned>(count);
    for (unsigned born = 0; born < limit && m_joints.HasFree(); ++born)
        Birth();
}

bool CParticleBeam::Update(long long timeMs)
{
    const ParticleEmitterSettings& s = m_settings;
    if (s.m_emitterAutomatic && !m_stopped && timeMs - m_emitClock > s.m_emitterEmitDelay) {
        BirthMany(s.m_emitterEmitCount);
        m_emitClock = timeMs;
    }

    const long long elapsed = timeMs - m_stepClock;
    if (elapsed < s.m_emitterDelay) {
        RebuildGeometry();
        return true;
    }

    // The delay is at least PARTICLEBEAM_MIN_DELAY (made safe at creation).
    const float f = static_cast<float>(elapsed) / static_cast<float>(s.m_emitterDelay);
    for (BeamJoint* joint = m_joints.GetActive(); joint;) {
        BeamJoint* next = joint->next;
        for (int i = 0; i < 3; ++i) {
            joint->velocity[i] += f * joint->acceleration[i];
            joint->position[i] += f * joint->velocity[i];
        }
        if (s.m_sizeChange)
            joint->halfWidth += f * s.m_sizeStep[0];
        if (s.m_colorChange)
            for (int c = 0; c < 3; ++c)
                joint->color[c] += f * s.m_colorStep[c];
        joint->life -= f * s.m_lifeStep;
        if (joint->life <= 0.0f)
            m_joints.Give(joint);
        joint = next;
    }

    BeamJoint* newest = m_joints.GetActive();
    if (s.m_emitterPosFixed && newest && newest->next)
        for (int i = 0; i < 3; ++i)
            newest->position[i] = m_position[i];

    RebuildGeometry();
    m_stepClock = timeMs;
    if (m_stopped)
        return m_joints.GetNumActive() > 0;
    return true;
}

void CParticleBeam::RebuildGeometry()
{
    const float* eye = View_Get().eye;
    for (int i = 0; i < 3; ++i)
        m_eye[i] = eye[i];
    m_numIndices = 6 * CountSegments();
    m_buildPending = true;
    BuildNow(false, 1);
}

int CParticleBeam::CountSegments() const
{
    const int joints = m_joints.GetNumActive();
    const int segments = joints > 1 ? joints - 1 : 0;
    return segments < m_quads.GetQuadCount() ? segments : m_quads.GetQuadCount();
}

int CParticleBeam::BeginBuild(bool drawing)
{
    if (!m_buildPending || drawing != m_quads.IsDirect() || m_mapped)
        return 0;
    m_buildPending = false;
    // Joints born or moved since the update are drawn where they are now.
    m_numIndices = 6 * CountSegments();
    m_mapped = m_quads.Map(m_numIndices / 6);
    // The joints are one chain, each segment starting where the last ended:
    // the strip is written in one piece.
    return m_mapped ? 1 : 0;
}

void CParticleBeam::EndBuild()
{
    m_quads.Unmap();
    m_mapped = nullptr;
}

void CParticleBeam::BuildRange(int /*begin*/, int /*end*/)
{
    if (!m_mapped)
        return;
    // Every build describes the whole strip anew. The vertices are only
    // written, never read back: a mapped buffer object is slow or undefined
    // to read. Alphas are left alone without life_alpha, at the quads' 1.
    const bool writeAlpha = m_settings.m_lifeAlpha;
    const int segmentCount = m_numIndices / 6;
    vertex_t* v = m_mapped;
    float older[2][3] = {};   // the last segment's older end: its side positions
    float olderColor[4] = {}; // and colour
    int segments = 0;
    for (const BeamJoint* p = m_joints.GetActive(); p && p->next && segments < segmentCount; p = p->next, v += 4) {
        const BeamJoint* q = p->next;
        float toEye[3], along[3], side[3];
        for (int i = 0; i < 3; ++i) {
            toEye[i] = m_eye[i] - q->position[i];
            along[i] = q->position[i] - p->position[i];
        }
        ParticleVector_Normalize(toEye);
        ParticleVector_Normalize(along);
        ParticleVector_Cross(side, toEye, along);
        ParticleVector_Normalize(side);

        // The newer end repeats the previous segment's older end, so the
        // strip stays continuous where the side direction turns.
        float newer[2][3], newerColor[4];
        if (segments == 0) {
            for (int i = 0; i < 3; ++i) {
                newer[0][i] = p->position[i] + p->halfWidth * side[i];
                newer[1][i] = p->position[i] - p->halfWidth * side[i];
            }
            for (int c = 0; c < 3; ++c)
                newerColor[c] = p->color[c];
            newerColor[3] = p->life;
        } else {
            for (int i = 0; i < 3; ++i) {
                newer[0][i] = older[0][i];
                newer[1][i] = older[1][i];
            }
            for (int c = 0; c < 4; ++c)
                newerColor[c] = olderColor[c];
        }
        for (int i = 0; i < 3; ++i) {
            older[0][i] = q->position[i] + q->halfWidth * side[i];
            older[1][i] = q->position[i] - q->halfWidth * side[i];
        }
        for (int c = 0; c < 3; ++c)
            olderColor[c] = q->color[c];
        olderColor[3] = q->life;

        const float* positions[4] = {newer[0], newer[1], older[0], older[1]};
        const float* colors[4] = {newerColor, newerColor, olderColor, olderColor};
        for (int corner = 0; corner < 4; ++corner) {
            for (int i = 0; i < 3; ++i)
                v[corner].position[i] = positions[corner][i];
            for (int c = 0; c < 3; ++c)
                v[corner].color[c] = colors[corner][c];
            if (writeAlpha)
                v[corner].color[3] = colors[corner][3];
        }
        ++segments;
    }
    m_numIndices = 6 * segments;
}

void CParticleBeam::Render()
{
    // The manager builds before drawing; a caller of its own gets it here.
    BuildNow(true, 1);
    VertexBuffer* buffer = m_quads.GetBuffer();
    // Segments whose vertices the buffer lacks (GL lost them) are not drawn.
    const int uploaded = 6 * m_quads.GetUploadedQuads();
    const int indices = m_numIndices < uploaded ? m_numIndices : uploaded;
    if (m_joints.GetNumActive() < 2 || !buffer || indices <= 0)
        return;
    const bool screenSpace = m_settings.m_emitter2d;
    const GLFunctions& gl = GL();
    buffer->Bind();
    if (screenSpace) {
        const ScreenInfo& screen = GetScreenInfo();
        gl.PushMatrix();
        gl.Scalef(screen.scaleX, screen.scaleY, 0.0f);
    }
    if (m_shader) {
        m_shader->Begin();
        while (m_shader->NextPass()) {
            m_shader->CurrentPass()->Apply();
            // The 2D space has y downwards, which turns the ribbon's winding
            // round; the pass's own culling switch still decides whether to cull.
            if (screenSpace)
                States().SetCullMode(GL_FRONT);
            buffer->Draw(indices);
            m_shader->AdvancePass();
        }
    }
    if (screenSpace)
        gl.PopMatrix();
    buffer->Unbind();
}

void CParticleBeam::Emit(int count)
{
    if (m_settings.m_emitterAutomatic)
        return;
    if (m_settings.m_emitterEmitFixed)
        count = m_settings.m_emitterEmitCount;
    BirthMany(count);
}

void CParticleBeam::SetTime(long long timeMs)
{
    m_emitClock = timeMs;
    m_stepClock = timeMs;
}

void CParticleBeam::SetBeamStart(const float position[3])
{
    BeamJoint* start = m_joints.GetActive() ? m_joints.GetActive() : Birth();
    if (!start)
        return; // an empty pool has no joint to place
    for (int i = 0; i < 3; ++i)
        start->position[i] = position[i];
}

void CParticleBeam::SetBeamEnd(const float position[3])
{
    BeamJoint* newest = m_joints.GetActive();
    BeamJoint* end = nullptr;
    if (!newest) {
        end = Birth();
    } else if (!newest->next) {
        // The joint there is the start: a newer one takes its place and the
        // old one becomes the end. Without room for a second joint the start
        // stays where it is.
        if (BeamJoint* start = Birth()) {
            for (int i = 0; i < 3; ++i)
                start->position[i] = newest->position[i];
            end = newest;
        }
    } else {
        end = newest->next;
    }
    if (!end)
        return;
    for (int i = 0; i < 3; ++i)
        end->position[i] = position[i];
}

void CParticleBeam::SetPosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        m_position[i] = position[i];
}

void CParticleBeam::FreeResources()
{
    m_quads.Free();
    m_joints.Free();
    m_numIndices = 0;
    m_buildPending = false;
    m_mapped = nullptr;
}
