// The beam's definition: settings of a ribbon whose joints are born at the
// emitter and move, fade and widen like emitter particles.
//
// The record is the emitter's (ParticleEmitterSettings) and the property table
// has the emitter's groups and names, except that "Particle Size" holds single
// floats: element 0 of the emitter's size pairs (the ribbon's half-width and
// its step). Element 1 and m_sizeProportional are not part of a beam and stay 0.
#pragma once

#include "particle/systems/particleemitterdef.h"

class CParticleBeamDef : public CParticleSystemDef {
public:
    void SetDefaults() override;
    void* GetData() override { return &m_settings; }
    const void* GetData() const override { return &m_settings; }
    int GetNumParticles() const override { return m_settings.m_numParticles; }
    const std::string& GetShader() const override { return m_settings.m_shader; }

    static CParticleSystemDef* Create() { return new CParticleBeamDef; }

    ParticleEmitterSettings m_settings; // numparticles counts the ribbon's joints

    static const ParserGroup s_propertyTable[];
};
