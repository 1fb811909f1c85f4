// CParticleSystemDef: the definition of one particle system, the settings
// that an effect file stores and the editor edits; CParticleDefRef, the
// counted handle everything that keeps a definition holds it by.
//
// Each system type (particlesystemtype.h) derives one class, through
// TParticleSystemDef, holding a plain settings record that its property table
// describes; the text parser and the editor's property grid read and write
// that record at the table's offsets through GetData.
//
// Ownership. A definition counts its holders. A new definition carries one
// reference, its creator's. The creator either keeps it as a plain owner (a
// local, a unique_ptr: it deletes the definition itself) or hands it to a
// CParticleDefRef with reset, which takes that reference over; an effect's
// entries hold theirs so (particleeffect.h). Every other handle adds a
// reference of its own: live systems hold their definition by a reader
// handle (particlesystem.h), so a definition an effect drops while systems
// started from it still run stays valid until the last of them goes. The
// handle that drops the last reference of a definition its creator has handed
// over deletes it. A definition deleted outright by its plain owner while
// handles still hold it empties those handles, so none is ever left pointing
// at freed memory: a live system then sees no definition (the spline
// emitter, which reads its definition as it runs, stops drawing and finishes).
// Live systems never write into their definition; they take the spawn
// position as an argument and keep it themselves.
//
// Revision. Every edit of a definition ends with MarkChanged, which moves
// its revision on: SetDefaults and the effect loader call it, and so must
// anything that writes the record through GetData (the editor's property grid
// and spline editor). A live system that keeps something it read from its
// definition compares revisions and reads again when the revision has moved.
//
// A definition owns the curves in its record and deletes them with itself.
// The spawn position below is outside the record: never loaded or saved.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "core/basicparser.h"

class CParticleDefRef;

class CParticleSystemDef {
public:
    CParticleSystemDef() = default;
    CParticleSystemDef(const CParticleSystemDef&) = delete;
    CParticleSystemDef& operator=(const CParticleSystemDef&) = delete;
    // Empties the handles that still hold the definition (see above).
    virtual ~CParticleSystemDef();

    // Fills every field with the type's default values (replacing any curves
    // it owns) and marks the change.
    void SetDefaults();
    // The settings record that the type's property table describes. Whoever
    // writes into it calls MarkChanged when done.
    virtual void* GetData() = 0;
    virtual const void* GetData() const = 0;
    virtual int GetNumParticles() const = 0;
    virtual const std::string& GetShader() const = 0;
    // Milliseconds the longest-lived particle lives: once the system has run
    // that long its particles are all of its own making (what a loop must
    // start after). 0 for types whose particles do not age or live forever.
    virtual long long GetLongestLifeMs() const { return 0; }

    // Moves the revision on after an edit of the record.
    void MarkChanged() { ++m_revision; }
    // Starts at 0; wraps, so compare for equality only.
    unsigned GetRevision() const { return m_revision; }

    // References held: the creator's (until handed over) and one per handle.
    int GetRefCount() const { return (m_creatorHolds ? 1 : 0) + m_numHandles; }
    // Live systems holding the definition.
    int GetNumReaders() const { return m_numReaders; }
    // False once only live systems hold the definition: whoever owned it
    // (its creator, an effect) has let it go, so nobody edits or shows it.
    bool HasOwner() const { return m_creatorHolds || m_numHandles > m_numReaders; }

    // The position the newest system was started at by its type's factory:
    // a note for callers that look here, written by NoteSpawn only. It is no
    // setting and no live system reads it; each keeps its own
    // (CParticleSystem::GetSpawnPosition).
    mutable float m_spawnPosition[3] = {0.0f, 0.0f, 0.0f}; // world units
    void NoteSpawn(const float position[3]) const;

protected:
    // Writes the type's default values into the record.
    virtual void ApplyDefaults() = 0;

private:
    friend class CParticleDefRef;

    unsigned m_revision = 0;              // edits so far
    bool m_creatorHolds = true;           // the creator's reference is not handed over yet
    CParticleDefRef* m_handles = nullptr; // every handle holding the definition, newest first
    int m_numHandles = 0;                 // handles in that list
    int m_numReaders = 0;                 // of which live systems' reader handles
};

// A counted reference to a definition (see the ownership rule above). Named
// like the standard smart pointer whose place it took in the effect's
// entries: reset, get. Copies hold the same definition as another holder of
// the same kind; a moved-from handle is empty. Main thread only.
class CParticleDefRef {
public:
    CParticleDefRef() = default;
    ~CParticleDefRef() { Drop(); }
    CParticleDefRef(const CParticleDefRef& other);
    CParticleDefRef& operator=(const CParticleDefRef& other);
    CParticleDefRef(CParticleDefRef&& other) noexcept;
    CParticleDefRef& operator=(CParticleDefRef&& other) noexcept;

    // Holds definition as an owner, taking over its creator's reference when
    // the creator still has it (a definition fresh from new or a type's
    // CreateDefinition; a plain owner must not pass its own one here), and
    // then drops the definition held before. Null only drops.
    void reset(CParticleSystemDef* definition = nullptr);
    // Holds definition as a live system's reader: always a reference of its
    // own, never the creator's, and not an owner. Null only drops.
    void ResetReader(const CParticleSystemDef* definition);

    CParticleSystemDef* get() const { return m_definition; }
    CParticleSystemDef* operator->() const { return m_definition; }
    CParticleSystemDef& operator*() const { return *m_definition; }
    explicit operator bool() const { return m_definition != nullptr; }

private:
    friend class CParticleSystemDef;

    // Joins definition's list as a holder of that kind; the handle is empty.
    void Link(CParticleSystemDef* definition, bool reader);
    // Leaves the list of the definition held; deletes it when this was its
    // last reference.
    void Drop();
    // Leaves the list without counting down to a delete (the definition is going).
    void Unlink();

    CParticleSystemDef* m_definition = nullptr;
    bool m_reader = false;              // a live system's handle
    CParticleDefRef* m_prev = nullptr;  // neighbours in the definition's list
    CParticleDefRef* m_next = nullptr;
};

// The common part of every type's definition: the record, the interface over
// it and the factory of the type table. Derived is the definition class;
// Settings its record, which holds m_numParticles and m_shader.
template <class Derived, class Settings>
class TParticleSystemDef : public CParticleSystemDef {
public:
    void* GetData() override { return &m_settings; }
    const void* GetData() const override { return &m_settings; }
    int GetNumParticles() const override { return m_settings.m_numParticles; }
    const std::string& GetShader() const override { return m_settings.m_shader; }

    // The type table's CreateDefinition: a new definition, owned by the caller.
    static CParticleSystemDef* Create() { return new Derived; }

    Settings m_settings;
};

// One row of a property table over the record Record: keyword, parser type
// (Bool, Int, Float, String, Spline), editor hint, element count and field.
#define PARTICLE_PROPERTY(Record, name, type, hint, count, field) \
    {name, CBasicParser::eDataType_##type, hint, count, static_cast<int>(offsetof(Record, field))}
// The same for a number whose live systems hold it within minimum..maximum.
#define PARTICLE_PROPERTY_RANGE(Record, name, type, hint, count, field, minimum, maximum)                 \
    {name, CBasicParser::eDataType_##type, hint, count, static_cast<int>(offsetof(Record, field)), minimum, \
     maximum}
// The row of table named name; null when there is none.
const ParserProperty* ParticleSystem_FindProperty(const ParserGroup* table, const char* name);
// The row that ends a property list.
#define PARTICLE_PROPERTY_END {nullptr, 0, nullptr, 0, 0}
