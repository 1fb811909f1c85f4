// The particle manager and effect instances: ownership by reference counts,
// finished systems and dead instances, Reset, and what Render hands to GL
// (through the recording GL table, without a context).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "particle/effectinstance.h"
#include "particle/particleeffect.h"
#include "particle/particletestsupport.h"
#include "gl/glrecorder.h"

namespace {

// A live system that records what is done to it.
class CProbeSystem : public CParticleSystem {
public:
    // Each probe writes to the fixture's shared log, so tests can check the order of frees,
    // deletes, draws and box calls across several probes.
    explicit CProbeSystem(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
    ~CProbeSystem() override { m_log->push_back(m_name + " deleted"); }
    // Returning false tells the manager the system has finished; the time passed in is kept so
    // tests can see what the manager handed down.
    bool Update(long long timeMs) override
    {
        m_lastTime = timeMs;
        return m_alive;
    }
    void Render() override { m_log->push_back(m_name + " drawn"); }
    void DrawBounds() override { m_log->push_back(m_name + " box"); }
    void FreeResources() override { m_log->push_back(m_name + " freed"); }

    // Tests set this to false to make the next manager update treat the probe as finished.
    bool m_alive = true;
    long long m_lastTime = -1;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class ParticleManagerTest : public ParticleRuntimeTest {
protected:
    // Allocated with new; once added, the manager's reference count decides when it is deleted.
    CProbeSystem* Probe(const char* name) { return new CProbeSystem(&m_log, name); }
    bool Logged(const std::string& line) const
    {
        return std::find(m_log.begin(), m_log.end(), line) != m_log.end();
    }
    // An effect of emitters, each edited by its own function.
    static void AddEmitter(CParticleEffect& effect, const std::function<void(ParticleEmitterSettings&)>& edit)
    {
        // AddSystem's entry holds an emitter definition, hence the cast. ASSERT_NE returns only
        // from this helper, not from the calling test.
        ParticleEffectSystem* entry = effect.AddSystem();
        ASSERT_NE(entry, nullptr);
        edit(static_cast<CParticleEmitterDef*>(entry->definition.get())->m_settings);
    }

    std::vector<std::string> m_log;
};

const float ORIGIN[3] = {0, 0, 0};

} // namespace

TEST_F(ParticleManagerTest, AddTakesAReferenceAndRemoveDeletesTheLastHolder)
{
    CParticleManager& manager = ParticleManager();
    CProbeSystem* alone = Probe("alone");
    CProbeSystem* shared = Probe("shared");
    manager.Add(alone);
    manager.Add(shared);
    // Two holders now: the manager and this test, so the count is 2.
    shared->AddRef(); // a second holder
    EXPECT_EQ(manager.GetNumLive(), 2);
    EXPECT_EQ(alone->GetRefCount(), 1);

    // The duplicate add raises an assertion, which FatalRecorder records instead of aborting; the
    // count and the live number are left as they were.
    manager.Add(alone); // twice: refused
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("m_nodes.find(system)==m_nodes.end()"), std::string::npos);
    EXPECT_EQ(alone->GetRefCount(), 1);
    EXPECT_EQ(manager.GetNumLive(), 2);

    // Remove drops only the manager's reference (2 to 1), so the probe is neither freed nor
    // deleted.
    manager.Remove(shared);
    EXPECT_FALSE(manager.Contains(shared));
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_FALSE(Logged("shared deleted"));
    manager.Remove(shared); // no longer held: nothing happens
    EXPECT_EQ(shared->GetRefCount(), 1);

    // The last reference goes, so FreeResources runs and then the destructor, in that order.
    manager.Remove(alone);
    EXPECT_EQ(m_log, (std::vector<std::string>{"alone freed", "alone deleted"}));
    EXPECT_EQ(manager.GetNumLive(), 0);

    // Cleared so the next size check counts only the release assertion.
    FatalRecorder::Reset();
    shared->Release();
    // The first Release takes the count to 0 without deleting the probe, so the test deletes it
    // itself at the end.
    shared->Release(); // at 0: an assertion, the count stays
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("m_refCount>0"), std::string::npos);
    EXPECT_EQ(shared->GetRefCount(), 0);
    delete shared;
}

