/*
 * Describes the beam's settings to the parser and sets their defaults. The emitter's property
 * groups are reused except "Particle Size". Defaults start from the emitter's and then switch a
 * few values for a beam.
 */
#include "particle/systems/particlebeamdef.h"

#define PROPERTY(...) PARTICLE_PROPERTY(ParticleEmitterSettings, __VA_ARGS__)

// A count of 1 binds only element 0 of each size pair (the ribbon's half-width and its step), so
// element 1 is never read from a definition.
static const ParserProperty s_sizeProperties[] = {
    PROPERTY("size_base", Float, nullptr, 1, m_sizeBase),
    PROPERTY("size_range", Float, nullptr, 1, m_sizeRange),
    PROPERTY("size_step", Float, nullptr, 1, m_sizeStep),
    PROPERTY("size_random", Bool, nullptr, 1, m_sizeRandom),
    PROPERTY("size_change", Bool, nullptr, 1, m_sizeChange),
    PARTICLE_PROPERTY_END,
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

void CParticleBeamDef::ApplyDefaults()
{
    // The emitter's, except that a beam emits by itself and drags its newest
    // joint along; a ribbon has a width only.
    ParticleEmitterSettings& s = m_settings;
    // Emitter defaults come first so that the overrides below replace them.
    ParticleEmitterSettings_SetDefaults(s);
    s.m_emitterAutomatic = true;
    s.m_emitterPosFixed = true;
    s.m_sizeBase[1] = 0.0f;
}
