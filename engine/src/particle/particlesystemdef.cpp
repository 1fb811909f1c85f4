/*
 * Manages particle definitions' lifetimes through CParticleDefRef handles kept in an intrusive
 * doubly linked list on each definition, plus the definition's creator flag. Link pushes a handle
 * at the list head and counts it, Unlink splices it out without deleting, and Drop deletes the
 * definition once neither the creator nor any handle holds it.
 */
#include "particle/particlesystemdef.h"

#include <cstring>
#include <utility>

const ParserProperty* ParticleSystem_FindProperty(const ParserGroup* table, const char* name)
{
    // Groups and properties each end at an entry with a null name; the first exact match across
    // all groups wins, and a null table gives null.
    for (const ParserGroup* group = table; group && group->name; ++group)
        for (const ParserProperty* property = group->properties; property && property->name; ++property)
            if (std::strcmp(property->name, name) == 0)
                return property;
    return nullptr;
}

// Each Unlink removes the list head, so the loop ends; the emptied handles later Drop nothing.
CParticleSystemDef::~CParticleSystemDef()
{
    // Reached with handles left only when a plain owner deletes the
    // definition while others still hold it.
    while (m_handles)
        m_handles->Unlink();
}

void CParticleSystemDef::NoteSpawn(const float position[3]) const
{
    for (int i = 0; i < 3; ++i)
        m_spawnPosition[i] = position[i];
}

void CParticleSystemDef::SetDefaults()
{
    ApplyDefaults();
    MarkChanged();
}

CParticleDefRef::CParticleDefRef(const CParticleDefRef& other)
{
    // The copy holds the definition as the same kind, owner or reader, and never takes the
    // creator's reference.
    Link(other.m_definition, other.m_reader);
}

CParticleDefRef& CParticleDefRef::operator=(const CParticleDefRef& other)
{
    if (this != &other && (m_definition != other.m_definition || m_reader != other.m_reader)) {
        // The new reference is taken before the old one goes: the two may be
        // the same definition, whose last reference this handle held.
        CParticleDefRef old(std::move(*this));
        Link(other.m_definition, other.m_reader);
    }
    return *this;
}

CParticleDefRef::CParticleDefRef(CParticleDefRef&& other) noexcept
{
    // Linking and then unlinking the source leaves the counts unchanged: a definition with one
    // handle goes to 2 and back to 1.
    Link(other.m_definition, other.m_reader);
    other.Unlink();
}

CParticleDefRef& CParticleDefRef::operator=(CParticleDefRef&& other) noexcept
{
    if (this != &other) {
        CParticleDefRef old(std::move(*this));
        Link(other.m_definition, other.m_reader);
        other.Unlink();
    }
    return *this;
}

void CParticleDefRef::reset(CParticleSystemDef* definition)
{
    // Already an owner handle of this definition, or empty and asked for null: nothing changes.
    if (definition == m_definition && !m_reader)
        return;
    CParticleDefRef old(std::move(*this));
    Link(definition, false);
    // Example: a fresh definition counts 1 for its creator; Link makes 2 and clearing the flag
    // brings it back to 1, now held by this handle.
    if (definition && definition->m_creatorHolds) {
        // Taken over: this handle now stands for the creator's reference.
        definition->m_creatorHolds = false;
    }
}

void CParticleDefRef::ResetReader(const CParticleSystemDef* definition)
{
    // Already a reader of this definition: nothing changes.
    if (definition == m_definition && m_reader)
        return;
    CParticleDefRef old(std::move(*this));
    // The handle changes only the count and the list, never the settings.
    Link(const_cast<CParticleSystemDef*>(definition), true);
}

void CParticleDefRef::Link(CParticleSystemDef* definition, bool reader)
{
    m_definition = definition;
    m_reader = reader;
    m_prev = nullptr;
    m_next = nullptr;
    if (!definition)
        return;
    // Link overwrites the handle's fields, so it must be empty first; every caller moves or
    // unlinks it beforehand.
    m_next = definition->m_handles;
    if (m_next)
        m_next->m_prev = this;
    definition->m_handles = this;
    ++definition->m_numHandles;
    if (reader)
        ++definition->m_numReaders;
}

void CParticleDefRef::Unlink()
{
    CParticleSystemDef* definition = m_definition;
    if (!definition)
        return;
    // A handle without a predecessor is the list head.
    if (m_prev)
        m_prev->m_next = m_next;
    else
        definition->m_handles = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    --definition->m_numHandles;
    if (m_reader)
        --definition->m_numReaders;
    m_definition = nullptr;
    m_reader = false;
    m_prev = nullptr;
    m_next = nullptr;
}

void CParticleDefRef::Drop()
{
    CParticleSystemDef* definition = m_definition;
    Unlink();
    // Deletes only when the creator has handed its reference over and the list is empty; a plain
    // owner still holding it keeps it alive.
    if (definition && !definition->m_creatorHolds && !definition->m_handles)
        delete definition;
}
