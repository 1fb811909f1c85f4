// CParticleEffect: an ordered list of up to PARTICLE_EFFECT_MAX_SYSTEMS
// particle system definitions, each with its type; what an effect file (.fx)
// holds and what the editor edits.
//
// The effect file, exactly as Save writes it:
//
//   #Auto-generated particle effect file.
//   (empty line)
//   #Particle System 1
//   {
//   <tab>class "emitter"
//   (per group: an empty line, <tab>#Heading, then <tab>name values... per property)
//   }
//   (empty line)
//   #Particle System 2 ...
//
// Load reads it line by line: letters are lowered, "#" comments and empty lines
// are skipped, and a carriage return counts as a blank, so CRLF and LF files
// read alike. Outside a block only "{" is accepted; inside, a "class NAME" line
// (anywhere) gives the type and every other line is a property line; "}" closes
// the block and appends the system when a class was given. Loading does not
// apply defaults: properties missing from the file keep what the type's
// CreateDefinition gave them. Messages name the file and the line, where the
// line counts non-empty lines only.
//
// Each entry holds its definition by a counted reference (particlesystemdef.h)
// and live systems started from it hold one of their own, so a definition the
// effect drops (RemoveSystem, Clear, a type change, destroying the effect)
// stays valid until the last system started from it goes: nobody has to reset
// the particle manager first. A spline emitter, which reads its definition as
// it runs, finishes at its next update once the effect has let its definition
// go. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "particle/particlesystemdef.h"
#include "particle/particlesystemtype.h"

class CFile;
class CParticleSystem;

// Load drops every further block and AddSystem refuses, both with an error.
#define PARTICLE_EFFECT_MAX_SYSTEMS 16

struct ParticleEffectSystem {
    const ParticleSystemType* type = nullptr; // never null while the entry is in use
    CParticleDefRef definition;               // of that type; never null while in use
};

class CParticleEffect {
public:
    CParticleEffect();
    ~CParticleEffect();
    CParticleEffect(const CParticleEffect&) = delete;
    CParticleEffect& operator=(const CParticleEffect&) = delete;

    int GetNumSystems() const { return m_numSystems; }
    // The entry at id < GetNumSystems(); out of range is an assertion and gives null.
    ParticleEffectSystem* GetSystem(int id);
    const ParticleEffectSystem* GetSystem(int id) const;
    const ParticleSystemType* GetSystemTypes() const { return m_systemTypes; }

    // Appends a system of the first registered type with its defaults; null at the limit.
    ParticleEffectSystem* AddSystem();
    // Drops the entry's definition and moves the later entries down.
    void RemoveSystem(int id);
    // Drops every definition.
    void Clear();
    // A new live system of the entry at passNum, at position, started at
    // startTime (seconds), holding the entry's definition. Null for an index
    // out of range (an assertion) or a type that has no live system.
    CParticleSystem* CreateInstance(int passNum, const float position[3], float startTime);

    // Appends the systems of an effect file (an operating-system path). Returns
    // true when the file was read and nothing was reported; false when it could
    // not be opened or read, or any error was printed (the systems that could be
    // read are appended all the same).
    bool Load(const char* path);
    // Writes the effect file, through the virtual file system when throughVfs.
    // The text goes to path + ".tmp" first and replaces the file only once it
    // is complete, so a failed save leaves the previous file as it was.
    // Returns false, after printing an error, when the file could not be written.
    bool Save(const char* path, bool throughVfs) const;

private:
    void HandleLine(const std::string& line);
    void LoadError(const char* format);
    bool WriteText(CFile& file) const;

    const ParticleSystemType* m_systemTypes;                  // the registry's table
    int m_numSystems = 0;                                     // 0..PARTICLE_EFFECT_MAX_SYSTEMS
    ParticleEffectSystem m_systems[PARTICLE_EFFECT_MAX_SYSTEMS];

    // Loader state. The path and the line stay after a load for AddSystem's message.
    unsigned char m_classes[256];          // CBasicParser's classes, carriage return a blank
    std::vector<std::string> m_words;      // words of the current line
    bool m_inBlock = false;
    const ParticleSystemType* m_pendingType = nullptr; // the current block's class
    std::string m_loadPath;                // path of the last load; empty before the first
    std::string m_blockText;               // the current block's lines, each ended by "\n"
    int m_lineNumber = 0;                  // non-empty lines read + 1; 0 before the first load
    int m_numLoadErrors = 0;               // errors printed by the current load
};
