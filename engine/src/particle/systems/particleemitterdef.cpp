#include "particle/systems/particleemitterdef.h"

#include <cstddef>

#define FIELD(name) static_cast<int>(offsetof(ParticleEmitterSettings, name))

namespace {

const int BOOL = CBasicParser::eDataType_Bool;
const int INT = CBasicParser::eDataType_Int;
const int FLOAT = CBasicParser::eDataType_Float;
const int STRING = CBasicParser::eDataType_String;

} // namespace

const ParserProperty CParticleEmitterDef::s_emitterProperties[] = {
    {"numparticles", INT, nullptr, 1, FIELD(m_numParticles)},
    {"shader", STRING, "shader", 1, FIELD(m_shader)},
    {"emitter_2d", BOOL, nullptr, 1, FIELD(m_emitter2d)},
    {"emitter_xfixed", BOOL, nullptr, 1, FIELD(m_emitterXFixed)},
    {"emitter_once", BOOL, nullptr, 1, FIELD(m_emitterOnce)},
    {"emitter_manual", BOOL, nullptr, 1, FIELD(m_emitterManual)},
    {"emitter_delay", INT, nullptr, 1, FIELD(m_emitterDelay)},
    {"emitter_type", INT, nullptr, 1, FIELD(m_emitterType)},
    {"emitter_radius", FLOAT, nullptr, 1, FIELD(m_emitterRadius)},
    {"emitter_emitfixed", BOOL, nullptr, 1, FIELD(m_emitterEmitFixed)},
    {"emitter_emitcount", INT, nullptr, 1, FIELD(m_emitterEmitCount)},
    {"emitter_perm", BOOL, nullptr, 1, FIELD(m_emitterPerm)},
    {"emitter_automatic", BOOL, nullptr, 1, FIELD(m_emitterAutomatic)},
    {"emitter_emitdelay", INT, nullptr, 1, FIELD(m_emitterEmitDelay)},
    {"emitter_posfixed", BOOL, nullptr, 1, FIELD(m_emitterPosFixed)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty CParticleEmitterDef::s_lifeProperties[] = {
    {"life_alpha", BOOL, nullptr, 1, FIELD(m_lifeAlpha)},
    {"life_base", FLOAT, nullptr, 1, FIELD(m_lifeBase)},
    {"life_range", FLOAT, nullptr, 1, FIELD(m_lifeRange)},
    {"life_step", FLOAT, nullptr, 1, FIELD(m_lifeStep)},
    {"life_random", BOOL, nullptr, 1, FIELD(m_lifeRandom)},
    {"colordeath", BOOL, nullptr, 1, FIELD(m_colorDeath)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty CParticleEmitterDef::s_velocityProperties[] = {
    {"velocity_base", FLOAT, nullptr, 3, FIELD(m_velocityBase)},
    {"velocity_range", FLOAT, nullptr, 3, FIELD(m_velocityRange)},
    {"velocity_random", BOOL, nullptr, 1, FIELD(m_velocityRandom)},
    {"velocity_max", FLOAT, nullptr, 1, FIELD(m_velocityMax)},
    {"acceleration", FLOAT, nullptr, 3, FIELD(m_acceleration)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty CParticleEmitterDef::s_colorProperties[] = {
    {"color_base", FLOAT, "color", 3, FIELD(m_colorBase)},
    {"color_range", FLOAT, nullptr, 3, FIELD(m_colorRange)},
    {"color_step", FLOAT, nullptr, 3, FIELD(m_colorStep)},
    {"color_random", BOOL, nullptr, 1, FIELD(m_colorRandom)},
    {"color_change", BOOL, nullptr, 1, FIELD(m_colorChange)},
    {"color_proportional", BOOL, nullptr, 1, FIELD(m_colorProportional)},
    {nullptr, 0, nullptr, 0, 0},
};

static const ParserProperty s_sizeProperties[] = {
    {"size_base", FLOAT, nullptr, 2, FIELD(m_sizeBase)},
    {"size_range", FLOAT, nullptr, 2, FIELD(m_sizeRange)},
    {"size_step", FLOAT, nullptr, 2, FIELD(m_sizeStep)},
    {"size_random", BOOL, nullptr, 1, FIELD(m_sizeRandom)},
    {"size_change", BOOL, nullptr, 1, FIELD(m_sizeChange)},
    {"size_proportional", BOOL, nullptr, 1, FIELD(m_sizeProportional)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserProperty CParticleEmitterDef::s_rotationProperties[] = {
    {"rotation_base", FLOAT, nullptr, 3, FIELD(m_rotationBase)},
    {"rotation_range", FLOAT, nullptr, 3, FIELD(m_rotationRange)},
    {"rotation_step", FLOAT, nullptr, 3, FIELD(m_rotationStep)},
    {"rotation_random", BOOL, nullptr, 1, FIELD(m_rotationRandom)},
    {"rotation_change", BOOL, nullptr, 1, FIELD(m_rotationChange)},
    {"rotation_enable", BOOL, nullptr, 1, FIELD(m_rotationEnable)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserGroup CParticleEmitterDef::s_propertyTable[] = {
    {"Emitter", s_emitterProperties},
    {"Particle Life", s_lifeProperties},
    {"Particle Velocity", s_velocityProperties},
    {"Particle Color", s_colorProperties},
    {"Particle Size", s_sizeProperties},
    {"Particle Rotation", s_rotationProperties},
    {nullptr, nullptr},
};

void CParticleEmitterDef::SetDefaults()
{
    // From the zeroed record: every default not set below is 0, false or empty.
    ParticleEmitterSettings& s = m_settings;
    s = ParticleEmitterSettings();
    s.m_numParticles = 100;
    s.m_shader = "$default";
    s.m_emitterDelay = 10;
    s.m_emitterType = 0;
    s.m_emitterRadius = 10.0f;
    s.m_emitterEmitCount = -1;
    s.m_emitterEmitDelay = 20;
    s.m_lifeAlpha = true;
    s.m_lifeBase = 1.0f;
    s.m_lifeRange = 1.0f;
    s.m_lifeStep = 0.01f;
    s.m_velocityMax = 1.0f;
    s.m_colorBase[0] = s.m_colorBase[1] = s.m_colorBase[2] = 1.0f;
    s.m_sizeBase[0] = s.m_sizeBase[1] = 1.0f;
}
