#include "particle/systems/particlebeamdef.h"

#include <cstddef>

#define FIELD(name) static_cast<int>(offsetof(ParticleEmitterSettings, name))

static const ParserProperty s_sizeProperties[] = {
    {"size_base", CBasicParser::eDataType_Float, nullptr, 1, FIELD(m_sizeBase)},
    {"size_range", CBasicParser::eDataType_Float, nullptr, 1, FIELD(m_sizeRange)},
    {"size_step", CBasicParser::eDataType_Float, nullptr, 1, FIELD(m_sizeStep)},
    {"size_random", CBasicParser::eDataType_Bool, nullptr, 1, FIELD(m_sizeRandom)},
    {"size_change", CBasicParser::eDataType_Bool, nullptr, 1, FIELD(m_sizeChange)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserGroup CParticleBeamDef::s_propertyTable[] = {
    {"Emitter", CParticleEmitterDef::s_emitterProperties},
    {"Particle Life", CParticleEmitterDef::s_lifeProperties},
    {"Particle Velocity", CParticleEmitterDef::s_velocityProperties},
    {"Particle Color", CParticleEmitterDef::s_colorProperties},
    {"Particle Size", s_sizeProperties},
    {"Particle Rotation", CParticleEmitterDef::s_rotationProperties},
    {nullptr, nullptr},
};

void CParticleBeamDef::SetDefaults()
{
    // From the zeroed record: every default not set below is 0, false or empty
    // (emitter_xfixed and emitter_emitfixed included).
    ParticleEmitterSettings& s = m_settings;
    s = ParticleEmitterSettings();
    s.m_numParticles = 100;
    s.m_shader = "$default";
    s.m_emitterType = 0;
    s.m_emitterRadius = 10.0f;
    s.m_emitterDelay = 10;
    s.m_emitterEmitDelay = 20;
    s.m_emitterEmitCount = -1;
    s.m_emitterAutomatic = true;
    s.m_emitterPosFixed = true;
    s.m_lifeAlpha = true;
    s.m_lifeBase = 1.0f;
    s.m_lifeRange = 1.0f;
    s.m_lifeStep = 0.01f;
    s.m_colorBase[0] = s.m_colorBase[1] = s.m_colorBase[2] = 1.0f;
    s.m_sizeBase[0] = 1.0f;
    s.m_velocityMax = 1.0f;
}
