// CParticleSystemDef: the definition of one particle system, the settings
// that an effect file stores and the editor edits.
//
// Each system type (particlesystemtype.h) derives one class holding a plain
// settings record that its property table describes; the text parser and the
// editor's property grid read and write that record at the table's offsets
// through GetData. A live system is created from a definition and copies what
// it needs (the spline emitter keeps reading its definition's curves while it
// runs), so a definition must outlive the live systems started from it.
//
// A definition owns the splines in its record and deletes them with itself.
// Fields outside the table (the spawn position) are never loaded or saved.
#pragma once

#include <string>

class CParticleSystemDef {
public:
    CParticleSystemDef() = default;
    CParticleSystemDef(const CParticleSystemDef&) = delete;
    CParticleSystemDef& operator=(const CParticleSystemDef&) = delete;

    // Fills every field with the type's default values; replaces any curves it owns.
    virtual void SetDefaults() = 0;
    virtual ~CParticleSystemDef() = default;

    // The settings record that the type's property table describes.
    virtual void* GetData() = 0;
    virtual const void* GetData() const = 0;
    virtual int GetNumParticles() const = 0;
    virtual const std::string& GetShader() const = 0;

    float m_spawnPosition[3] = {0.0f, 0.0f, 0.0f}; // world units; written when a live system is created here
};
