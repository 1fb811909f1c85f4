// The beam's definition: settings of a ribbon whose joints are born at the
// emitter and move, fade and widen like emitter particles.
//
// The record is the emitter's (ParticleEmitterSettings) and the property table
// has the emitter's groups and names, except that "Particle Size" holds single
// floats: element 0 of the emitter's size pairs (the ribbon's half-width and
// its step). Element 1 and m_sizeProportional are not part of a beam and stay 0.
#pragma once

#include "particle/systems/particleemitterdef.h"

// The record's numparticles counts the ribbon's joints.
class CParticleBeamDef : public TParticleSystemDef<CParticleBeamDef, ParticleEmitterSettings> {
public:
    static const ParserGroup s_propertyTable[];

protected:
    void ApplyDefaults() override;
};
