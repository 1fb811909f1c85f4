/*
 * Tests the particle system type table: four types in a fixed order, exact-name lookup, the
 * property groups and hints an editor reads, where each property sits in its settings record, and
 * the state of a definition just after it is created. The type table, each group list and each
 * property list end in an entry whose name is null. Every loop here stops on that entry.
 * ParticleSystem_FindType hands out pointers into the same table that ParticleSystem_GetTypes
 * returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "math/spline/spline.h"
#include "particle/particlesystemdef.h"
#include "particle/particlesystemtype.h"
#include "particle/systems/particlebeamdef.h"
#include "particle/systems/particleemitterdef.h"
#include "particle/systems/particleflaredef.h"
#include "particle/systems/particlesplineemitterdef.h"

namespace {

// Walks every group until the group with a null name, and inside each group every property until
// the one with a null name. It returns the first exact strcmp match, so a name used in two groups
// yields the earlier one. It returns nullptr when no group holds the name.
const ParserProperty* FindProperty(const ParserGroup* groups, const char* name)
{
    for (; groups->name; ++groups)
        for (const ParserProperty* p = groups->properties; p->name; ++p)
            if (std::strcmp(p->name, name) == 0)
                return p;
    return nullptr;
}

} // namespace

TEST(ParticleSystemTypeTest, TableOrderAndLookup)
{
    const ParticleSystemType* types = ParticleSystem_GetTypes();
    // The table index must match this order, and FindType must return the table entry itself, not
    // a copy, because the pointers are compared.
    const char* const names[] = {"emitter", "beam", "flare", "spline_emitter"};
    for (int i = 0; i < PARTICLE_NUM_SYSTEM_TYPES; ++i) {
        EXPECT_STREQ(types[i].systemName, names[i]);
        EXPECT_EQ(ParticleSystem_FindType(names[i]), &types[i]);
        ASSERT_NE(types[i].CreateDefinition, nullptr);
        ASSERT_NE(types[i].properties, nullptr);
    }
    // Reads one entry past the last type: the terminating entry with a null systemName.
    EXPECT_EQ(types[PARTICLE_NUM_SYSTEM_TYPES].systemName, nullptr);

    // Names are compared exactly: files are lowered before the lookup.
    for (const char* name : {"Emitter", "spline emitter", "", "beams"})
        EXPECT_EQ(ParticleSystem_FindType(name), nullptr) << name;
    // A null name gives null instead of a crash, and CreateDefinition on an unknown name gives
    // null as well.
    EXPECT_EQ(ParticleSystem_FindType(nullptr), nullptr);
    EXPECT_EQ(ParticleSystem_CreateDefinition("smoke"), nullptr);
}

TEST(ParticleSystemTypeTest, GroupsAndHintsForTheEditor)
{
    // Expected group names in table order; beam lists the same six groups as emitter.
    const struct {
        const char* type;
        std::vector<std::string> groups;
    } tables[] = {
        {"emitter",
         {"Emitter", "Particle Life", "Particle Velocity", "Particle Color", "Particle Size", "Particle Rotation"}},
        {"beam", {"Emitter", "Particle Life", "Particle Velocity", "Particle Color", "Particle Size", "Particle Rotation"}},
        {"flare", {"Flare"}},
        {"spline_emitter", {"Emitter Properties", "Emitter Movement", "Life", "Movement", "Color", "Size"}},
    };
    for (const auto& t : tables) {
        std::vector<std::string> groups;
        // The result of FindType is dereferenced unchecked; the first test guarantees these four
        // names resolve.
        for (const ParserGroup* g = ParticleSystem_FindType(t.type)->properties; g->name; ++g)
            groups.push_back(g->name);
        EXPECT_EQ(groups, t.groups) << t.type;
    }

    // Each row holds the data type constant, the element count (3 floats for an RGB colour, 4
    // spline channels for spline_emitter's colour) and the editor hint, where null means the
    // property must carry no hint. Beam's size_base has count 1 where emitter's has 2.
    const struct {
        const char* type;
        const char* property;
        int dataType;
        int count;
        const char* hint;
    } properties[] = {
        {"emitter", "shader", CBasicParser::eDataType_String, 1, "shader"},
        {"emitter", "color_base", CBasicParser::eDataType_Float, 3, "color"},
        {"emitter", "emitter_type", CBasicParser::eDataType_Int, 1, nullptr},
        {"emitter", "size_base", CBasicParser::eDataType_Float, 2, nullptr},
        {"beam", "size_base", CBasicParser::eDataType_Float, 1, nullptr},
        {"beam", "color_base", CBasicParser::eDataType_Float, 3, "color"},
        {"flare", "shader", CBasicParser::eDataType_String, 1, "shader"},
        {"spline_emitter", "emitter_mode", CBasicParser::eDataType_Int, 1, "emitter_mode"},
        {"spline_emitter", "emitter_position", CBasicParser::eDataType_Spline, 3, "offset"},
        {"spline_emitter", "color", CBasicParser::eDataType_Spline, 4, "color"},
        {"spline_emitter", "size", CBasicParser::eDataType_Spline, 2, "size"},
        {"spline_emitter", "size_scale", CBasicParser::eDataType_Float, 2, nullptr},
        {"spline_emitter", "emitter_delay", CBasicParser::eDataType_Float, 1, nullptr},
    };
    for (const auto& p : properties) {
        const ParserProperty* found = FindProperty(ParticleSystem_FindType(p.type)->properties, p.property);
        ASSERT_NE(found, nullptr) << p.type << " " << p.property;
        EXPECT_EQ(found->type, p.dataType) << p.type << " " << p.property;
        EXPECT_EQ(found->count, p.count) << p.type << " " << p.property;
        if (p.hint)
            EXPECT_STREQ(found->hint, p.hint) << p.type << " " << p.property;
        else
            EXPECT_EQ(found->hint, nullptr) << p.type << " " << p.property;
    }
    // Checks absence as well as presence: beam has no size_proportional and flare has no
    // numparticles.
    EXPECT_EQ(FindProperty(ParticleSystem_FindType("beam")->properties, "size_proportional"), nullptr);
    EXPECT_EQ(FindProperty(ParticleSystem_FindType("flare")->properties, "numparticles"), nullptr);
}

// Every offset of every table lands inside its record and no two properties overlap.
TEST(ParticleSystemTypeTest, PropertiesFillDistinctPartsOfTheRecord)
{
    // Beam fills the same ParticleEmitterSettings record as emitter, so its offsets are checked
    // against that size.
    const struct {
        const char* type;
        size_t recordSize;
    } records[] = {{"emitter", sizeof(ParticleEmitterSettings)},
                   {"beam", sizeof(ParticleEmitterSettings)},
                   {"flare", sizeof(ParticleFlareSettings)},
                   {"spline_emitter", sizeof(ParticleSplineEmitterSettings)}};
    // Indexed by a property's type number, which the loop requires to be 1 to 6; slot 0 is unused.
    const size_t elementSize[] = {0, sizeof(char), sizeof(bool), sizeof(int), sizeof(float), sizeof(std::string),
                                  sizeof(CSpline*)};
    for (const auto& r : records) {
        // One flag per byte of the record. A byte claimed twice is an overlap, and bytes no
        // property claims, such as padding, are allowed.
        std::vector<bool> used(r.recordSize, false);
        for (const ParserGroup* g = ParticleSystem_FindType(r.type)->properties; g->name; ++g) {
            for (const ParserProperty* p = g->properties; p->name; ++p) {
                ASSERT_GE(p->type, 1);
                ASSERT_LE(p->type, 6);
                // The bytes a property covers run from offset up to offset + element size × count.
                // For example, a three-float property at offset 16 with 4-byte floats ends at 28,
                // and that end must not pass the record size.
                size_t end = static_cast<size_t>(p->offset) + elementSize[p->type] * static_cast<size_t>(p->count);
                ASSERT_LE(end, r.recordSize) << r.type << " " << p->name;
                for (size_t b = static_cast<size_t>(p->offset); b < end; ++b) {
                    EXPECT_FALSE(used[b]) << r.type << " " << p->name << " overlaps";
                    used[b] = true;
                }
            }
        }
    }
}

TEST(ParticleSystemTypeTest, NewDefinitionsBeforeDefaults)
{
    // CreateDefinition returns an owning pointer, held here by unique_ptr. Without SetDefaults the
    // emitter's settings are still empty: no shader, zero particles, zero colour.
    std::unique_ptr<CParticleSystemDef> emitter(ParticleSystem_CreateDefinition("emitter"));
    auto* e = dynamic_cast<CParticleEmitterDef*>(emitter.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_settings.m_shader, "");
    EXPECT_EQ(e->m_settings.m_numParticles, 0);
    EXPECT_EQ(e->m_settings.m_colorBase[0], 0.0f);
    EXPECT_FALSE(e->m_hasOutlineBox);
    // GetData exposes the settings record, the same record the property offsets index into.
    EXPECT_EQ(e->GetData(), &e->m_settings);

    std::unique_ptr<CParticleSystemDef> flare(ParticleSystem_CreateDefinition("flare"));
    // Even before defaults, a flare reports one particle.
    EXPECT_EQ(flare->GetNumParticles(), 1);
    EXPECT_EQ(flare->GetShader(), "");
    std::unique_ptr<CParticleSystemDef> beam(ParticleSystem_CreateDefinition("beam"));
    EXPECT_NE(dynamic_cast<CParticleBeamDef*>(beam.get()), nullptr);

    // The spline emitter is the one type that starts with its defaults, curves included.
    std::unique_ptr<CParticleSystemDef> spline(ParticleSystem_CreateDefinition("spline_emitter"));
    auto* s = dynamic_cast<CParticleSplineEmitterDef*>(spline.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetShader(), "$default");
    EXPECT_EQ(s->GetNumParticles(), 20);
    // One curve is taken from each of three settings arrays. Each must be a linear spline with a
    // single node at time 0.5, which evaluates to 0.5 at time 0.
    for (CSpline* curve : {s->m_settings.m_emitterPosition[0], s->m_settings.m_color[3], s->m_settings.m_size[1]}) {
        ASSERT_NE(curve, nullptr);
        EXPECT_STREQ(curve->GetTypeName(), "linear");
        ASSERT_EQ(curve->GetNumNodes(), 1);
        EXPECT_EQ(curve->GetNode(0).time, 0.5f);
        EXPECT_EQ(curve->Evaluate(0.0f).x, 0.5f);
    }

    // SetDefaults replaces curves that a load or an edit changed.
    CSpline* edited = s->m_settings.m_color[0];
    // AddNode makes the curve two nodes long. The check then reads the pointer again from
    // m_settings, not through edited, so it holds whether SetDefaults resets the curve or swaps in
    // another.
    edited->AddNode(1.0f, SplineValue{1.0f, 1.0f, 1.0f});
    s->SetDefaults();
    EXPECT_EQ(s->m_settings.m_color[0]->GetNumNodes(), 1);
}
