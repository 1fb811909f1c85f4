#include "particle/systems/particleflaredef.h"

#include <cstddef>

#define FIELD(name) static_cast<int>(offsetof(ParticleFlareSettings, name))

static const ParserProperty s_flareProperties[] = {
    {"shader", CBasicParser::eDataType_String, "shader", 1, FIELD(m_shader)},
    {"screencentric", CBasicParser::eDataType_Bool, nullptr, 1, FIELD(m_screenCentric)},
    {"screenedgefade", CBasicParser::eDataType_Bool, nullptr, 1, FIELD(m_screenEdgeFade)},
    {"fadeout", CBasicParser::eDataType_Bool, nullptr, 1, FIELD(m_fadeOut)},
    {"fadeoutrate", CBasicParser::eDataType_Float, nullptr, 1, FIELD(m_fadeOutRate)},
    {"sizeout", CBasicParser::eDataType_Bool, nullptr, 1, FIELD(m_sizeOut)},
    {"sizeoutrate", CBasicParser::eDataType_Float, nullptr, 1, FIELD(m_sizeOutRate)},
    {"distancescale", CBasicParser::eDataType_Bool, nullptr, 1, FIELD(m_distanceScale)},
    {"distancedivisor", CBasicParser::eDataType_Float, nullptr, 1, FIELD(m_distanceDivisor)},
    {nullptr, 0, nullptr, 0, 0},
};

const ParserGroup CParticleFlareDef::s_propertyTable[] = {
    {"Flare", s_flareProperties},
    {nullptr, nullptr},
};

void CParticleFlareDef::SetDefaults()
{
    ParticleFlareSettings& s = m_settings;
    s = ParticleFlareSettings();
    s.m_shader = "$default";
    s.m_screenCentric = false;
    s.m_screenEdgeFade = false;
    s.m_fadeOut = true;
    s.m_fadeOutRate = -0.05f;
    s.m_sizeOut = true;
    s.m_sizeOutRate = -0.03f;
    s.m_distanceScale = true;
    s.m_distanceDivisor = 100.0f;
}
