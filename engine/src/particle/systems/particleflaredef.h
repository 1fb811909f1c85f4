// The flare's definition: a lens flare, a chain of screen-space sprites (one
// per pass of its shader) along the line from a point through the screen
// centre, fading and shrinking while the point is off screen. It has no
// particles.
#pragma once

#include "particle/particlesystemdef.h"

struct ParticleFlareSettings {
    int m_numParticles = 1;          // always 1; not in the table
    std::string m_shader;            // one sprite per shader pass
    bool m_screenCentric = false;    // the chain starts at the screen centre
    bool m_screenEdgeFade = false;   // fades towards the screen edges
    bool m_fadeOut = false;          // fades while off screen instead of vanishing at once
    float m_fadeOutRate = 0.0f;      // added to the intensity per drawn frame off screen, <= 0
    bool m_sizeOut = false;          // shrinks while off screen
    float m_sizeOutRate = 0.0f;      // added to the size factor per drawn frame off screen, <= 0
    bool m_distanceScale = false;    // sprites shrink with the distance from the camera
    float m_distanceDivisor = 0.0f;  // distance (world units) drawn at scale 1, > 0
    float m_distanceOffset = 0.0f;   // subtracted from the distance; not in the table
};

class CParticleFlareDef : public TParticleSystemDef<CParticleFlareDef, ParticleFlareSettings> {
public:
    static const ParserGroup s_propertyTable[];

protected:
    void ApplyDefaults() override;
};
