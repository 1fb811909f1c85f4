// The registry of particle system types: one static table, in the order
// "emitter", "beam", "flare", "spline_emitter", ended by an entry whose
// systemName is null. Each record names the type as effect files write it,
// points at its property table, and holds the factories of its definitions and
// live systems. The first record is the type of every system the editor adds.
//
// Names are compared exactly; effect files are lowered before they are looked up.
#pragma once

#include "core/basicparser.h"

class CParticleSystem;
class CParticleSystemDef;

#define PARTICLE_NUM_SYSTEM_TYPES 4 // records in the table, not counting its end

struct ParticleSystemType {
    const char* systemName;         // name in effect files; null ends the table
    const ParserGroup* properties;  // the property table of the type's definitions
    // A new definition, owned by the caller. Emitter, beam and flare
    // definitions start zeroed with an empty shader name; the spline
    // emitter's starts with its defaults.
    CParticleSystemDef* (*CreateDefinition)();
    // A new live system started from the definition at position, holding it
    // (particlesystemdef.h) and never writing into its settings; startTime is
    // in seconds. The definition's spawn-position note becomes position. This
    // is the seam for the live systems: it stays null for a type until its
    // live system exists, and callers check it.
    CParticleSystem* (*CreateInstance)(const CParticleSystemDef* definition, const float position[3],
                                       float startTime);
};

// The table; never null, ends with a null systemName.
const ParticleSystemType* ParticleSystem_GetTypes();
// The record whose systemName equals name; null when there is none.
const ParticleSystemType* ParticleSystem_FindType(const char* name);
// A new definition of the named type (owned by the caller); null when no type has the name.
CParticleSystemDef* ParticleSystem_CreateDefinition(const char* name);
