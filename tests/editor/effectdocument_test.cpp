// The effect document without a window: snapshots that copy settings bit for
// bit, the history's saved place, every undoable step undone and redone to
// the same bytes on disk, drags that become one step, and loads and saves
// that fail without losing anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "editcommands.h"
#include "effectdocument.h"
#include "math/spline/spline.h"
#include "particle/particlesystemtype.h"
#include "support/testsupport.h"

namespace {

// Writes distinct values into every property of the record, seeded so that two
// seeds differ everywhere: floats that no six-decimal text holds exactly, and
// curves of both kinds.
void Scramble(const ParticleSystemType* type, CParticleSystemDef& definition, int seed)
{
    // Properties are reached by byte offset from the record's start, and each property's elements
    // are indexed by i from there.
    char* record = static_cast<char*>(definition.GetData());
    // j keeps counting across properties and groups, so no two elements of one record get the same
    // n.
    int j = 0; // element of the record, counted from its first property
    // The tables end at an entry with a null name; the p && check covers a group that has no
    // property list.
    for (const ParserGroup* group = type->properties; group->name; ++group)
        for (const ParserProperty* p = group->properties; p && p->name; ++p)
            for (int i = 0; i < p->count; ++i, ++j) {
                // For example, seed 1 gives n = 31 + j and seed 2 gives n = 62 + j. The difference
                // of 31 is odd, so the two seeds give opposite bools at every element.
                const int n = seed * 31 + j;
                char* value = record + p->offset;
                switch (p->type) {
                case CBasicParser::eDataType_Bool:
                    reinterpret_cast<bool*>(value)[i] = (n % 2) != 0;
                    break;
                case CBasicParser::eDataType_Int:
                    // For j = 0, seed 1 gives 31 % 3 + 1 = 2 and seed 2 gives 62 % 3 + 2 = 4.
                    reinterpret_cast<int*>(value)[i] = n % 3 + seed;
                    break;
                case CBasicParser::eDataType_Float:
                    // The added 0.1234567 keeps values such as 31 / 3 + 0.1234567 off any short
                    // decimal, so a text round trip that lost bits would show.
                    reinterpret_cast<float*>(value)[i] = n / 3.0f + 0.1234567f;
                    break;
                case CBasicParser::eDataType_String:
                    reinterpret_cast<std::string*>(value)[i] = "shaders/s" + std::to_string(n);
                    break;
                case CBasicParser::eDataType_Spline: {
                    CSpline*& curve = reinterpret_cast<CSpline**>(value)[i];
                    // The record owns its curve pointers. The old curve is deleted before a fresh
                    // one takes its slot.
                    delete curve;
                    // Seed 2 turns every third curve into the other kind.
                    const bool quadratic = (j % 2 != 0) != (seed == 2 && j % 3 == 0);
                    // Odd elements get quadratic curves. With seed 2, elements divisible by 3
                    // flip: j = 3 becomes linear and j = 6 becomes quadratic.
                    curve = quadratic ? static_cast<CSpline*>(new CQuadraticSpline) : new CLinearSpline;
                    // The node count is 2 to 4. For example, seed 1 and j = 0 give n = 31, and (31
                    // + 1) % 3 = 2, so 4 nodes.
                    for (int k = 0; k < 2 + (n + seed) % 3; ++k)
                        curve->AddNode(k / 3.0f, SplineValue{(n + k) / 7.0f, 0.5f / (k + 1), k / 9.0f});
                    break;
                }
                // Properties of any other type are left as SetDefaults wrote them.
                default:
                    break;
                }
            }
    // The writes went straight into the record's memory, so the definition is told afterwards that
    // its record changed.
    definition.MarkChanged();
}

// Two records of one table hold the same bits (curves: kind and every node component).
::testing::AssertionResult SameBits(const ParserGroup* table, const void* a, const void* b)
{
    // Both records are read through the same table, so one offset locates the property in each.
    for (const ParserGroup* group = table; group->name; ++group)
        for (const ParserProperty* p = group->properties; p && p->name; ++p) {
            const char* x = static_cast<const char*>(a) + p->offset;
            const char* y = static_cast<const char*>(b) + p->offset;
            bool same = true;
            switch (p->type) {
            case CBasicParser::eDataType_Bool:
                // Bools, ints and floats are compared as raw bytes. A float is equal only if its
                // bits match, not merely its value.
                same = std::memcmp(x, y, p->count * sizeof(bool)) == 0;
                break;
            case CBasicParser::eDataType_Int:
                same = std::memcmp(x, y, p->count * sizeof(int)) == 0;
                break;
            case CBasicParser::eDataType_Float:
                same = std::memcmp(x, y, p->count * sizeof(float)) == 0;
                break;
            case CBasicParser::eDataType_String:
                // Strings are compared by value, since their objects live at different addresses.
                for (int i = 0; i < p->count; ++i)
                    same = same && reinterpret_cast<const std::string*>(x)[i] == reinterpret_cast<const std::string*>(y)[i];
                break;
            case CBasicParser::eDataType_Spline:
                // The loop stops at the first curve that differs.
                for (int i = 0; i < p->count && same; ++i) {
                    const CSpline* s = reinterpret_cast<CSpline* const*>(x)[i];
                    const CSpline* t = reinterpret_cast<CSpline* const*>(y)[i];
                    // Both pointers must be set and must agree on kind and node count before any
                    // node is read.
                    same = s && t && std::strcmp(s->GetTypeName(), t->GetTypeName()) == 0 &&
                           s->GetNumNodes() == t->GetNumNodes();
                    // s is only dereferenced while same is true, which already implies s is
                    // non-null.
                    for (int k = 0; same && k < s->GetNumNodes(); ++k) {
                        const SplineNode m = s->GetNode(k), o = t->GetNode(k);
                        same = std::memcmp(&m, &o, sizeof(m)) == 0;
                    }
                }
                break;
            default:
                break;
            }
            // The failure names the first property that differs, in table order.
            if (!same)
                return ::testing::AssertionFailure() << p->name << " differs";
        }
    return ::testing::AssertionSuccess();
}

// The record's "numparticles", which every type has.
int& NumParticles(ParticleEffectSystem* system, void* record)
{
    // The field is found by name in the system's own type table, because its offset depends on the
    // type.
    for (const ParserGroup* group = system->type->properties; group->name; ++group)
        for (const ParserProperty* p = group->properties; p && p->name; ++p)
            if (std::strcmp(p->name, "numparticles") == 0)
                return *reinterpret_cast<int*>(static_cast<char*>(record) + p->offset);
    // A missing field fails the test and returns a static dummy, so callers can still add to the
    // reference.
    ADD_FAILURE() << system->type->systemName << " has no numparticles";
    static int none = 0;
    return none;
}

// A step that does nothing: the history test looks at places only.
class CNoStep : public CEditStep {
public:
    // The name given to CEditStep is what the history would report for this step.
    CNoStep() : CEditStep("nothing") {}
    void Undo(CEffectDocument&) const override {}
    void Redo(CEffectDocument&) const override {}
};

// Each test gets a fresh document and its own temporary directory.
class EffectDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = TestTempDir();
        // Clearing the recorder at both ends lets a test check that no fatal message was raised
        // during it.
        FatalRecorder::Reset();
    }
    void TearDown() override { FatalRecorder::Reset(); }

    // The effect as the document would save it now.
    std::string SavedText()
    {
        // The effect's own writer produces the bytes. Comparing these texts is how the tests judge
        // that two document states are equal.
        const std::string path = m_dir + "/probe.fx";
        EXPECT_TRUE(m_document.GetEffect().Save(path.c_str(), false));
        return ReadFileText(path);
    }
    // Opens an effect of an emitter, a spline emitter and a flare, each scrambled.
    void OpenThree()
    {
        // The effect is built outside the document and then opened, so the document starts with an
        // empty history at its saved place.
        CParticleEffect effect;
        for (const char* name : {"emitter", "spline_emitter", "flare"}) {
            ParticleEffectSystem* system = effect.AddSystem();
            system->type = ParticleSystem_FindType(name);
            system->definition.reset(system->type->CreateDefinition());
            system->definition->SetDefaults();
            // The seed is the system count after adding, so the three systems are scrambled with
            // seeds 1, 2 and 3.
            Scramble(system->type, *system->definition, effect.GetNumSystems());
        }
        const std::string path = m_dir + "/three.fx";
        ASSERT_TRUE(effect.Save(path.c_str(), false));
        wxString messages;
        // The file's messages are shown if the load is anything but clean.
        ASSERT_EQ(m_document.Open(path, messages), DOCUMENT_LOADED) << messages;
        ASSERT_EQ(m_document.GetNumSystems(), 3);
        ASSERT_FALSE(m_document.IsModified());
    }

    std::string m_dir;
    CEffectDocument m_document;
};

