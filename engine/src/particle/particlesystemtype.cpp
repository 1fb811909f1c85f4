/*
 * Maps the type names written in effect files to each type's property table and its definition and
 * live-system factories, through one static table ending in a null entry. Lookup is a linear
 * exact-name search, and definition creation passes straight to the found type's factory.
 */
#include "particle/particlesystemtype.h"

#include <cstring>

#include "particle/systems/particlebeam.h"
#include "particle/systems/particlebeamdef.h"
#include "particle/systems/particleemitter.h"
#include "particle/systems/particleemitterdef.h"
#include "particle/systems/particleflare.h"
#include "particle/systems/particleflaredef.h"
#include "particle/systems/particlesplineemitter.h"
#include "particle/systems/particlesplineemitterdef.h"

// One slot larger than the type count, for the null entry that ends every scan.
static const ParticleSystemType s_systemTypes[PARTICLE_NUM_SYSTEM_TYPES + 1] = {
    {"emitter", CParticleEmitterDef::s_propertyTable, CParticleEmitterDef::Create, CParticleEmitter::CreateInstance},
    {"beam", CParticleBeamDef::s_propertyTable, CParticleBeamDef::Create, CParticleBeam::CreateInstance},
    {"flare", CParticleFlareDef::s_propertyTable, CParticleFlareDef::Create, CParticleFlare::CreateInstance},
    {"spline_emitter", CParticleSplineEmitterDef::s_propertyTable, CParticleSplineEmitterDef::Create,
     CParticleSplineEmitter::CreateInstance},
    {nullptr, nullptr, nullptr, nullptr},
};

const ParticleSystemType* ParticleSystem_GetTypes()
{
    return s_systemTypes;
}

const ParticleSystemType* ParticleSystem_FindType(const char* name)
{
    if (!name)
        return nullptr;
    // The scan stops at the null-named last entry, so an unknown name gives null.
    for (const ParticleSystemType* type = s_systemTypes; type->systemName; ++type)
        if (std::strcmp(type->systemName, name) == 0)
            return type;
    return nullptr;
}

CParticleSystemDef* ParticleSystem_CreateDefinition(const char* name)
{
    const ParticleSystemType* type = ParticleSystem_FindType(name);
    // The caller owns the new definition; an unknown or null name yields null.
    return type ? type->CreateDefinition() : nullptr;
}