TEST_F(ParticleManagerTest, FinishedSystemsGoInTheSameUpdateAndAreNotDrawn)
{
    CParticleManager& manager = ParticleManager();
    CProbeSystem* first = Probe("first");
    CProbeSystem* finishing = Probe("finishing");
    CProbeSystem* hidden = Probe("hidden");
    CProbeSystem* skipped = Probe("skipped");
    manager.Add(first);
    manager.Add(finishing);
    manager.Add(hidden);
    manager.Add(skipped);
    hidden->SetVisible(false);
    skipped->SetManagerSkipped(true);
    finishing->m_alive = false;

    // The probe that returns false is freed and deleted within this same update, leaving 3 live
    // probes; the skipped one still counts as live and visible.
    manager.Update(1234);
    EXPECT_EQ(first->m_lastTime, 1234);
    EXPECT_EQ(manager.GetNumLive(), 3);
    EXPECT_EQ(manager.GetNumVisible(), 2) << "first and skipped are visible, hidden is not";
    EXPECT_EQ(manager.GetLastTime(), 1234);
    EXPECT_EQ(m_log, (std::vector<std::string>{"finishing freed", "finishing deleted"}));

    m_log.clear();
    {
        CGLRecorder gl;
        manager.Render();
        // The probes issue no GL calls, so only the colour array switched on and off around the
        // draw pass is recorded.
        EXPECT_EQ(gl.Calls(), (std::vector<std::string>{"glEnableClientState(GL_COLOR_ARRAY)",
                                                        "glDisableClientState(GL_COLOR_ARRAY)"}));
    }
    // Newest first; the manager draws invisible systems too (they decide), but
    // never skipped ones.
    EXPECT_EQ(m_log, (std::vector<std::string>{"hidden drawn", "first drawn"}));

    // Frozen: every update keeps the time of the last one.
    manager.SetFrozen(true);
    // While frozen, systems get the last time (1234) instead of the time passed in; unfreezing
    // hands the new time on.
    manager.Update(5000);
    EXPECT_EQ(first->m_lastTime, 1234);
    manager.SetFrozen(false);
    manager.Update(5000);
    EXPECT_EQ(first->m_lastTime, 5000);
}

TEST_F(ParticleManagerTest, ResetDeletesEverythingWhateverTheCount)
{
    CParticleManager& manager = ParticleManager();
    CProbeSystem* held = Probe("held");
    manager.Add(held);
    // The extra reference would keep the probe alive under Remove; Reset deletes it regardless.
    held->AddRef(); // a holder that never lets go
    CParticleEffect effect;
    AddEmitter(effect, [](ParticleEmitterSettings&) {});
    AddEmitter(effect, [](ParticleEmitterSettings& s) { s.m_emitterManual = true; });
    const EffectInstanceId id = manager.StartInstance(&effect, ORIGIN);
    EXPECT_EQ(manager.GetNumLive(), 3);
    // Each emitter holds one reference on the fixture's shader.
    EXPECT_EQ(m_shader.GetRefCount(), 2);
    manager.SetFrozen(true);

    // Reset also ends the instance, clears frozen, and drops both emitters, releasing their shader
    // references.
    manager.Reset();
    EXPECT_EQ(manager.GetNumLive(), 0);
    EXPECT_EQ(manager.GetNumInstances(), 0);
    EXPECT_FALSE(manager.IsInstanceAlive(id));
    EXPECT_FALSE(manager.IsFrozen());
    EXPECT_EQ(m_log, (std::vector<std::string>{"held freed", "held deleted"}));
    EXPECT_EQ(m_shader.GetRefCount(), 0) << "both emitters deleted";

    CGLRecorder gl;
    // Even with bounding boxes on, the empty manager binds no vertices and draws no lines.
    Engine().Variables().drawParticleBoxes = 1;
    manager.Render();
    Engine().Variables().drawParticleBoxes = 0;
    EXPECT_EQ(gl.Count("glBegin("), 0);
    EXPECT_EQ(gl.Count("glVertexPointer("), 0) << "nothing bound, nothing drawn";
}

