// The spline emitter's definition: particles whose colour and size follow
// curves over their age, from an emitter that may travel along a closed path
// given by three position curves. Times are in seconds.
//
// Nine curves live in the record, one per component, of which only the first
// value component is used: the path (x, y, z over one period, 0.5 the centre),
// the colour (red, green, blue, alpha over the age) and the size (width and
// height factors over the age). The definition owns them: a new definition,
// SetDefaults and the destructor create or delete them, and the text parser
// replaces them when it loads a curve, so every curve pointer is always valid.
// Live spline emitters read these curves while they run and hold the
// definition by a counted reference (particlesystemdef.h), so it outlives
// them; an edit shows in them once MarkChanged has moved the revision on.
#pragma once

#include "particle/particlesystemdef.h"

class CSpline;

// emitter_mode: where a particle is born.
enum ESplineEmitterMode {
    eSplineEmitterMode_Point = 0, // at the emitter
    eSplineEmitterMode_Sphere,    // on a sphere of radius emitter_radius around it
    eSplineEmitterMode_Box,       // in a box of half-size emitter_radius around it
    eSplineEmitterMode_Count
};

struct ParticleSplineEmitterSettings {
    ParticleSplineEmitterSettings() = default;
    // The curves are owned: a copy would delete them twice.
    ParticleSplineEmitterSettings(const ParticleSplineEmitterSettings&) = delete;
    ParticleSplineEmitterSettings& operator=(const ParticleSplineEmitterSettings&) = delete;

    // Emitter Properties
    std::string m_shader;
    int m_numParticles = 0;            // pool size, >= 0
    bool m_emitterOnce = false;        // one burst only
    int m_emitterMode = 0;             // ESplineEmitterMode
    float m_emitterRadius = 0.0f;      // world units
    bool m_emitterAutomatic = false;   // emits m_emitterCount every m_emitterDelay
    float m_emitterDelay = 0.0f;       // seconds between automatic emissions
    int m_emitterCount = 0;            // particles per automatic emission
    // Emitter Movement
    bool m_emitterMoves = false;           // the emitter follows m_emitterPosition
    float m_emitterMovementPeriod = 0.0f;  // seconds for one pass along the path
    float m_emitterMovementRadius = 0.0f;  // half-size of the path's box, world units
    CSpline* m_emitterPosition[3] = {nullptr, nullptr, nullptr}; // x, y, z over the period, 0..1
    // Life
    bool m_lifePeriodic = false;       // an expired particle starts a new life where it is
    float m_lifeTime = 0.0f;           // seconds
    float m_lifeRange = 0.0f;          // random deviation with m_lifeRandom, seconds
    bool m_lifeRandom = false;
    // Movement
    bool m_alignToVelocity = false;    // the quad's long axis follows the velocity
    bool m_xAxisFixed = false;         // camera-facing quads keep world Y as up
    bool m_positionFixed = false;      // particles sit on the emitter
    float m_acceleration[3] = {0.0f, 0.0f, 0.0f};  // units per second squared
    float m_velocityBase[3] = {0.0f, 0.0f, 0.0f};  // units per second
    float m_velocityRange[3] = {0.0f, 0.0f, 0.0f}; // random addition with m_velocityRandom
    bool m_velocityRandom = false;
    // Color: red, green, blue, alpha over the age (0..1)
    CSpline* m_color[4] = {nullptr, nullptr, nullptr, nullptr};
    // Size: width and height factors over the age, times m_sizeScale = half-extents
    CSpline* m_size[2] = {nullptr, nullptr};
    float m_sizeScale[2] = {0.0f, 0.0f};
};

class CParticleSplineEmitterDef
    : public TParticleSystemDef<CParticleSplineEmitterDef, ParticleSplineEmitterSettings> {
public:
    // Unlike the other types, a new spline emitter already holds its defaults.
    CParticleSplineEmitterDef();
    ~CParticleSplineEmitterDef() override;

    static const ParserGroup s_propertyTable[];

    // m_lifeTime plus the largest random deviation; periodic particles live
    // on, but each life starts the same way, so one life is still the answer.
    long long GetLongestLifeMs() const override;

protected:
    void ApplyDefaults() override;

private:
    void DeleteCurves();
};
