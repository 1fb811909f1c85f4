// How live systems hold their definitions: counted references that keep a
// dropped definition alive until its last system goes, settings that no live
// system writes into, and the revision through which a spline emitter sees
// edits. Run under AddressSanitizer: a definition freed too early is a
// use-after-free report, not a quiet pass.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "math/spline/spline.h"
#include "particle/particleeffect.h"
#include "particle/particletestsupport.h"
#include "particle/systems/particlebeamdef.h"
#include "particle/systems/particleflaredef.h"
#include "particle/systems/particlesplineemitter.h"
#include "particle/systems/particlesplineemitterdef.h"
#include "gl/glrecorder.h"

namespace {

const char* const TYPE_NAMES[] = {"emitter", "beam", "flare", "spline_emitter"};

int s_numDeleted = 0; // definitions of TCountedDef deleted so far

// A definition of type Def that counts its deletion.
template <class Def>
class TCountedDef : public Def {
public:
    ~TCountedDef() override { ++s_numDeleted; }
};

CParticleSystemDef* NewCountedDef(const std::string& type)
{
    if (type == "emitter")
        return new TCountedDef<CParticleEmitterDef>;
    if (type == "beam")
        return new TCountedDef<CParticleBeamDef>;
    if (type == "flare")
        return new TCountedDef<CParticleFlareDef>;
    return new TCountedDef<CParticleSplineEmitterDef>;
}

// Gives an entry a new definition of the named type with its defaults (a new
// plain one when definition is null), as the editor's type change does.
void SetType(ParticleEffectSystem* entry, const char* type, CParticleSystemDef* definition = nullptr)
{
    entry->type = ParticleSystem_FindType(type);
    entry->definition.reset(definition ? definition : entry->type->CreateDefinition());
    entry->definition->SetDefaults();
}

std::string SaveText(const CParticleEffect& effect)
{
    const std::string path = TestTempDir() + "/definitions.fx";
    EXPECT_TRUE(effect.Save(path.c_str(), false));
    return ReadFileText(path);
}

void SetConstantCurve(CSpline*& curve, float value)
{
    delete curve;
    curve = new CLinearSpline;
    curve->AddNode(0.0f, SplineValue{value, 0.0f, 0.0f});
}

class ParticleDefinitionTest : public ParticleRuntimeTest {
protected:
    void SetUp() override
    {
        ParticleRuntimeTest::SetUp();
        s_numDeleted = 0;
    }
};

} // namespace

TEST_F(ParticleDefinitionTest, LiveSystemsNeverWriteIntoTheirDefinition)
{
    UseNoShader();
    CParticleEffect effect;
    for (const char* type : TYPE_NAMES)
        SetType(effect.AddSystem(), type);
    // Values each live system makes safe in its own copy: none of that may
    // land in the definitions.
    for (int i : {0, 1}) {
        auto& s = *static_cast<ParticleEmitterSettings*>(effect.GetSystem(i)->definition->GetData());
        s.m_numParticles = 8;
        s.m_emitterDelay = 0;
        s.m_emitterEmitCount = 999;
        s.m_velocityMax = -1.0f;
        s.m_velocityRandom = true;
        s.m_velocityRange[0] = 2.0f;
        s.m_emitterAutomatic = true;
    }
    auto& flare = *static_cast<ParticleFlareSettings*>(effect.GetSystem(2)->definition->GetData());
    flare.m_distanceScale = true;
    flare.m_distanceDivisor = 0.0f;
    auto& spline = *static_cast<ParticleSplineEmitterSettings*>(effect.GetSystem(3)->definition->GetData());
    spline.m_emitterMoves = true;
    std::vector<unsigned> revisions;
    for (int i = 0; i < effect.GetNumSystems(); ++i) {
        effect.GetSystem(i)->definition->MarkChanged();
        revisions.push_back(effect.GetSystem(i)->definition->GetRevision());
    }
    const std::string before = SaveText(effect);

    CGLRecorder gl; // the systems draw (and go) without a GL context
    std::vector<std::unique_ptr<CParticleSystem>> systems;
    const float at[3] = {1, 2, 3}, moved[3] = {4, 5, 6}, velocity[3] = {0, 1, 0};
    for (int i = 0; i < effect.GetNumSystems(); ++i) {
        systems.emplace_back(effect.CreateInstance(i, at, 0.5f));
        ASSERT_NE(systems.back(), nullptr) << TYPE_NAMES[i];
        EXPECT_EQ(systems.back()->GetDefinition(), effect.GetSystem(i)->definition.get());
    }
    for (long long t = 500; t <= 2500; t += 50) {
        for (std::unique_ptr<CParticleSystem>& system : systems) {
            system->Update(t);
            system->Emit(3);
            system->SetPosition(t % 100 ? moved : at);
            system->SetVelocity(velocity);
            system->SetBeamStart(at);
            system->SetBeamEnd(moved);
            system->Render();
        }
    }
    for (std::unique_ptr<CParticleSystem>& system : systems) {
        system->Stop(true);
        system->Update(3000);
        system->FreeResources();
    }

    EXPECT_EQ(SaveText(effect), before);
    for (int i = 0; i < effect.GetNumSystems(); ++i)
        EXPECT_EQ(effect.GetSystem(i)->definition->GetRevision(), revisions[i]) << TYPE_NAMES[i];
}