TEST_F(ParticleManagerTest, EmptyEffectInstanceDiesOnTheNextUpdate)
{
    CParticleManager& manager = ParticleManager();
    CParticleEffect empty;
    const EffectInstanceId id = manager.StartInstance(&empty, ORIGIN);
    // A null effect still gets an id of its own, which differs from the empty effect's.
    const EffectInstanceId none = manager.StartInstance(nullptr, ORIGIN);
    EXPECT_NE(id, 0u);
    EXPECT_NE(none, id);
    ASSERT_NE(manager.FindInstance(id), nullptr);
    EXPECT_EQ(manager.FindInstance(id)->GetNumSystems(), 0);
    EXPECT_TRUE(manager.IsInstanceAlive(id));
    EXPECT_EQ(manager.GetNumInstances(), 2);

    // An instance with no systems dies at the next update, and FindInstance then returns null.
    manager.Update(100);
    EXPECT_FALSE(manager.IsInstanceAlive(id));
    EXPECT_FALSE(manager.IsInstanceAlive(none));
    EXPECT_EQ(manager.FindInstance(id), nullptr);
    EXPECT_EQ(manager.GetNumInstances(), 0);

    // Ids are never handed out again, even when memory is reused.
    const EffectInstanceId next = manager.StartInstance(&empty, ORIGIN);
    // Ids only grow, so a dead id and 0 never refer to a live instance.
    EXPECT_GT(next, none);
    EXPECT_FALSE(manager.IsInstanceAlive(id));
    EXPECT_FALSE(manager.IsInstanceAlive(0));
}

TEST_F(ParticleManagerTest, InstanceLivesWhileOneOfItsSystemsDoes)
{
    CParticleManager& manager = ParticleManager();
    CParticleEffect effect;
    AddEmitter(effect, [](ParticleEmitterSettings& s) {
        s.m_numParticles = 5;
        s.m_emitterOnce = true;
    });
    AddEmitter(effect, [](ParticleEmitterSettings& s) { s.m_emitterManual = true; });
    const float at[3] = {1, 2, 3};
    const EffectInstanceId id = manager.StartInstance(&effect, at);
    CEffectInstance* instance = manager.FindInstance(id);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetNumSystems(), 2);
    CParticleSystem* once = instance->GetSystem(0);
    CParticleSystem* manual = instance->GetSystem(1);
    // Starting an instance adds each system to the manager and keeps the instance's own reference
    // as well.
    EXPECT_EQ(once->GetRefCount(), 2) << "the manager and the instance";
    EXPECT_EQ(manager.GetNumLive(), 2);
    // StartInstance writes the start position into the effect's definitions, so z = 3 shows up in
    // the second definition.
    const float* spawn = effect.GetSystem(1)->definition->m_spawnPosition;
    EXPECT_EQ(spawn[2], 3.0f);

    const float moved[3] = {4, 5, 6};
    // Moving the instance moves each of its systems.
    instance->SetPosition(moved);
    EXPECT_EQ(once->GetPosition()[0], 4.0f);
    EXPECT_EQ(manual->GetPosition()[1], 5.0f);
    EXPECT_EQ(instance->GetPosition()[2], 6.0f);

    manager.Update(1000);
    // 1010 ms after the first update the once emitter's 5 particles are gone. It finishes, leaves
    // both the manager and the instance, and is deleted, dropping one shader reference.
    manager.Update(2010); // the once emitter's particles have died
    EXPECT_EQ(manager.GetNumLive(), 1);
    EXPECT_TRUE(manager.IsInstanceAlive(id));
    ASSERT_EQ(instance->GetNumSystems(), 1);
    EXPECT_EQ(instance->GetSystem(0), manual);
    EXPECT_EQ(m_shader.GetRefCount(), 1) << "the finished system is deleted";

    // The manual emitter has no particles, so once stopped it finishes at the next update. Its
    // instance then has no systems and dies.
    manual->Stop(true); // an empty manual emitter that is stopped finishes
    manager.Update(2020);
    EXPECT_EQ(manager.GetNumLive(), 0);
    EXPECT_FALSE(manager.IsInstanceAlive(id));
    EXPECT_EQ(m_shader.GetRefCount(), 0);
}

TEST_F(ParticleManagerTest, DestroyedInstanceDeletesSystemsTheManagerDropped)
{
    CParticleManager& manager = ParticleManager();
    CParticleEffect effect;
    AddEmitter(effect, [](ParticleEmitterSettings& s) {
        s.m_numParticles = 5;
        s.m_emitterOnce = true;
    });
    AddEmitter(effect, [](ParticleEmitterSettings&) {});
    // Not handed to the manager, so nobody asks it whether it lives.
    CEffectInstance* instance = new CEffectInstance;
    instance->Start(&effect, ORIGIN);
    manager.Update(1000);
    manager.Update(2010);
    EXPECT_EQ(manager.GetNumLive(), 1);
    // The manager released the finished system but the instance's reference keeps it alive, along
    // with its shader reference.
    EXPECT_EQ(instance->GetSystem(0)->GetRefCount(), 1) << "dropped by the manager";
    EXPECT_EQ(m_shader.GetRefCount(), 2);

    delete instance; // both go: one released to 0, one removed from the manager
    EXPECT_EQ(manager.GetNumLive(), 0);
    EXPECT_EQ(m_shader.GetRefCount(), 0);
}

