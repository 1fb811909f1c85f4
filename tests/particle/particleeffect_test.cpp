/*
 * Tests loading and saving of particle effect files, checking the exact console text each load
 * produces. Load runs a load with console messages captured and stdout and stderr swallowed.
 * SaveText writes an effect to a temporary file and reads it back, so effects can be compared as
 * saved text. Summary and At build the exact message lines a load is expected to print. SetType,
 * Def and AddEveryType build effects in memory the way the editor does, so the tests can edit
 * settings directly and compare results with the hand-written fixtures.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/vfs.h"
#include "math/spline/spline.h"
#include "particle/particleeffect.h"
#include "particle/systems/particlebeamdef.h"
#include "particle/systems/particleemitterdef.h"
#include "particle/systems/particleflaredef.h"
#include "particle/systems/particlesplineemitterdef.h"
#include "shader/shader.h"
#include "support/testsupport.h"

namespace {

std::string Fixture(const char* name)
{
    return std::string(VORLUME_FIXTURES) + "/effects/" + name;
}

// ok is what CParticleEffect::Load returned; messages holds every console line printed during that
// load, in order, ending with the summary line.
struct LoadResult {
    bool ok;
    std::vector<std::string> messages;
};

// The console is set up before the capture starts so no line is lost; the captured stdout and
// stderr are thrown away, so only the console capture's lines are checked.
LoadResult Load(CParticleEffect& effect, const std::string& path)
{
    TestInitConsole();
    CConsoleCapture capture;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool ok = effect.Load(path.c_str());
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return LoadResult{ok, capture.Messages()};
}

// Passing false as Save's second argument writes to a plain filesystem path; true, in the virtual
// file system test, resolves the name through the VFS instead.
std::string SaveText(const CParticleEffect& effect)
{
    std::string path = TestTempDir() + "/saved.fx";
    EXPECT_TRUE(effect.Save(path.c_str(), false));
    return ReadFileText(path);
}

// The closing line of every load, failed or not; for example Summary("a.fx", 4) gives " ^5-
// ^15Effect: ^13a.fx^15, 4 system(s)\n", caret markers included, since the comparison is exact.
std::string Summary(const std::string& path, int systems)
{
    return " ^5- ^15Effect: ^13" + path + "^15, " + std::to_string(systems) + " system(s)\n";
}

// For example At("Unknown Command", "p", 1) gives "^1Error: Unknown Command ^13(p, line: 1).\n".
std::string At(const std::string& message, const std::string& path, int line)
{
    return "^1Error: " + message + " ^13(" + path + ", line: " + std::to_string(line) + ").\n";
}

// Changes an entry's type the way the editor does.
void SetType(ParticleEffectSystem* entry, const char* typeName)
{
    entry->type = ParticleSystem_FindType(typeName);
    // ASSERT_NE in a void helper only returns from the helper; the calling test goes on and fails
    // where it uses the entry.
    ASSERT_NE(entry->type, nullptr);
    entry->definition.reset(entry->type->CreateDefinition());
    // Defaults are applied here because loading skips them; without this step the saved text would
    // not match defaults.fx.
    entry->definition->SetDefaults();
}

// Null for an index out of range or a definition of another type; callers dereference the result
// directly, so the index and type must match.
template <class T>
T* Def(CParticleEffect& effect, int index)
{
    ParticleEffectSystem* entry = effect.GetSystem(index);
    return entry ? dynamic_cast<T*>(entry->definition.get()) : nullptr;
}

void AddEveryType(CParticleEffect& effect)
{
    // The order is fixed, and tests rely on it: index 0 emitter, 1 beam, 2 flare, 3
    // spline_emitter.
    for (const char* type : {"emitter", "beam", "flare", "spline_emitter"})
        SetType(effect.AddSystem(), type);
}

} // namespace

TEST(ParticleEffectTest, DefaultsOfEveryTypeSaveAsTheHandWrittenFile)
{
    const std::string expected = ReadFileText(Fixture("defaults.fx"));
    // Stops early if the fixture could not be read, instead of failing on a confusing text
    // comparison.
    ASSERT_FALSE(expected.empty());

    CParticleEffect effect;
    AddEveryType(effect);
    EXPECT_EQ(SaveText(effect), expected);

    // The fixture must also load with nothing but the summary line and save back to the same
    // bytes.
    CParticleEffect loaded;
    LoadResult r = Load(loaded, Fixture("defaults.fx"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{Summary(Fixture("defaults.fx"), 4)});
    EXPECT_EQ(SaveText(loaded), expected);
}

TEST(ParticleEffectTest, SaveLoadSaveIsByteIdentical)
{
    CParticleEffect effect;
    AddEveryType(effect);
    ParticleEmitterSettings& emitter = Def<CParticleEmitterDef>(effect, 0)->m_settings;
    emitter.m_shader = "particles/fire";
    emitter.m_numParticles = 250;
    emitter.m_emitterEmitCount = -1;
    emitter.m_velocityBase[1] = 0.1234567f; // saved with six decimals
    // This checks that negative zero keeps its sign when written, as asserted at 411.
    emitter.m_colorStep[2] = -0.0000004f;   // rounds to -0.000000
    emitter.m_rotationEnable = true;
    ParticleEmitterSettings& beam = Def<CParticleBeamDef>(effect, 1)->m_settings;
    beam.m_sizeBase[0] = 12.75f;
    beam.m_emitterAutomatic = false;
    ParticleFlareSettings& flare = Def<CParticleFlareDef>(effect, 2)->m_settings;
    flare.m_distanceDivisor = 1.0f / 3.0f;
    flare.m_shader = "two words";
    ParticleSplineEmitterSettings& spline = Def<CParticleSplineEmitterDef>(effect, 3)->m_settings;
    // The default curve is freed before it is replaced, since the settings hold raw curve
    // pointers.
    delete spline.m_color[1];
    spline.m_color[1] = new CQuadraticSpline;
    // Nodes are added at times 1.0, 0.0 and 0.3; after the reload node 0 holds the value with z
    // -3.5 and node 1 holds time 0.3, so nodes end up sorted by time.
    spline.m_color[1]->AddNode(1.0f, SplineValue{0.0f, 0.0f, 0.0f});
    spline.m_color[1]->AddNode(0.0f, SplineValue{1.0f, 0.25f, -3.5f});
    spline.m_color[1]->AddNode(0.3f, SplineValue{0.7f, 0.0f, 0.0f});
    spline.m_emitterMode = eSplineEmitterMode_Box;

    const std::string first = SaveText(effect);
    std::string path = TestTempDir() + "/first.fx";
    WriteFileText(path, first);
    CParticleEffect loaded;
    LoadResult r = Load(loaded, path);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(loaded.GetNumSystems(), 4);
    // A second save of the loaded effect must equal the first, so the text format survives its own
    // round trip.
    EXPECT_EQ(SaveText(loaded), first);

    // Each value is followed by a blank before the newline, and the search includes that blank.
    EXPECT_NE(first.find("\tvelocity_base 0.000000 0.123457 0.000000 \n"), std::string::npos);
    EXPECT_NE(first.find("\tcolor_step 0.000000 0.000000 -0.000000 \n"), std::string::npos);
    EXPECT_FLOAT_EQ(Def<CParticleEmitterDef>(loaded, 0)->m_settings.m_velocityBase[1], 0.123457f);
    EXPECT_EQ(Def<CParticleFlareDef>(loaded, 2)->m_settings.m_shader, "two words");
    // 1/3 was saved as 0.333333, so that is what comes back.
    EXPECT_FLOAT_EQ(Def<CParticleFlareDef>(loaded, 2)->m_settings.m_distanceDivisor, 0.333333f);
    const CSpline* curve = Def<CParticleSplineEmitterDef>(loaded, 3)->m_settings.m_color[1];
    ASSERT_NE(curve, nullptr);
    EXPECT_STREQ(curve->GetTypeName(), "quadratic");
    ASSERT_EQ(curve->GetNumNodes(), 3);
    EXPECT_EQ(curve->GetNode(1).time, 0.3f);
    EXPECT_EQ(curve->GetNode(0).value.z, -3.5f);
    EXPECT_EQ(Def<CParticleSplineEmitterDef>(loaded, 3)->m_settings.m_emitterMode, eSplineEmitterMode_Box);
}

TEST(ParticleEffectTest, HandWrittenFileWithCapitals)
{
    CParticleEffect effect;
    LoadResult r = Load(effect, Fixture("good.fx"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{Summary(Fixture("good.fx"), 4)});
    ASSERT_EQ(effect.GetNumSystems(), 4);
    const char* const types[] = {"emitter", "beam", "flare", "spline_emitter"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(effect.GetSystem(i)->type->systemName, types[i]);

    const ParticleEmitterSettings& e = Def<CParticleEmitterDef>(effect, 0)->m_settings;
    EXPECT_EQ(e.m_numParticles, 50);
    EXPECT_EQ(e.m_shader, "particles/smoke");
    EXPECT_TRUE(e.m_emitter2d);
    EXPECT_EQ(e.m_velocityBase[1], 1.5f);
    EXPECT_EQ(e.m_velocityBase[2], -2.0f);
    EXPECT_EQ(e.m_colorBase[2], 0.25f);
    EXPECT_EQ(e.m_sizeBase[1], 3.0f);
    // Loading applies no defaults: what the file leaves out stays as created.
    EXPECT_EQ(e.m_lifeStep, 0.0f);
    EXPECT_EQ(e.m_emitterDelay, 0);

    const ParticleEmitterSettings& b = Def<CParticleBeamDef>(effect, 1)->m_settings;
    EXPECT_EQ(b.m_numParticles, 12);
    EXPECT_EQ(b.m_sizeBase[0], 4.0f);
    EXPECT_FALSE(b.m_emitterPosFixed);

    const ParticleFlareSettings& f = Def<CParticleFlareDef>(effect, 2)->m_settings;
    EXPECT_EQ(f.m_shader, "flares/sun");
    EXPECT_EQ(f.m_fadeOutRate, -0.1f);
    EXPECT_FALSE(f.m_distanceScale); // "yes" is not a true word
    // The flare definition reports one particle even though the file sets no count.
    EXPECT_EQ(effect.GetSystem(2)->definition->GetNumParticles(), 1);

    const ParticleSplineEmitterSettings& s = Def<CParticleSplineEmitterDef>(effect, 3)->m_settings;
    EXPECT_EQ(s.m_numParticles, 30);
    EXPECT_EQ(s.m_emitterMode, eSplineEmitterMode_Sphere);
    EXPECT_EQ(s.m_lifeTime, 1.0f); // the spline emitter is created with its defaults
    // Each row gives a curve, its expected type name, node count and value at time 0.5; color[2]
    // has no nodes and evaluates to 0.
    const struct {
        const CSpline* curve;
        const char* kind;
        int nodes;
        float atHalf;
    } curves[] = {{s.m_color[0], "linear", 2, 0.5f},     {s.m_color[1], "quadratic", 1, 0.25f},
                  {s.m_color[2], "linear", 0, 0.0f},     {s.m_color[3], "linear", 1, 1.0f},
                  {s.m_size[1], "linear", 1, 2.0f},      {s.m_emitterPosition[0], "linear", 1, 0.5f}};
    for (const auto& c : curves) {
        ASSERT_NE(c.curve, nullptr);
        EXPECT_STREQ(c.curve->GetTypeName(), c.kind);
        EXPECT_EQ(c.curve->GetNumNodes(), c.nodes);
        EXPECT_FLOAT_EQ(c.curve->Evaluate(0.5f).x, c.atHalf);
    }
}

TEST(ParticleEffectTest, CrlfAndLfLineEndsLoadAlike)
{
    // Confirms the fixture really has CRLF line ends, otherwise the comparison would prove
    // nothing.
    ASSERT_NE(ReadFileText(Fixture("good_crlf.fx")).find("\r\n"), std::string::npos);
    CParticleEffect lf;
    CParticleEffect crlf;
    LoadResult a = Load(lf, Fixture("good.fx"));
    LoadResult b = Load(crlf, Fixture("good_crlf.fx"));
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.messages, std::vector<std::string>{Summary(Fixture("good_crlf.fx"), 4)});
    EXPECT_EQ(SaveText(crlf), SaveText(lf));
    EXPECT_EQ(Def<CParticleEmitterDef>(crlf, 0)->m_settings.m_shader, "particles/smoke");

    // A carriage return inside a line separates words like a blank.
    std::string path = TestTempDir() + "/stray.fx";
    // The text has no newline after the closing brace; the load must still end cleanly with one
    // system.
    WriteFileText(path, "{\r\n\tclass\r\"flare\"\n\tshader\r\"x\"\r\r\n}");
    CParticleEffect stray;
    LoadResult r = Load(stray, path);
    EXPECT_EQ(r.messages, std::vector<std::string>{Summary(path, 1)});
    ASSERT_EQ(stray.GetNumSystems(), 1);
    EXPECT_EQ(Def<CParticleFlareDef>(stray, 0)->m_settings.m_shader, "x");
}

TEST(ParticleEffectTest, MessagesOfBrokenFiles)
{
    const struct {
        const char* file;
        // Lines without a line number carry their own ending; the spline messages have none at
        // all.
        std::vector<std::string> errors; // "text|line" with a line, plain text without
        int systems;
    } cases[] = {
        {"unknown_class.fx", {"Incorrect datatype for parameter|2"}, 1},
        {"outside_block.fx", {"Unknown Command|1", "Incorrect bracket placement|2"}, 1},
        {"unclosed.fx", {"Unexpected end of file, stage not closed|8"}, 1},
        {"comments.fx", {"Incorrect bracket placement|6"}, 1},
        {"wrong_counts.fx",
         {"Incorrect number of parameters|9", "Incorrect bracket placement|10", "Incorrect number of parameters.\n",
          "Incorrect number of parameters.\n", "Incorrect number of parameters.\n",
          "Incorrect number of parameters.\n", "Unknown Command.\n"},
         1},
        {"bad_splines.fx",
         {"Unable to allocate spline of type 'cubic'", "Unable to allocate spline of type 'cubic'",
          "Unable to allocate spline of type 'cubic'", "Unable to allocate spline of type 'cubic'",
          "Incorrect number of parameters.\n", "Incorrect number of parameters.\n"},
         1},
        {"seventeen.fx", {"Maximum number of systems reached|68"}, 16},
    };
    // Each case is compared as the full, ordered list of lines, so a missing, extra or reordered
    // message fails it.
    for (const auto& c : cases) {
        const std::string path = Fixture(c.file);
        std::vector<std::string> expected;
        for (const std::string& e : c.errors) {
            size_t bar = e.find('|');
            // "Unknown Command|1", for example, becomes At("Unknown Command", path, 1); an entry
            // with no bar only gets the "^1Error: " prefix.
            expected.push_back(bar == std::string::npos ? "^1Error: " + e
                                                        : At(e.substr(0, bar), path, std::stoi(e.substr(bar + 1))));
        }
        // The summary comes last even when the load fails.
        expected.push_back(Summary(path, c.systems));

        CParticleEffect effect;
        LoadResult r = Load(effect, path);
        // Every listed file makes Load return false, even when systems were read from it.
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_EQ(r.messages, expected) << c.file;
        EXPECT_EQ(effect.GetNumSystems(), c.systems) << c.file;
    }
}

TEST(ParticleEffectTest, WhatBrokenFilesStillLoad)
{
    // Broken files are loaded again here for what they kept; the messages were checked above.
    CParticleEffect unknown;
    Load(unknown, Fixture("unknown_class.fx"));
    ASSERT_EQ(unknown.GetNumSystems(), 1);
    EXPECT_EQ(Def<CParticleFlareDef>(unknown, 0)->m_settings.m_shader, "kept");

    CParticleEffect unclosed;
    Load(unclosed, Fixture("unclosed.fx"));
    ASSERT_EQ(unclosed.GetNumSystems(), 1);
    EXPECT_EQ(Def<CParticleEmitterDef>(unclosed, 0)->m_settings.m_numParticles, 7);

    CParticleEffect counts;
    Load(counts, Fixture("wrong_counts.fx"));
    ASSERT_EQ(counts.GetNumSystems(), 1);
    const ParticleEmitterSettings& w = Def<CParticleEmitterDef>(counts, 0)->m_settings;
    EXPECT_TRUE(w.m_emitter2d);
    EXPECT_EQ(w.m_sizeBase[1], 4.0f);
    // Lines with the wrong number of values change nothing: the count, shader and velocity keep
    // the values the definition was created with.
    EXPECT_EQ(w.m_numParticles, 0);
    EXPECT_EQ(w.m_shader, "");
    EXPECT_EQ(w.m_velocityBase[0], 0.0f);

    CParticleEffect comments;
    Load(comments, Fixture("comments.fx"));
    ASSERT_EQ(comments.GetNumSystems(), 1);
    EXPECT_EQ(Def<CParticleEmitterDef>(comments, 0)->m_settings.m_numParticles, 12);
    EXPECT_EQ(Def<CParticleEmitterDef>(comments, 0)->m_settings.m_shader, "a b");

    CParticleEffect seventeen;
    Load(seventeen, Fixture("seventeen.fx"));
    // The seventeenth system is dropped; 16 remain, the first and last named in order.
    ASSERT_EQ(seventeen.GetNumSystems(), PARTICLE_EFFECT_MAX_SYSTEMS);
    EXPECT_EQ(Def<CParticleFlareDef>(seventeen, 0)->m_settings.m_shader, "flare01");
    EXPECT_EQ(Def<CParticleFlareDef>(seventeen, 15)->m_settings.m_shader, "flare16");
}

// A curve that could not be read is an empty curve: evaluated as zero, saved
// as "linear 0", and the saved file loads without a message.
TEST(ParticleEffectTest, UnreadableCurvesLeaveEmptyCurves)
{
    CParticleEffect effect;
    Load(effect, Fixture("bad_splines.fx"));
    ASSERT_EQ(effect.GetNumSystems(), 1);
    const ParticleSplineEmitterSettings& s = Def<CParticleSplineEmitterDef>(effect, 0)->m_settings;
    for (const CSpline* curve : {s.m_color[0], s.m_color[1], s.m_color[2], s.m_color[3], s.m_size[0],
                                 s.m_emitterPosition[0]}) {
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetNumNodes(), 0);
        EXPECT_EQ(curve->Evaluate(0.3f).x, 0.0f);
    }
    // The curves after the failing one keep what they held.
    EXPECT_EQ(s.m_size[1]->GetNumNodes(), 1);
    EXPECT_EQ(s.m_emitterPosition[2]->GetNumNodes(), 1);

    std::string text = SaveText(effect);
    // Each empty curve is saved as type name and zero node count.
    EXPECT_NE(text.find("\tcolor linear 0 linear 0 linear 0 linear 0 \n"), std::string::npos) << text;
    std::string path = TestTempDir() + "/resaved.fx";
    WriteFileText(path, text);
    CParticleEffect again;
    LoadResult r = Load(again, path);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{Summary(path, 1)});
}

TEST(ParticleEffectTest, FilesThatCannotBeRead)
{
    // A missing file, a directory and an empty path all fail with the same message naming the path
    // as given; an empty path yields "file .".
    for (const std::string& path : {TestTempDir() + "/missing.fx", TestTempDir(), std::string()}) {
        CParticleEffect effect;
        LoadResult r = Load(effect, path);
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.messages, std::vector<std::string>{"^1Error: Unable to load effect file " + path + ".\n"});
        EXPECT_EQ(effect.GetNumSystems(), 0);
    }
}

TEST(ParticleEffectTest, AddRemoveClearAndTheLimit)
{
    TestInitConsole();
    CParticleEffect effect;
    for (int i = 0; i < PARTICLE_EFFECT_MAX_SYSTEMS; ++i) {
        ParticleEffectSystem* entry = effect.AddSystem();
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->type->systemName, "emitter");
        // Unlike loading, AddSystem applies defaults, so the shader is the default name.
        EXPECT_EQ(entry->definition->GetShader(), "$default"); // added systems get their defaults
        // Each entry's particle count is set to its index, so the order after removals can be read
        // back.
        Def<CParticleEmitterDef>(effect, i)->m_settings.m_numParticles = i;
    }

    // Never loaded: the message carries no path rather than stale text.
    CConsoleCapture capture;
    testing::internal::CaptureStderr();
    // The seventeenth add is refused with null and an error line, and the count stays at the
    // limit.
    EXPECT_EQ(effect.AddSystem(), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"^1Error: Maximum number of systems reached ^13(, line: 0).\n"});
    EXPECT_EQ(effect.GetNumSystems(), PARTICLE_EFFECT_MAX_SYSTEMS);

    effect.RemoveSystem(0);
    effect.RemoveSystem(5);
    ASSERT_EQ(effect.GetNumSystems(), 14);
    // Removing index 0 shifts the values to 1..15; removing index 5 then drops the value 6,
    // leaving 1,2,3,4,5,7,8,… with 15 at index 13.
    const int expected[] = {1, 2, 3, 4, 5, 7, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Def<CParticleEmitterDef>(effect, i)->m_settings.m_numParticles, expected[i]);
    EXPECT_EQ(Def<CParticleEmitterDef>(effect, 13)->m_settings.m_numParticles, 15);

    // stdout is captured because the failed assertion prints its report there as well as to the
    // fatal recorder.
    testing::internal::CaptureStdout();
    FatalRecorder::Reset();
    // With 14 systems, index 14 is out of range: the assertion is recorded once and nothing is
    // removed.
    effect.RemoveSystem(14);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("Assert Failed:\nid<m_numSystems (src/particle/particleeffect:"),
              std::string::npos);
    FatalRecorder::Reset();
    // GetSystem returns null for an index out of range on either side; the recorder is cleared
    // around it.
    EXPECT_EQ(effect.GetSystem(-1), nullptr);
    EXPECT_EQ(effect.GetSystem(14), nullptr);
    testing::internal::GetCapturedStdout();
    FatalRecorder::Reset();
    EXPECT_EQ(effect.GetNumSystems(), 14);

    // Clear empties the effect, which makes room to add a system again.
    effect.Clear();
    EXPECT_EQ(effect.GetNumSystems(), 0);
    EXPECT_NE(effect.AddSystem(), nullptr);
}

TEST(ParticleEffectTest, LoadAppendsAndTheLimitNamesTheLastLoad)
{
    CParticleEffect effect;
    SetType(effect.AddSystem(), "beam");
    // Loading appends after existing entries: the beam stays first and the file's four systems
    // follow.
    LoadResult r = Load(effect, Fixture("good.fx"));
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(effect.GetNumSystems(), 5);
    EXPECT_STREQ(effect.GetSystem(0)->type->systemName, "beam");
    EXPECT_STREQ(effect.GetSystem(1)->type->systemName, "emitter");

    CParticleEffect full;
    Load(full, Fixture("seventeen.fx"));
    CConsoleCapture capture;
    testing::internal::CaptureStderr();
    EXPECT_EQ(full.AddSystem(), nullptr);
    testing::internal::GetCapturedStderr();
    // 68 non-empty lines were read; the counter stands on the next one.
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{At("Maximum number of systems reached", Fixture("seventeen.fx"), 69)});
}

TEST(ParticleEffectTest, NumbersIgnoreTheProcessLocale)
{
    // The German locale writes decimals with a comma, so any locale-dependent formatting or
    // parsing would show here.
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "test locale missing (LOCPATH)";
    CParticleEffect effect;
    AddEveryType(effect);
    Def<CParticleFlareDef>(effect, 2)->m_settings.m_fadeOutRate = -0.125f;
    std::string text = SaveText(effect);
    std::string path = TestTempDir() + "/locale.fx";
    WriteFileText(path, text);
    CParticleEffect loaded;
    LoadResult r = Load(loaded, path);
    // The locale is restored before any assertion, so failure output and later tests run under
    // "C".
    setlocale(LC_ALL, "C");

    EXPECT_TRUE(r.ok);
    EXPECT_EQ(text.find(','), std::string::npos);
    EXPECT_NE(text.find("\tfadeoutrate -0.125000 \n"), std::string::npos);
    // The default life step of 0.01 is written with six decimals.
    EXPECT_NE(text.find("\tlife_step 0.010000 \n"), std::string::npos);
    EXPECT_EQ(Def<CParticleFlareDef>(loaded, 2)->m_settings.m_fadeOutRate, -0.125f);
    EXPECT_FLOAT_EQ(Def<CParticleEmitterDef>(loaded, 0)->m_settings.m_lifeStep, 0.01f);
    EXPECT_EQ(Def<CParticleSplineEmitterDef>(loaded, 3)->m_settings.m_color[0]->GetNode(0).time, 0.5f);
    EXPECT_EQ(SaveText(loaded), text);
}

TEST(ParticleEffectTest, FailedSavesKeepThePreviousFile)
{
    TestInitConsole();
    const std::string dir = TestTempDir();
    const std::string path = dir + "/effect.fx";
    const std::string previous = "previous contents\n";
    CParticleEffect effect;
    AddEveryType(effect);

    const struct {
        const char* name;
        void (*prepare)(const std::string& path);
        const char* message; // followed by the path
        const char* end;
    } cases[] = {
        // The new text cannot even be started.
        {"temporary file cannot be created", [](const std::string& p) { mkdir((p + ".tmp").c_str(), 0755); },
         "^1Error: Unable to open ", " for writing."},
        // The disk fills up part-way.
        {"writing fails", [](const std::string& p) { ASSERT_EQ(symlink("/dev/full", (p + ".tmp").c_str()), 0); },
         "^1Error: Unable to write ", ".\n"},
    };
    for (const auto& c : cases) {
        TestTempDir();
        WriteFileText(path, previous);
        c.prepare(path);
        CConsoleCapture capture;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(effect.Save(path.c_str(), false)) << c.name;
        testing::internal::GetCapturedStderr();
        // The message names the target path, not the temporary one; the open message ends without
        // a newline.
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message + path + c.end}) << c.name;
        EXPECT_EQ(ReadFileText(path), previous) << c.name;
    }
    // The failed write left no half-written temporary behind.
    struct stat info;
    // lstat looks at the temporary path itself, not what it points to; stat would follow the
    // symlink left by the last case to /dev/full and find it.
    EXPECT_NE(lstat((path + ".tmp").c_str(), &info), 0);

    // A target that cannot be replaced (a folder) stays as it was.
    TestTempDir();
    // The temporary can be written, but it cannot replace a directory at the target path.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(effect.Save(path.c_str(), false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The temporary is removed after a failed replace.
    EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0);

    // A good save replaces the file and leaves nothing beside it.
    TestTempDir();
    WriteFileText(path, previous);
    EXPECT_TRUE(effect.Save(path.c_str(), false));
    // The effect holds only the defaults from AddEveryType, so a good save must match defaults.fx.
    EXPECT_EQ(ReadFileText(path), ReadFileText(Fixture("defaults.fx")));
    EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0);
}

TEST(ParticleEffectTest, SaveThroughTheVirtualFileSystem)
{
    TestInitConsole();
    const std::string dir = TestTempDir();
    testing::internal::CaptureStdout();
    // vfs_startup returns 1 on success; its printing goes to the captured stdout.
    ASSERT_EQ(vfs_startup(dir.c_str()), 1);
    CParticleEffect effect;
    AddEveryType(effect);
    WriteFileText(dir + "/saved.fx", "previous\n");
    // The relative name is resolved under the directory the VFS was started with.
    bool saved = effect.Save("saved.fx", true);
    vfs_shutdown();
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(saved);
    // The save replaces the old contents, and no .tmp is left next to the file.
    EXPECT_EQ(ReadFileText(dir + "/saved.fx"), ReadFileText(Fixture("defaults.fx")));
    struct stat info;
    EXPECT_NE(stat((dir + "/saved.fx.tmp").c_str(), &info), 0);
}

// A shader name too long for any shader (tests/fixtures/hostile) is bad data:
// a warning with the file and line and the cut name, never the fatal-error
// report that naming a shader by it would give.
TEST(ParticleEffectTest, AShaderNameTooLongIsCutWithAWarning)
{
    const std::string path = std::string(VORLUME_FIXTURES) + "/hostile/long-name.fx";
    FatalRecorder::Reset();
    CParticleEffect effect;
    LoadResult r = Load(effect, path);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(effect.GetNumSystems(), 1);
    // 9 characters of prefix plus 591 make the 600 named in the warning.
    const std::string name = "textures/" + std::string(591, 'n'); // as make-fixtures.py writes it
    // The name is cut to SHADER_MAX_NAME_LENGTH - 2 characters, 510 in the expected warning.
    EXPECT_EQ(effect.GetSystem(0)->definition->GetShader(), name.substr(0, SHADER_MAX_NAME_LENGTH - 2));
    const std::vector<std::string> expected = {
        "^14Warning: Shader name of 600 characters cut to 510 ^13(" + path + ", line: 5).\n", Summary(path, 1)};
    EXPECT_EQ(r.messages, expected);
    // No fatal report: the long name was cut before any shader lookup by it.
    EXPECT_TRUE(FatalRecorder::Texts().empty());
}
