/*
 * Fills the emitter's property table, sets its defaults and makes a live system's copy of the
 * settings safe. Each PROPERTY and RANGED row binds a loaded name to a member of
 * ParticleEmitterSettings with its element count (1, 2 or 3), and RANGED adds a minimum and a
 * maximum. ParticleEmitterLimits_FromTable reads the numparticles and emitter_delay ranges back
 * out of such a table, so the bounds the editor clamps edits to and the bounds
 * ParticleEmitterSettings_MakeSafe applies come from the same rows. GetLongestLifeMs turns the
 * life settings into milliseconds.
 */
#include "particle/systems/particleemitterdef.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/console.h"
#include "particle/particlesystem.h"
#include "particle/systems/particleemitter.h"

#define PROPERTY(...) PARTICLE_PROPERTY(ParticleEmitterSettings, __VA_ARGS__)
#define RANGED(...) PARTICLE_PROPERTY_RANGE(ParticleEmitterSettings, __VA_ARGS__)

// The numparticles and emitter_delay rows carry the ranges that ParticleEmitterLimits_FromTable
// reads, so changing either bound here changes the limits it hands on.
const ParserProperty CParticleEmitterDef::s_emitterProperties[] = {
    RANGED("numparticles", Int, nullptr, 1, m_numParticles, 0, PARTICLEEMITTER_MAX_PARTICLES),
    PROPERTY("shader", String, "shader", 1, m_shader),
    PROPERTY("emitter_2d", Bool, nullptr, 1, m_emitter2d),
    PROPERTY("emitter_xfixed", Bool, nullptr, 1, m_emitterXFixed),
    PROPERTY("emitter_once", Bool, nullptr, 1, m_emitterOnce),
    PROPERTY("emitter_manual", Bool, nullptr, 1, m_emitterManual),
    RANGED("emitter_delay", Int, nullptr, 1, m_emitterDelay, PARTICLEEMITTER_MIN_DELAY, INT_MAX),
    PROPERTY("emitter_type", Int, nullptr, 1, m_emitterType),
    PROPERTY("emitter_radius", Float, nullptr, 1, m_emitterRadius),
    PROPERTY("emitter_emitfixed", Bool, nullptr, 1, m_emitterEmitFixed),
    RANGED("emitter_emitcount", Int, nullptr, 1, m_emitterEmitCount, -1, INT_MAX), // -1: all
    PROPERTY("emitter_perm", Bool, nullptr, 1, m_emitterPerm),
    PROPERTY("emitter_automatic", Bool, nullptr, 1, m_emitterAutomatic),
    PROPERTY("emitter_emitdelay", Int, nullptr, 1, m_emitterEmitDelay),
    PROPERTY("emitter_posfixed", Bool, nullptr, 1, m_emitterPosFixed),
    PARTICLE_PROPERTY_END,
};

const ParserProperty CParticleEmitterDef::s_lifeProperties[] = {
    PROPERTY("life_alpha", Bool, nullptr, 1, m_lifeAlpha),
    PROPERTY("life_base", Float, nullptr, 1, m_lifeBase),
    PROPERTY("life_range", Float, nullptr, 1, m_lifeRange),
    PROPERTY("life_step", Float, nullptr, 1, m_lifeStep),
    PROPERTY("life_random", Bool, nullptr, 1, m_lifeRandom),
    PROPERTY("colordeath", Bool, nullptr, 1, m_colorDeath),
    PARTICLE_PROPERTY_END,
};

const ParserProperty CParticleEmitterDef::s_velocityProperties[] = {
    PROPERTY("velocity_base", Float, nullptr, 3, m_velocityBase),
    PROPERTY("velocity_range", Float, nullptr, 3, m_velocityRange),
    PROPERTY("velocity_random", Bool, nullptr, 1, m_velocityRandom),
    RANGED("velocity_max", Float, nullptr, 1, m_velocityMax, 0.0, HUGE_VAL),
    PROPERTY("acceleration", Float, nullptr, 3, m_acceleration),
    PARTICLE_PROPERTY_END,
};

const ParserProperty CParticleEmitterDef::s_colorProperties[] = {
    PROPERTY("color_base", Float, "color", 3, m_colorBase),
    PROPERTY("color_range", Float, nullptr, 3, m_colorRange),
    PROPERTY("color_step", Float, nullptr, 3, m_colorStep),
    PROPERTY("color_random", Bool, nullptr, 1, m_colorRandom),
    PROPERTY("color_change", Bool, nullptr, 1, m_colorChange),
    PROPERTY("color_proportional", Bool, nullptr, 1, m_colorProportional),
    PARTICLE_PROPERTY_END,
};

// Unlike the other groups, this one is file-local and has no class member, so only s_propertyTable
// in this file lists it; a table built from the class's shared groups cannot include it.
static const ParserProperty s_sizeProperties[] = {
    PROPERTY("size_base", Float, nullptr, 2, m_sizeBase),
    PROPERTY("size_range", Float, nullptr, 2, m_sizeRange),
    PROPERTY("size_step", Float, nullptr, 2, m_sizeStep),
    PROPERTY("size_random", Bool, nullptr, 1, m_sizeRandom),
    PROPERTY("size_change", Bool, nullptr, 1, m_sizeChange),
    PROPERTY("size_proportional", Bool, nullptr, 1, m_sizeProportional),
    PARTICLE_PROPERTY_END,
};

