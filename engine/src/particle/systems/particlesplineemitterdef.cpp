#include "particle/systems/particlesplineemitterdef.h"

#include <algorithm>
#include <cstddef>

#include "math/spline/spline.h"
#include "particle/systems/particlesplineemitter.h"

#define FIELD(name) static_cast<int>(offsetof(ParticleSplineEmitterSettings, name))

namespace {

const int BOOL = CBasicParser::eDataType_Bool;
const int INT = CBasicParser::eDataType_Int;
const int FLOAT = CBasicParser::eDataType_Float;
const int STRING = CBasicParser::eDataType_String;
const int SPLINE = CBasicParser::eDataType_Spline;

const ParserProperty s_emitterProperties[] = {
    {"shader", STRING, "shader", 1, FIELD(m_shader)},
    {"numparticles", INT, nullptr, 1, FIELD(m_numParticles)},
    {"emitter_once", BOOL, nullptr, 1, FIELD(m_emitterOnce)},
    {"emitter_mode", INT, "emitter_mode", 1, FIELD(m_emitterMode)},
    {"emitter_radius", FLOAT, nullptr, 1, FIELD(m_emitterRadius)},
    {"emitter_automatic", BOOL, nullptr, 1, FIELD(m_emitterAutomatic)},
    {"emitter_delay", FLOAT, nullptr, 1, FIELD(m_emitterDelay)},
    {"emitter_count", INT, nullptr, 1, FIELD(m_emitterCount)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty s_movementProperties[] = {
    {"emitter_moves", BOOL, nullptr, 1, FIELD(m_emitterMoves)},
    {"emitter_movement_period", FLOAT, nullptr, 1, FIELD(m_emitterMovementPeriod)},
    {"emitter_movement_radius", FLOAT, nullptr, 1, FIELD(m_emitterMovementRadius)},
    {"emitter_position", SPLINE, "offset", 3, FIELD(m_emitterPosition)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty s_lifeProperties[] = {
    {"life_periodic", BOOL, nullptr, 1, FIELD(m_lifePeriodic)},
    {"life_time", FLOAT, nullptr, 1, FIELD(m_lifeTime)},
    {"life_range", FLOAT, nullptr, 1, FIELD(m_lifeRange)},
    {"life_random", BOOL, nullptr, 1, FIELD(m_lifeRandom)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty s_particleMovementProperties[] = {
    {"align_to_velocity", BOOL, nullptr, 1, FIELD(m_alignToVelocity)},
    {"x_axis_fixed", BOOL, nullptr, 1, FIELD(m_xAxisFixed)},
    {"position_fixed", BOOL, nullptr, 1, FIELD(m_positionFixed)},
    {"acceleration", FLOAT, nullptr, 3, FIELD(m_acceleration)},
    {"velocity_base", FLOAT, nullptr, 3, FIELD(m_velocityBase)},
    {"velocity_range", FLOAT, nullptr, 3, FIELD(m_velocityRange)},
    {"velocity_random", BOOL, nullptr, 1, FIELD(m_velocityRandom)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty s_colorProperties[] = {
    {"color", SPLINE, "color", 4, FIELD(m_color)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty s_sizeProperties[] = {
    {"size", SPLINE, "size", 2, FIELD(m_size)},
    {"size_scale", FLOAT, nullptr, 2, FIELD(m_sizeScale)},
    {nullptr, 0, nullptr, 0, 0},
};

// Every default curve: linear, one node at time 0.5 holding 0.5.
CSpline* DefaultCurve()
{
    CSpline* curve = new CLinearSpline;
    curve->AddNode(0.5f, SplineValue{0.5f, 0.5f, 0.5f});
    return curve;
}

} // namespace

const ParserGroup CParticleSplineEmitterDef::s_propertyTable[] = {
    {"Emitter Properties", s_emitterProperties},
    {"Emitter Movement", s_movementProperties},
    {"Life", s_lifeProperties},
    {"Movement", s_particleMovementProperties},
    {"Color", s_colorProperties},
    {"Size", s_sizeProperties},
    {nullptr, nullptr},
};

CParticleSplineEmitterDef::CParticleSplineEmitterDef()
{
    SetDefaults();
}

CParticleSplineEmitterDef::~CParticleSplineEmitterDef()
{
    for (CParticleSplineEmitter* reader : m_readers)
        reader->DetachDefinition();
    m_readers.clear();
    DeleteCurves();
}

void CParticleSplineEmitterDef::AttachReader(CParticleSplineEmitter* reader)
{
    if (reader && std::find(m_readers.begin(), m_readers.end(), reader) == m_readers.end())
        m_readers.push_back(reader);
}

void CParticleSplineEmitterDef::DetachReader(CParticleSplineEmitter* reader)
{
    m_readers.erase(std::remove(m_readers.begin(), m_readers.end(), reader), m_readers.end());
}

void CParticleSplineEmitterDef::DeleteCurves()
{
    ParticleSplineEmitterSettings& s = m_settings;
    for (CSpline*& curve : s.m_emitterPosition) {
        delete curve;
        curve = nullptr;
    }
    for (CSpline*& curve : s.m_color) {
        delete curve;
        curve = nullptr;
    }
    for (CSpline*& curve : s.m_size) {
        delete curve;
        curve = nullptr;
    }
}

void CParticleSplineEmitterDef::SetDefaults()
{
    DeleteCurves();
    ParticleSplineEmitterSettings& s = m_settings;
    s.m_shader = "$default";
    s.m_numParticles = 20;
    s.m_emitterOnce = false;
    s.m_emitterMode = eSplineEmitterMode_Point;
    s.m_emitterRadius = 10.0f;
    s.m_emitterAutomatic = true;
    s.m_emitterDelay = 0.1f;
    s.m_emitterCount = 1;
    s.m_emitterMoves = false;
    s.m_emitterMovementPeriod = 5.0f;
    s.m_emitterMovementRadius = 10.0f;
    for (CSpline*& curve : s.m_emitterPosition)
        curve = DefaultCurve();
    s.m_lifePeriodic = false;
    s.m_lifeTime = 1.0f;
    s.m_lifeRange = 0.0f;
    s.m_lifeRandom = false;
    s.m_alignToVelocity = false;
    s.m_xAxisFixed = false;
    s.m_positionFixed = false;
    for (int i = 0; i < 3; ++i) {
        s.m_acceleration[i] = 0.0f;
        s.m_velocityBase[i] = 0.0f;
        s.m_velocityRange[i] = 0.0f;
    }
    s.m_velocityRandom = false;
    for (CSpline*& curve : s.m_color)
        curve = DefaultCurve();
    for (CSpline*& curve : s.m_size)
        curve = DefaultCurve();
    s.m_sizeScale[0] = s.m_sizeScale[1] = 5.0f;
}