TEST_F(ParticleManagerTest, TypesWithoutALiveSystemAreSkipped)
{
    // A type record whose live system does not exist (yet).
    static const ParticleSystemType s_staticType = {"static", CParticleEmitterDef::s_propertyTable,
                                                    CParticleEmitterDef::Create, nullptr};
    CParticleManager& manager = ParticleManager();
    CParticleEffect effect;
    AddEmitter(effect, [](ParticleEmitterSettings&) {});
    AddEmitter(effect, [](ParticleEmitterSettings&) {});
    effect.GetSystem(1)->type = &s_staticType;

    CConsoleCapture capture;
    const EffectInstanceId id = manager.StartInstance(&effect, ORIGIN);
    // The warning numbers systems from 1, so index 1 is reported as system 2; only the first
    // system is started.
    EXPECT_TRUE(capture.Contains("^14Warning: Particle systems of type static cannot run yet; system 2 skipped.\n"))
        << capture.All();
    EXPECT_EQ(manager.FindInstance(id)->GetNumSystems(), 1);
    EXPECT_EQ(manager.GetNumLive(), 1);

    // Index 2 is past the two systems: an assertion is recorded and null is returned.
    EXPECT_EQ(effect.CreateInstance(2, ORIGIN, 0.0f), nullptr);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("passNum < m_numSystems"), std::string::npos);
}

TEST_F(ParticleManagerTest, BoxesAreDrawnGreenOnlyForEmittersWithAnOutline)
{
    UseNoShader();
    CParticleManager& manager = ParticleManager();
    CParticleEffect effect;
    AddEmitter(effect, [](ParticleEmitterSettings& s) { s.m_emitterManual = true; });
    AddEmitter(effect, [](ParticleEmitterSettings& s) { s.m_emitterManual = true; });
    CParticleEmitterDef* boxed = static_cast<CParticleEmitterDef*>(effect.GetSystem(0)->definition.get());
    boxed->m_hasOutlineBox = true;
    for (int i = 0; i < 3; ++i) {
        boxed->m_outlineMins[i] = -1.0f;
        boxed->m_outlineMaxs[i] = 2.0f;
    }
    const float at[3] = {5, 6, 7};
    manager.StartInstance(&effect, at);
    manager.Add(Probe("probe")); // another type: DrawBounds does its own (nothing, for real types)

    struct Case {
        unsigned char drawBoxes;
        int boxes;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.drawBoxes);
        Engine().Variables().drawParticleBoxes = c.drawBoxes;
        CGLRecorder gl;
        manager.Render();
        Engine().Variables().drawParticleBoxes = 0;
        EXPECT_EQ(gl.Count("glBegin(GL_LINES)"), c.boxes);
        // One box is 12 edges drawn as GL_LINES, so 24 vertices. Each corner is shared by three
        // edges, so (-1, -1, -1) appears 3 times. The box is moved to the instance position (5, 6,
        // 7).
        EXPECT_EQ(gl.Count("glVertex3f("), 24 * c.boxes);
        // Green is set once per Render when boxes are on, not once per box, even though the count
        // is 1 here.
        EXPECT_EQ(gl.Count("glColor4f(0, 1, 0, 1)"), c.drawBoxes);
        EXPECT_EQ(gl.Count("glTranslatef(5, 6, 7)"), c.boxes);
        EXPECT_EQ(gl.Count("glVertex3f(-1, -1, -1)"), 3 * c.boxes) << "corner of three edges";
        // Both emitters bind their vertices, the colour array on around them.
        EXPECT_EQ(gl.Count("glColorPointer("), 2);
        EXPECT_EQ(gl.Calls().front(), "glEnableClientState(GL_COLOR_ARRAY)");
        // The probe's DrawBounds is called only while boxes are on.
        EXPECT_EQ(Logged("probe box"), c.drawBoxes != 0);
    }

    // A stopped emitter no longer shows its box.
    manager.ForEachSystem([](CParticleSystem* system) { system->Stop(true); });
    Engine().Variables().drawParticleBoxes = 1;
    CGLRecorder gl;
    manager.Render();
    Engine().Variables().drawParticleBoxes = 0;
    EXPECT_EQ(gl.Count("glBegin(GL_LINES)"), 0);
}