const ParserProperty CParticleEmitterDef::s_rotationProperties[] = {
    PROPERTY("rotation_base", Float, nullptr, 3, m_rotationBase),
    PROPERTY("rotation_range", Float, nullptr, 3, m_rotationRange),
    PROPERTY("rotation_step", Float, nullptr, 3, m_rotationStep),
    PROPERTY("rotation_random", Bool, nullptr, 1, m_rotationRandom),
    PROPERTY("rotation_change", Bool, nullptr, 1, m_rotationChange),
    PROPERTY("rotation_enable", Bool, nullptr, 1, m_rotationEnable),
    PARTICLE_PROPERTY_END,
};

// The closing {nullptr, nullptr} row marks the end for code that walks the groups.
const ParserGroup CParticleEmitterDef::s_propertyTable[] = {
    {"Emitter", s_emitterProperties},
    {"Particle Life", s_lifeProperties},
    {"Particle Velocity", s_velocityProperties},
    {"Particle Color", s_colorProperties},
    {"Particle Size", s_sizeProperties},
    {"Particle Rotation", s_rotationProperties},
    {nullptr, nullptr},
};

void ParticleEmitterSettings_SetDefaults(ParticleEmitterSettings& s)
{
    // From the zeroed record: every default not set below is 0, false or empty.
    s = ParticleEmitterSettings();
    // With these defaults, 100 slots are stepped every 10 ms, and a life of 1 losing 0.01 per step
    // lasts about 100 steps, roughly one second; life_random is off, so the range of 1 adds
    // nothing.
    s.m_numParticles = 100;
    s.m_shader = "$default";
    s.m_emitterDelay = 10;
    s.m_emitterType = 0;
    s.m_emitterRadius = 10.0f;
    // -1 means all: each emission uses the whole pool.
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

void CParticleEmitterDef::ApplyDefaults()
{
    ParticleEmitterSettings_SetDefaults(m_settings);
}

ParticleEmitterLimits ParticleEmitterLimits_FromTable(const ParserGroup* table, const char* countName,
                                                      const char* stepName)
{
    // The row names are fixed here; countName and stepName are only copied into the limits for the
    // warnings.
    const ParserProperty* count = ParticleSystem_FindProperty(table, "numparticles");
    const ParserProperty* delay = ParticleSystem_FindProperty(table, "emitter_delay");
    ParticleEmitterLimits limits = {PARTICLEEMITTER_MAX_PARTICLES, PARTICLEEMITTER_MIN_DELAY, countName, stepName};
    // A maximum of INT_MAX means the row sets no cap, and a minimum of INT_MIN sets no floor;
    // either case, or a missing row, keeps the compile-time limit.
    if (count && count->maximum < INT_MAX)
        limits.maxCount = static_cast<int>(count->maximum);
    if (delay && delay->minimum > INT_MIN)
        limits.minDelay = static_cast<int>(delay->minimum);
    return limits;
}

void ParticleEmitterSettings_MakeSafe(ParticleEmitterSettings& s, const ParticleEmitterLimits& limits)
{
    s.m_numParticles = ParticleSystem_ClampCount(s.m_numParticles, limits.maxCount, limits.countName);
    // For example, emitter_delay 0 with minDelay 1 prints the warning and becomes 1.
    if (s.m_emitterDelay < limits.minDelay) {
        Console().PrintWarning("%s step of %i ms is too short, using %i ms.\n", limits.stepName, s.m_emitterDelay,
                               limits.minDelay);
        s.m_emitterDelay = limits.minDelay;
    }
    // The pool is clamped first, so this compares against the final size. With a pool of 100, an
    // emitcount of -7 becomes -1, 150 becomes 100, and 40 stays 40.
    if (s.m_emitterEmitCount < 0)
        s.m_emitterEmitCount = -1;
    else if (s.m_emitterEmitCount > s.m_numParticles)
        s.m_emitterEmitCount = s.m_numParticles;
    // Written as a negated test so that NaN also fails it and is zeroed along with negative
    // values.
    if (!(s.m_velocityMax > 0.0f))
        s.m_velocityMax = 0.0f;
}

// Worked example: base 2, step 0.5 and delay 10 give 4 steps, 40 ms. With life_random and a range
// of 1, the life is 2.99 and ceil(5.98) = 6 steps, 60 ms. A negative range adds nothing.
long long CParticleEmitterDef::GetLongestLifeMs() const
{
    const ParticleEmitterSettings& s = m_settings;
    // Births add (rand() % 100) hundredths of the range: 0.99 at most.
    const double life = s.m_lifeBase + (s.m_lifeRandom ? 0.99 * std::max(s.m_lifeRange, 0.0f) : 0.0);
    // These cases return 0: a step of 0, below 0 or NaN never lowers the life, a life at or below
    // 0 has nothing to spend, and a delay of 0 or less gives no time per step.
    if (!(s.m_lifeStep > 0.0f) || !(life > 0.0) || s.m_emitterDelay <= 0)
        return 0;
    const double steps = std::ceil(life / s.m_lifeStep);
    // The product is tested in double first, so a huge step count returns 0 instead of overflowing
    // the long long multiplication.
    return steps * s.m_emitterDelay < 1e12 ? static_cast<long long>(steps) * s.m_emitterDelay : 0;
}