// Each registered type gets its own trace and is checked independently; the loop ends at the entry
// whose systemName is null.
TEST_F(EffectDocumentTest, ASnapshotCopiesEverySettingOfEveryTypeBitForBit)
{
    for (const ParticleSystemType* type = ParticleSystem_GetTypes(); type->systemName; ++type) {
        SCOPED_TRACE(type->systemName);
        ParticleEffectSystem original;
        original.type = type;
        original.definition.reset(type->CreateDefinition());
        original.definition->SetDefaults();
        Scramble(type, *original.definition, 1);

        // The snapshot copies the seed-1 values. Its copy must reproduce every bit, curves
        // included.
        const CSystemSnapshot snapshot(original);
        EXPECT_EQ(snapshot.GetType(), type);
        std::unique_ptr<CParticleSystemDef> copy(snapshot.CreateDefinition());
        ASSERT_TRUE(copy);
        EXPECT_TRUE(SameBits(type->properties, original.definition->GetData(), copy->GetData()));

        // Other values in place: curves keep their objects where the kind
        // matches and change kind where it does not.
        Scramble(type, *original.definition, 2);
        // copyEntry takes ownership of the copy, keeping it alive as the seed-1 reference after
        // the original is rescrambled.
        ParticleEffectSystem copyEntry;
        copyEntry.type = type;
        copyEntry.definition.reset(copy.release());
        // After rescrambling with seed 2, the original no longer equals the snapshot.
        EXPECT_NE(CSystemSnapshot(original), snapshot);
        // Curve pointers and kinds are recorded in table order before applying. The kind is stored
        // as a string because a replaced curve is deleted.
        std::vector<const CSpline*> before;
        std::vector<std::string> kinds; // of the curves before: a replaced curve is gone
        const char* record = static_cast<const char*>(original.definition->GetData());
        for (const ParserGroup* group = type->properties; group->name; ++group)
            for (const ParserProperty* p = group->properties; p && p->name; ++p)
                if (p->type == CBasicParser::eDataType_Spline)
                    for (int i = 0; i < p->count; ++i)
                    {
                        before.push_back(reinterpret_cast<CSpline* const*>(record + p->offset)[i]);
                        kinds.push_back(before.back()->GetTypeName());
                    }
        // The revision is read before ApplyTo so the test can check that applying counts as a
        // change.
        const unsigned revision = original.definition->GetRevision();
        snapshot.ApplyTo(*original.definition);
        EXPECT_NE(original.definition->GetRevision(), revision) << "applying is an edit";
        // After applying, the original holds the seed-1 bits again, the same as the copy.
        EXPECT_TRUE(SameBits(type->properties, original.definition->GetData(), copyEntry.definition->GetData()));
        EXPECT_EQ(CSystemSnapshot(original), snapshot);
        // k walks the curves in the same order in which they were recorded.
        size_t k = 0;
        int replaced = 0;
        for (const ParserGroup* group = type->properties; group->name; ++group)
            for (const ParserProperty* p = group->properties; p && p->name; ++p)
                if (p->type == CBasicParser::eDataType_Spline)
                    for (int i = 0; i < p->count; ++i, ++k) {
                        const CSpline* now = reinterpret_cast<CSpline* const*>(record + p->offset)[i];
                        const CSpline* wanted = reinterpret_cast<CSpline* const*>(
                            static_cast<const char*>(copyEntry.definition->GetData()) + p->offset)[i];
                        // If the seed-2 kind already matched the seed-1 kind, the same object must
                        // still be in place.
                        if (kinds[k] == wanted->GetTypeName()) {
                            EXPECT_EQ(now, before[k]) << p->name << "[" << i << "] was replaced";
                        } else {
                            // Otherwise the kind changed, so the curve must have been replaced;
                            // these are counted.
                            ++replaced;
                        }
                    }
        // Scrambling with 2 after 1 changes the kind of some of the spline
        // emitter's curves and keeps others, so both ways of applying a
        // curve (kept object, replaced object) are taken here.
        if (!before.empty()) {
            // Types with curves must exercise both paths: some curves replaced, but not all of
            // them.
            EXPECT_GT(replaced, 0);
            EXPECT_LT(replaced, static_cast<int>(before.size()));
        }
    }
}

