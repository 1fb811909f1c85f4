/*
 * Gives the flare definition its parser table, one "Flare" group binding each file key to a
 * ParticleFlareSettings field, and the defaults set before a file's values.
 */
#include "particle/systems/particleflaredef.h"

#define PROPERTY(...) PARTICLE_PROPERTY(ParticleFlareSettings, __VA_ARGS__)

static const ParserProperty s_flareProperties[] = {
    PROPERTY("shader", String, "shader", 1, m_shader),
    PROPERTY("screencentric", Bool, nullptr, 1, m_screenCentric),
    PROPERTY("screenedgefade", Bool, nullptr, 1, m_screenEdgeFade),
    PROPERTY("fadeout", Bool, nullptr, 1, m_fadeOut),
    PROPERTY("fadeoutrate", Float, nullptr, 1, m_fadeOutRate),
    PROPERTY("sizeout", Bool, nullptr, 1, m_sizeOut),
    PROPERTY("sizeoutrate", Float, nullptr, 1, m_sizeOutRate),
    PROPERTY("distancescale", Bool, nullptr, 1, m_distanceScale),
    PROPERTY("distancedivisor", Float, nullptr, 1, m_distanceDivisor),
    PARTICLE_PROPERTY_END,
};

const ParserGroup CParticleFlareDef::s_propertyTable[] = {
    {"Flare", s_flareProperties},
    {nullptr, nullptr},
};

void CParticleFlareDef::ApplyDefaults()
{
    ParticleFlareSettings& s = m_settings;
    // Starting from a fresh settings value also resets the fields outside the table:
    // m_numParticles to 1 and m_distanceOffset to 0.
    s = ParticleFlareSettings();
    s.m_shader = "$default";
    s.m_screenCentric = false;
    s.m_screenEdgeFade = false;
    s.m_fadeOut = true;
    // The rates are negative: at -0.05 an off-screen flare fades from full intensity to nothing
    // over 20 drawn frames.
    s.m_fadeOutRate = -0.05f;
    s.m_sizeOut = true;
    s.m_sizeOutRate = -0.03f;
    s.m_distanceScale = true;
    s.m_distanceDivisor = 100.0f;
}