TEST_F(ParticleDefinitionTest, ADroppedDefinitionLivesUntilItsLastSystemGoes)
{
    UseNoShader();
    enum EDrop { REMOVE, CLEAR, REPLACE, DESTROY };
    const char* const dropNames[] = {"RemoveSystem", "Clear", "definition replaced", "effect destroyed"};
    CParticleManager& manager = ParticleManager();
    for (const char* type : TYPE_NAMES) {
        for (EDrop drop : {REMOVE, CLEAR, REPLACE, DESTROY}) {
            SCOPED_TRACE(std::string(type) + ", " + dropNames[drop]);
            s_numDeleted = 0;
            std::unique_ptr<CParticleEffect> effect(new CParticleEffect);
            SetType(effect->AddSystem(), type, NewCountedDef(type));
            SetType(effect->AddSystem(), "emitter"); // moved down by RemoveSystem
            const float at[3] = {0, 0, 0};
            CParticleSystem* system = effect->CreateInstance(0, at, 0.0f);
            ASSERT_NE(system, nullptr);
            manager.Add(system);
            manager.Update(100);
            const CParticleSystemDef* definition = system->GetDefinition();
            ASSERT_EQ(definition, effect->GetSystem(0)->definition.get());
            const int numParticles = definition->GetNumParticles();
            const std::string shader = definition->GetShader();

            if (drop == REMOVE)
                effect->RemoveSystem(0);
            else if (drop == CLEAR)
                effect->Clear();
            else if (drop == REPLACE)
                SetType(effect->GetSystem(0), "emitter");
            else
                effect.reset();

            EXPECT_EQ(s_numDeleted, 0) << "deleted while a live system held it";
            EXPECT_EQ(system->GetDefinition(), definition);
            EXPECT_EQ(definition->GetNumParticles(), numParticles);
            EXPECT_EQ(definition->GetShader(), shader);
            EXPECT_FALSE(definition->HasOwner());
            EXPECT_EQ(definition->GetNumReaders(), 1);
            if (effect && drop == REMOVE) {
                EXPECT_EQ(effect->GetSystem(0)->definition->GetRefCount(), 1) << "the moved entry keeps its own";
            }
            {
                CGLRecorder gl;
                manager.Update(200);
                manager.Render();
            }
            // The spline emitter reads its definition as it runs: with its
            // effect gone it finishes; the others run on from their copies.
            const bool spline = std::string(type) == "spline_emitter";
            EXPECT_EQ(manager.Contains(system), !spline);
            EXPECT_EQ(s_numDeleted, spline ? 1 : 0);
            manager.Remove(system); // nothing when already dropped
            EXPECT_EQ(s_numDeleted, 1) << "the last holder deletes it, once";
            manager.Reset();
        }
    }
}

TEST_F(ParticleDefinitionTest, ASplineEmitterReadsAgainWhatItKeptOnceTheRevisionMoves)
{
    CParticleSplineEmitterDef def;
    ParticleSplineEmitterSettings& s = def.m_settings;
    SetConstantCurve(s.m_color[0], 1.0f);
    def.MarkChanged();
    const float at[3] = {0, 0, 0};
    CParticleSplineEmitter emitter(def, at, 0.0f);
    emitter.Emit(1);
    ASSERT_NE(emitter.GetFirstActive(), nullptr);
    EXPECT_EQ(emitter.GetFirstActive()->color[0], 1.0f) << "a new particle shows the curve's start";
    EXPECT_EQ(emitter.GetShader(), &m_shader);

    // The shader is looked up once per revision, not on every update.
    SetConstantCurve(s.m_color[0], 0.25f);
    s.m_shader = "another";
    UseNoShader(); // the lookup now finds nothing, whatever the name
    emitter.Update(100);
    EXPECT_EQ(emitter.GetShader(), &m_shader);

    def.MarkChanged();
    emitter.Emit(1);
    EXPECT_EQ(emitter.GetFirstActive()->color[0], 0.25f) << "the edited curve's start";
    EXPECT_EQ(emitter.GetShader(), nullptr) << "the edited shader name";
    EXPECT_EQ(m_shader.GetRefCount(), 0) << "the old shader was released";

    const unsigned revision = def.GetRevision();
    def.SetDefaults();
    EXPECT_NE(def.GetRevision(), revision);
    emitter.Emit(1);
    EXPECT_EQ(emitter.GetFirstActive()->color[0], 0.5f) << "the default curve's start";
    EXPECT_TRUE(emitter.Update(200));
}

TEST(ParticleDefRefTest, TheLastHolderDeletesAHandedOverDefinitionOnce)
{
    s_numDeleted = 0;
    CParticleSystemDef* def = new TCountedDef<CParticleFlareDef>;
    EXPECT_EQ(def->GetRefCount(), 1) << "its creator's";
    CParticleDefRef owner;
    owner.reset(def);
    EXPECT_EQ(def->GetRefCount(), 1) << "taken over, not added";
    {
        CParticleDefRef copy(owner);
        CParticleDefRef reader;
        reader.ResetReader(def);
        EXPECT_EQ(def->GetRefCount(), 3);
        EXPECT_EQ(def->GetNumReaders(), 1);
        CParticleDefRef moved(std::move(copy));
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved.get(), def);
        EXPECT_EQ(def->GetRefCount(), 3);
        owner.reset();
        moved = CParticleDefRef();
        EXPECT_EQ(def->GetRefCount(), 1);
        EXPECT_FALSE(def->HasOwner()) << "only a reader left";
        EXPECT_EQ(s_numDeleted, 0);
    }
    EXPECT_EQ(s_numDeleted, 1);

    // A plain owner deletes its definition itself; the handles still holding
    // it are emptied, and never delete it a second time.
    CParticleDefRef reader;
    {
        TCountedDef<CParticleFlareDef> local;
        reader.ResetReader(&local);
        CParticleDefRef second(reader);
        EXPECT_EQ(local.GetRefCount(), 3);
        EXPECT_TRUE(local.HasOwner());
    }
    EXPECT_FALSE(reader);
    EXPECT_EQ(s_numDeleted, 2);
    reader.reset();
    EXPECT_EQ(s_numDeleted, 2);
}
