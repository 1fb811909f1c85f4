// The emitter's definition: settings of a fixed pool of camera-facing
// particles born at or around a point and changed by constant steps every
// simulation step.
//
// ParticleEmitterSettings is the record that the property table describes; the
// beam (particlebeamdef.h) uses the same record and shares every group of the
// table except "Particle Size". New definitions hold zeros and an empty shader
// name until SetDefaults or a load fills them.
#pragma once

#include "particle/particlesystemdef.h"

struct ParticleEmitterSettings {
    // Emitter
    int m_numParticles = 0;         // pool size, >= 0
    std::string m_shader;           // shader of every quad
    bool m_emitter2d = false;       // particles live in the 640 x 480 virtual screen
    bool m_emitterXFixed = false;   // camera-facing quads keep world Y as up
    bool m_emitterOnce = false;     // starts stopped: only the particles emitted at creation live
    bool m_emitterManual = false;   // particles come only from Emit
    int m_emitterDelay = 0;         // ms per simulation step
    int m_emitterType = 0;          // birth position: 0 at the emitter, 1 in a box, other: where the slot was
    float m_emitterRadius = 0.0f;   // half-size of the birth box, world units
    bool m_emitterEmitFixed = false; // Emit always emits m_emitterEmitCount
    int m_emitterEmitCount = 0;     // particles per emission, -1 all
    bool m_emitterPerm = false;     // never finishes unless stopped
    bool m_emitterAutomatic = false; // emits every m_emitterEmitDelay ms
    int m_emitterEmitDelay = 0;     // ms between automatic emissions
    bool m_emitterPosFixed = false; // moving the emitter moves every slot
    // Particle Life
    bool m_lifeAlpha = false;       // vertex alpha follows the life
    float m_lifeBase = 0.0f;        // life at birth
    float m_lifeRange = 0.0f;       // random addition with m_lifeRandom
    float m_lifeStep = 0.0f;        // life lost per step, 0 endless
    bool m_lifeRandom = false;
    bool m_colorDeath = false;      // a particle also dies when red, green and blue are below 0
    // Particle Velocity (distance per step)
    float m_velocityBase[3] = {0.0f, 0.0f, 0.0f};
    float m_velocityRange[3] = {0.0f, 0.0f, 0.0f};
    bool m_velocityRandom = false;
    float m_velocityMax = 0.0f;     // length limit of a randomised birth velocity
    float m_acceleration[3] = {0.0f, 0.0f, 0.0f}; // added to the velocity each step
    // Particle Color (red, green, blue; 1 is full)
    float m_colorBase[3] = {0.0f, 0.0f, 0.0f};
    float m_colorRange[3] = {0.0f, 0.0f, 0.0f};
    float m_colorStep[3] = {0.0f, 0.0f, 0.0f};
    bool m_colorRandom = false;
    bool m_colorChange = false;
    bool m_colorProportional = false; // green and blue take red's random value
    // Particle Size (half-width, half-height; the beam uses element 0 as its half-width)
    float m_sizeBase[2] = {0.0f, 0.0f};
    float m_sizeRange[2] = {0.0f, 0.0f};
    float m_sizeStep[2] = {0.0f, 0.0f};
    bool m_sizeRandom = false;
    bool m_sizeChange = false;
    bool m_sizeProportional = false; // the height takes the width's random value
    // Particle Rotation (degrees; of the emitter, not of each particle)
    float m_rotationBase[3] = {0.0f, 0.0f, 0.0f};
    float m_rotationRange[3] = {0.0f, 0.0f, 0.0f}; // read by nothing
    float m_rotationStep[3] = {0.0f, 0.0f, 0.0f};
    bool m_rotationRandom = false;  // read by nothing
    bool m_rotationChange = false;
    bool m_rotationEnable = false;  // quads lie in the emitter's rotated frame
};

// The emitter's default values (the beam starts from them too).
void ParticleEmitterSettings_SetDefaults(ParticleEmitterSettings& settings);

// What a live system over this record (emitter, beam) accepts, and the words
// its warnings use. The numbers are the ranges of the system type's property
// table (ParticleEmitterLimits_FromTable), which the editor clamps edits to.
struct ParticleEmitterLimits {
    int maxCount;          // numparticles above this is lowered to it
    int minDelay;          // ms; a shorter emitter_delay is lengthened to it
    const char* countName; // what the pool holds: "Emitter particle", "Beam joint"
    const char* stepName;  // "Emitter", "Beam"
};

// Makes a live system's copy of the record safe, so that no definition can
// hang, crash or poison a simulation:
// - numparticles outside 0..maxCount is clamped, with a warning;
// - emitter_delay below minDelay ms becomes minDelay (with a warning), so the
//   steps stay tied to the clock and never divide by zero;
// - any negative emitter_emitcount becomes -1 (all), and one above the pool
//   becomes the pool size;
// - velocity_max that is not above 0 becomes 0, so the limit never divides
//   by zero.
void ParticleEmitterSettings_MakeSafe(ParticleEmitterSettings& settings, const ParticleEmitterLimits& limits);
// The limits that the numparticles and emitter_delay rows of table give.
ParticleEmitterLimits ParticleEmitterLimits_FromTable(const ParserGroup* table, const char* countName,
                                                      const char* stepName);

class CParticleEmitterDef : public TParticleSystemDef<CParticleEmitterDef, ParticleEmitterSettings> {
public:
    // Outline box drawn around the emitter with r_drawParticleBoxes; never
    // loaded or saved, absent unless a caller sets it.
    bool m_hasOutlineBox = false;
    float m_outlineMins[3] = {0.0f, 0.0f, 0.0f}; // world units, relative to the emitter
    float m_outlineMaxs[3] = {0.0f, 0.0f, 0.0f};

    static const ParserGroup s_propertyTable[];
    // The groups the beam shares, over the same record.
    static const ParserProperty s_emitterProperties[];
    static const ParserProperty s_lifeProperties[];
    static const ParserProperty s_velocityProperties[];
    static const ParserProperty s_colorProperties[];
    static const ParserProperty s_rotationProperties[];

    // The life at birth (base plus the largest random addition) spent in
    // steps of m_lifeStep, one step every m_emitterDelay ms.
    long long GetLongestLifeMs() const override;

protected:
    void ApplyDefaults() override;
};