// Each case replays a script against a fresh history and checks the modified flag after every
// operation.
TEST(EditHistoryTest, TheStateCountsAsSavedOnlyWhileTheSavedPlaceCanBeReached)
{
    // p: push a step, u: undo, r: redo, s: mark saved, c: clear. The letter
    // after each op is the modified flag expected then (m modified, - not).
    struct Case {
        const char* name;
        int limit;
        const char* script;
    };
    // For example, with limit 2, "pmpmpmumum" pushes three steps, which forgets the first. Two
    // undos then reach the oldest kept state, but the saved start can no longer be reached, so the
    // flag stays m.
    const Case cases[] = {
        {"undo back to the start", 10, "pmpmumu-rm"},
        {"undo and redo around the saved place", 10, "pmpms-umr-"},
        {"undo back to a saved place", 10, "pms-pmu-"},
        {"a new step after undo drops the saved place", 10, "pms-umpmumrm"},
        {"the oldest step forgotten with the saved place before it", 2, "pmpmpmumum"},
        {"a saved place after the forgotten step stays", 2, "pms-pmpmumu-"},
        {"clear makes the state the saved one", 10, "pmpmumc-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditHistory history(c.limit);
        EXPECT_FALSE(history.IsModified());
        // The script is read two characters at a time and stops at the terminating NUL.
        for (const char* op = c.script; op[0] && op[1]; op += 2) {
            switch (op[0]) {
            case 'p':
                history.Push(std::unique_ptr<CEditStep>(new CNoStep));
                break;
            case 'u':
                // Every scripted undo and redo must have a step to take; an ASSERT ends the whole
                // test at the first that does not.
                ASSERT_NE(history.StepBack(), nullptr);
                break;
            case 'r':
                ASSERT_NE(history.StepForward(), nullptr);
                break;
            case 's':
                history.MarkSaved();
                break;
            case 'c':
                history.Clear();
                break;
            }
            // The operation's index is derived from its offset in the script, two characters per
            // operation.
            EXPECT_EQ(history.IsModified(), op[1] == 'm') << "after op " << (op - c.script) / 2 << " '" << op[0] << "'";
            // The step count never exceeds the limit, because the oldest step is forgotten first.
            EXPECT_LE(history.GetNumSteps(), c.limit);
        }
    }
}

TEST_F(EffectDocumentTest, EveryStepUndoesAndRedoesToTheSameBytes)
{
    OpenThree();
    struct Case {
        const char* name;
        const char* undoName;
        std::function<bool()> step;
        int selectedAfter;
        int countAfter;
    };
    // Each case starts with system 1 selected. For example, MoveSystem(0, 2) turns A B C into B C
    // A, so the selection follows B to index 0.
    const Case cases[] = {
        {"add", "Add System", [&] { return m_document.AddSystem(); }, 3, 4},
        {"remove the selected middle", "Remove System", [&] { return m_document.RemoveSystem(1); }, 1, 2},
        {"remove before the selection", "Remove System", [&] { return m_document.RemoveSystem(0); }, 0, 2},
        {"duplicate", "Duplicate System", [&] { return m_document.DuplicateSystem(1); }, 2, 4},
        {"move down", "Move System Down", [&] { return m_document.MoveSystem(0, 2); }, 0, 3},
        {"move up", "Move System Up", [&] { return m_document.MoveSystem(2, 1); }, 2, 3},
        {"type change", "Change System Type",
         [&] { return m_document.ChangeSystemType(1, ParticleSystem_FindType("beam")); }, 1, 3},
        {"settings", "Edit numparticles",
         [&] {
             // The system pointer is captured before the edit. The lambda adds 5 to numparticles
             // through it, in the record the document hands over.
             ParticleEffectSystem* system = m_document.GetSystem(1);
             return m_document.EditSettings(
                 1, "Edit numparticles", [system](void* record) { NumParticles(system, record) += 5; }, nullptr,
                 true);
         },
         1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the opened effect with system 1 selected, because the previous
        // case ended with an undo.
        ASSERT_TRUE(m_document.Select(1));
        const std::string before = SavedText();
        // The history position is read now so the test can check that the step added exactly one
        // position.
        const int steps = m_document.GetHistory().GetPosition();

        ASSERT_TRUE(c.step());
        EXPECT_EQ(m_document.GetHistory().GetPosition(), steps + 1) << "one step";
        EXPECT_EQ(m_document.GetUndoName(), c.undoName);
        EXPECT_TRUE(m_document.IsModified());
        EXPECT_EQ(m_document.GetNumSystems(), c.countAfter);
        EXPECT_EQ(m_document.GetSelection(), c.selectedAfter);
        const std::string after = SavedText();
        // The step must change the saved bytes, or the undo check below would prove nothing.
        EXPECT_NE(after, before);

        ASSERT_TRUE(m_document.Undo());
        EXPECT_EQ(SavedText(), before);
        // Undo returns to the opened file's state, which is the saved place.
        EXPECT_FALSE(m_document.IsModified());
        EXPECT_EQ(m_document.GetRedoName(), c.undoName);
        ASSERT_TRUE(m_document.Redo());
        EXPECT_EQ(SavedText(), after);
        EXPECT_EQ(m_document.GetSelection(), c.selectedAfter);
        EXPECT_TRUE(m_document.IsModified());
        // The final undo restores the starting state. The redo entry left behind is dropped by the
        // next case's step.
        ASSERT_TRUE(m_document.Undo());
        EXPECT_EQ(SavedText(), before);
    }
    // No step in the whole sequence may raise a fatal message.
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}

TEST_F(EffectDocumentTest, StepsThatCannotActChangeNothing)
{
    OpenThree();
    const std::string before = SavedText();
    // With three systems, 3 is one past the end, and -1 is before the start.
    EXPECT_FALSE(m_document.RemoveSystem(3));
    EXPECT_FALSE(m_document.RemoveSystem(-1));
    EXPECT_FALSE(m_document.DuplicateSystem(-1));
    // A move to the same index is refused, as is a move to index 3, which is past the end.
    EXPECT_FALSE(m_document.MoveSystem(0, 0));
    EXPECT_FALSE(m_document.MoveSystem(0, 3));
    EXPECT_FALSE(m_document.ChangeSystemType(0, nullptr));
    EXPECT_FALSE(m_document.Select(3));
    EXPECT_FALSE(m_document.Select(-2));
    // An edit that writes what is there is no step.
    EXPECT_FALSE(m_document.EditSettings(0, "Edit nothing", [](void*) {}, nullptr, true));
    // None of the refused calls left a step behind.
    EXPECT_FALSE(m_document.CanUndo());
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_EQ(SavedText(), before);

    // The effect is filled to its limit; past it, both adding and duplicating are refused.
    while (m_document.GetNumSystems() < PARTICLE_EFFECT_MAX_SYSTEMS)
        ASSERT_TRUE(m_document.AddSystem());
    EXPECT_FALSE(m_document.AddSystem());
    EXPECT_FALSE(m_document.DuplicateSystem(0));
    EXPECT_EQ(m_document.GetNumSystems(), PARTICLE_EFFECT_MAX_SYSTEMS);
}

// Notes what the document tells, in order.
class CRecordingListener : public CEffectDocumentListener {
public:
    void OnDefinitionsChanging() override { m_calls.push_back("changing"); }
    void OnEffectReplaced() override { m_calls.push_back("replaced"); }
    void OnSystemsChanged() override { m_calls.push_back("systems"); }
    void OnDefinitionEdited(int index, CEffectDocumentListener*, bool restart) override
    {
        // The call is recorded as "edited <index>", with " restart" added when a restart was asked
        // for.
        m_calls.push_back("edited " + std::to_string(index) + (restart ? " restart" : ""));
    }
    void OnSelectionChanged(int selected) override { m_calls.push_back("selected " + std::to_string(selected)); }
    void OnDocumentStateChanged() override { m_calls.push_back("state"); }
    std::vector<std::string> m_calls;
};

TEST_F(EffectDocumentTest, ListenersHearOfADefinitionBeforeItGoesAndOfTheSelectionAfterTheChange)
{
    OpenThree();
    CRecordingListener listener;
    // Each case runs on the state left by the previous one. For example, after "add" there are
    // four systems with 3 selected, so "remove" of 3 leaves 2 selected.
    m_document.AddListener(&listener);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"add", [&] { m_document.AddSystem(); }, {"systems", "selected 3", "state"}},
        {"remove", [&] { m_document.RemoveSystem(3); }, {"changing", "systems", "selected 2", "state"}},
        {"type change", [&] { m_document.ChangeSystemType(0, ParticleSystem_FindType("flare")); },
         {"changing", "systems", "selected 2", "state"}},
        {"undo of a list step", [&] { m_document.Undo(); }, {"changing", "systems", "selected 2", "state"}},
        {"settings of another system", [&] {
             ParticleEffectSystem* system = m_document.GetSystem(1);
             // XOR with 1 always changes the value, so the edit is never refused as a no-op.
             m_document.EditSettings(1, "Edit", [system](void* r) { NumParticles(system, r) ^= 1; }, nullptr, true);
         },
         {"edited 1 restart", "state"}},
        {"undo selects what it changes", [&] { m_document.Undo(); }, {"selected 1", "edited 1 restart", "state"}},
        {"new", [&] { m_document.New(); }, {"changing", "replaced", "selected -1", "state"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the calls made by this case's action are compared.
        listener.m_calls.clear();
        c.act();
        EXPECT_EQ(listener.m_calls, c.calls);
    }
    // After removal, the listener must hear nothing more.
    m_document.RemoveListener(&listener);
    listener.m_calls.clear();
    m_document.AddSystem();
    EXPECT_TRUE(listener.m_calls.empty()) << "a removed listener was told";
}

TEST_F(EffectDocumentTest, ADragIsOneStepHoweverManyMovesItHas)
{
    OpenThree();
    CRecordingListener listener;
    m_document.AddListener(&listener);
    // The pointer into system 1 stays valid through the drag, because the list itself does not
    // change.
    ParticleEffectSystem* system = m_document.GetSystem(1);
    const std::string before = SavedText();
    // The revision is taken before the drag starts.
    const unsigned revision = system->definition->GetRevision();

    m_document.BeginSettingsDrag(1, "Move Node");
    EXPECT_TRUE(m_document.IsDragging());
    for (int i = 0; i < 5; ++i) {
        // The drag writes into the record directly and then reports each move, as a curve editor
        // would.
        NumParticles(system, system->definition->GetData()) += 1; // any field of the record
        m_document.SettingsDragged(nullptr);
    }
    // Each reported move must bump the definition's revision, even though no history step exists
    // yet.
    EXPECT_NE(system->definition->GetRevision(), revision) << "the running systems must see the moves";
    EXPECT_FALSE(m_document.CanUndo()) << "no step before the drag ends";
    // There is one listener call per reported move, and none of them asks for a restart.
    EXPECT_EQ(listener.m_calls.size(), 5u);
    EXPECT_EQ(listener.m_calls[0], "edited 1") << "a drag never restarts the preview";
    // EndSettingsDrag returns true because it pushed a step.
    EXPECT_TRUE(m_document.EndSettingsDrag());
    EXPECT_FALSE(m_document.IsDragging());
    // The five moves collapse into a single step named after the drag.
    EXPECT_EQ(m_document.GetHistory().GetNumSteps(), 1);
    EXPECT_EQ(m_document.GetUndoName(), "Move Node");
    const std::string after = SavedText();
    ASSERT_TRUE(m_document.Undo());
    EXPECT_EQ(SavedText(), before);
    ASSERT_TRUE(m_document.Redo());
    EXPECT_EQ(SavedText(), after);

    // A drag that ends where it began is no step; one cut short by another
    // change of the document still is one.
    m_document.BeginSettingsDrag(1, "Move Node");
    // A move is reported, but nothing was written, so the drag ends with no change.
    m_document.SettingsDragged(nullptr);
    // The drag ended where it began, so EndSettingsDrag returns false and the count stays at one.
    EXPECT_FALSE(m_document.EndSettingsDrag());
    EXPECT_EQ(m_document.GetHistory().GetNumSteps(), 1);
    m_document.BeginSettingsDrag(1, "Move Node");
    // This time a real change is made mid-drag.
    NumParticles(system, system->definition->GetData()) += 1;
    m_document.SettingsDragged(nullptr);
    // Selecting another system ends the drag before the drag's own end call arrives.
    m_document.Select(0);
    EXPECT_FALSE(m_document.IsDragging());
    // Ending the drag this way still recorded the change as the second step.
    EXPECT_EQ(m_document.GetHistory().GetNumSteps(), 2);
    m_document.RemoveListener(&listener);
}

TEST_F(EffectDocumentTest, LoadsThatFailKeepTheEffectAndLoadsWithErrorsKeepWhatWasRead)
{
    OpenThree();
    // Failed loads must leave this file name in place.
    const std::string three = m_dir + "/three.fx";
    // The added system is the unsaved work that failed loads must not lose.
    ASSERT_TRUE(m_document.AddSystem());

    struct Case {
        const char* name;
        const char* text; // null: no file at all
        EDocumentLoad result;
        int systems;      // afterwards
        const char* message;
    };
    // The cases run in order. The third one replaces the effect, so it comes last.
    const Case cases[] = {
        {"a file that is not there", nullptr, DOCUMENT_LOAD_FAILED, 4, "Unable to load effect file"},
        {"a file with nothing readable", "nonsense\n", DOCUMENT_LOAD_FAILED, 4, "Unknown Command"},
        {"a file with a bad line", "{\n\tclass \"emitter\"\n\tnumparticles 5\n\tbogus 1\n}\n",
         DOCUMENT_LOADED_WITH_ERRORS, 1, "Unknown Command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir + "/case.fx";
        // The previous case's file is removed first, so the first case really has no file.
        std::remove(path.c_str());
        if (c.text)
            WriteFileText(path, c.text);
        wxString messages;
        EXPECT_EQ(m_document.Open(path, messages), c.result);
        // The messages must include the text the load reported.
        EXPECT_NE(messages.find(c.message), wxNOT_FOUND) << messages;
        // No '^' may appear, meaning the console's colour codes were stripped from the messages.
        EXPECT_EQ(messages.find("^"), wxNOT_FOUND) << "colour codes in " << messages;
        EXPECT_EQ(m_document.GetNumSystems(), c.systems);
        // A failed load leaves the name, the four systems, the unsaved change and its undo step
        // untouched.
        if (c.result == DOCUMENT_LOAD_FAILED) {
            EXPECT_EQ(m_document.GetFileName(), three);
            EXPECT_TRUE(m_document.IsModified()) << "the unsaved system is kept";
            EXPECT_TRUE(m_document.CanUndo());
        } else {
            // A load with errors takes the new name and the one system it could read, with a fresh
            // history at its saved place.
            EXPECT_EQ(m_document.GetFileName(), path);
            EXPECT_FALSE(m_document.IsModified());
            EXPECT_FALSE(m_document.CanUndo()) << "a new effect starts a new history";
        }
    }
}

TEST_F(EffectDocumentTest, ASaveThatFailsKeepsTheNameTheChangesAndTheFileOnDisk)
{
    OpenThree();
    const std::string three = m_dir + "/three.fx";
    // The file's bytes are kept so the test can confirm that the failed save did not touch them.
    const std::string onDisk = ReadFileText(three);
    ASSERT_TRUE(m_document.AddSystem());

    // A folder that is a file cannot be written even by root.
    WriteFileText(m_dir + "/plain", "not a folder");
    wxString messages;
    // Saving into a path beneath a plain file has to fail at open.
    EXPECT_FALSE(m_document.Save(m_dir + "/plain/effect.fx", messages));
    EXPECT_NE(messages.find("Unable to open"), wxNOT_FOUND) << messages;
    EXPECT_TRUE(m_document.IsModified());
    // The failed save kept the old name and the unsaved change, and left the old file as it was.
    EXPECT_EQ(m_document.GetFileName(), three);
    EXPECT_EQ(ReadFileText(three), onDisk);

    // Saving to the original path succeeds and moves the saved place to the current state.
    EXPECT_TRUE(m_document.Save(three, messages));
    EXPECT_FALSE(m_document.IsModified());
    // The file now holds exactly what the effect's own writer produces.
    EXPECT_EQ(ReadFileText(three), SavedText());
    // Undoing the added system moves away from the new saved place, so the document counts as
    // modified.
    ASSERT_TRUE(m_document.Undo());
    EXPECT_TRUE(m_document.IsModified()) << "the file holds the added system";
}

} // namespace
