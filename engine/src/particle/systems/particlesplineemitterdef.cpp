/*
 * Describes the spline emitter's settings to the text parser and manages the definition's owned
 * curves. Six arrays bind each key to a field of ParticleSplineEmitterSettings with its type and
 * element count, and s_propertyTable groups them. The constructor and ApplyDefaults fill the
 * record and allocate one default curve per spline slot. DeleteCurves frees those curves before
 * every refill and at destruction. GetLongestLifeMs derives a particle's maximum life from the
 * life fields.
 */
#include "particle/systems/particlesplineemitterdef.h"

#include <cmath>

#include "math/spline/spline.h"
#include "particle/systems/particlesplineemitter.h"

// Every entry below names its field in ParticleSplineEmitterSettings, and its count matches the
// field's element count: 3 for the position curves, 4 for colour, 2 for size.
#define PROPERTY(...) PARTICLE_PROPERTY(ParticleSplineEmitterSettings, __VA_ARGS__)

namespace {

// numparticles carries a declared range of 0 to PARTICLESPLINEEMITTER_MAX_PARTICLES.
const ParserProperty s_emitterProperties[] = {
    PROPERTY("shader", String, "shader", 1, m_shader),
    PARTICLE_PROPERTY_RANGE(ParticleSplineEmitterSettings, "numparticles", Int, nullptr, 1, m_numParticles, 0,
                            PARTICLESPLINEEMITTER_MAX_PARTICLES),
    PROPERTY("emitter_once", Bool, nullptr, 1, m_emitterOnce),
    PROPERTY("emitter_mode", Int, "emitter_mode", 1, m_emitterMode),
    PROPERTY("emitter_radius", Float, nullptr, 1, m_emitterRadius),
    PROPERTY("emitter_automatic", Bool, nullptr, 1, m_emitterAutomatic),
    PROPERTY("emitter_delay", Float, nullptr, 1, m_emitterDelay),
    PROPERTY("emitter_count", Int, nullptr, 1, m_emitterCount),
    PARTICLE_PROPERTY_END,
};

const ParserProperty s_movementProperties[] = {
    PROPERTY("emitter_moves", Bool, nullptr, 1, m_emitterMoves),
    PROPERTY("emitter_movement_period", Float, nullptr, 1, m_emitterMovementPeriod),
    PROPERTY("emitter_movement_radius", Float, nullptr, 1, m_emitterMovementRadius),
    PROPERTY("emitter_position", Spline, "offset", 3, m_emitterPosition),
    PARTICLE_PROPERTY_END,
};

const ParserProperty s_lifeProperties[] = {
    PROPERTY("life_periodic", Bool, nullptr, 1, m_lifePeriodic),
    PROPERTY("life_time", Float, nullptr, 1, m_lifeTime),
    PROPERTY("life_range", Float, nullptr, 1, m_lifeRange),
    PROPERTY("life_random", Bool, nullptr, 1, m_lifeRandom),
    PARTICLE_PROPERTY_END,
};

const ParserProperty s_particleMovementProperties[] = {
    PROPERTY("align_to_velocity", Bool, nullptr, 1, m_alignToVelocity),
    PROPERTY("x_axis_fixed", Bool, nullptr, 1, m_xAxisFixed),
    PROPERTY("position_fixed", Bool, nullptr, 1, m_positionFixed),
    PROPERTY("acceleration", Float, nullptr, 3, m_acceleration),
    PROPERTY("velocity_base", Float, nullptr, 3, m_velocityBase),
    PROPERTY("velocity_range", Float, nullptr, 3, m_velocityRange),
    PROPERTY("velocity_random", Bool, nullptr, 1, m_velocityRandom),
    PARTICLE_PROPERTY_END,
};

const ParserProperty s_colorProperties[] = {
    PROPERTY("color", Spline, "color", 4, m_color),
    PARTICLE_PROPERTY_END,
};

const ParserProperty s_sizeProperties[] = {
    PROPERTY("size", Spline, "size", 2, m_size),
    PROPERTY("size_scale", Float, nullptr, 2, m_sizeScale),
    PARTICLE_PROPERTY_END,
};

// Every default curve: linear, one node at time 0.5 holding 0.5.
CSpline* DefaultCurve()
{
    CSpline* curve = new CLinearSpline;
    curve->AddNode(0.5f, SplineValue{0.5f, 0.5f, 0.5f});
    return curve;
}

} // namespace

// Each group pairs a heading with one of the arrays above. The list ends with a null pair, and
// each array ends with PARTICLE_PROPERTY_END.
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
    // Filling the defaults at once makes the nine curve pointers valid from construction.
    SetDefaults();
}

CParticleSplineEmitterDef::~CParticleSplineEmitterDef()
{
    DeleteCurves();
}

void CParticleSplineEmitterDef::DeleteCurves()
{
    ParticleSplineEmitterSettings& s = m_settings;
    // Each pointer is nulled after delete, so a later ApplyDefaults or the destructor never frees
    // it again. Deleting a null pointer does nothing, so slots that were never filled pass
    // through.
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

void CParticleSplineEmitterDef::ApplyDefaults()
{
    // The old curves go first, since the loops below overwrite every pointer with a fresh
    // allocation.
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
    // With the default size curves at 0.5, a particle's half-extents come to 0.5 x 5 = 2.5 units
    // on both axes.
    s.m_sizeScale[0] = s.m_sizeScale[1] = 5.0f;
}

long long CParticleSplineEmitterDef::GetLongestLifeMs() const
{
    const ParticleSplineEmitterSettings& s = m_settings;
    // Births deviate by up to (rand() % 200 - 100) hundredths of the range.
    const double seconds = s.m_lifeTime + (s.m_lifeRandom ? std::fabs(s.m_lifeRange) : 0.0);
    // The tests are written as negations so that a NaN total also yields 0, as do totals at or
    // below zero and any of 1e9 seconds or more.
    if (!(seconds > 0.0) || !(seconds < 1e9))
        return 0;
    // The result is rounded up to whole milliseconds. With m_lifeTime 1.0, m_lifeRange -0.3 and
    // m_lifeRandom set, seconds is 1.3 and the result 1300, since fabs drops the range's sign.
    return static_cast<long long>(std::ceil(seconds * 1000.0));
}
