// The fixed-function stage's arithmetic without a GL context: the values
// derived from each modifier, the pivot, the fog colour chosen by the blend
// factors and the colour a pass gets from its source at a given time.
#include <gtest/gtest.h>

#include "shader/shaderstagefixed.h"
#include "support/testsupport.h"

namespace {

// Builds a modifier from values listed as a script would give them. Slots not listed stay zero, so
// a case names only the parameters it uses.
ShaderTcMod Make(int kind, std::initializer_list<float> given)
{
    float params[STAGE_NUM_TCMOD_PARAMS] = {};
    int i = 0;
    for (float value : given)
        params[i++] = value;
    ShaderTcMod mod;
    ShaderTcMod_Set(mod, kind, params);
    return mod;
}

} // namespace

// Each case gives script parameters with the derived m values and wave the stage should compute.
// The expectations fit scroll and rotate scaled by -0.001, translate negated, scale as given, and
// turb's last two values scaled by 0.001.
TEST(ShaderStageTest, DerivedModifierValues)
{
    struct DerivedCase {
        const char* what;
        int kind;
        std::initializer_list<float> params;
        float m[4];
        int wave;
    };
    // Stretch moves its first parameter into wave (3 here) and shifts the rest down, the last two
    // scaled by 0.001. For transform the expected values fit m0 = x/w, m1 = 1 - (y + bh)/h, m2 =
    // bw/w and m3 = bh/h. With 200, 100, 50, 10, 100, 40 that gives 0.25, 1 - 50/100 = 0.5, 0.5
    // and 0.4.
    const DerivedCase cases[] = {
        {"scroll", TCMOD_SCROLL, {0.5f, -2.0f}, {-0.0005f, 0.002f, 0, 0}, 0},
        {"rotate", TCMOD_ROTATE, {90.0f}, {-0.09f, 0, 0, 0}, 0},
        {"translate", TCMOD_TRANSLATE, {0.25f, -0.5f}, {-0.25f, 0.5f, 0, 0}, 0},
        {"scale", TCMOD_SCALE, {2.0f, 4.0f}, {2.0f, 4.0f, 0, 0}, 0},
        {"turb", TCMOD_TURB, {0.1f, 0.2f, 300.0f, 4.0f}, {0.1f, 0.2f, 0.3f, 0.004f}, 0},
        {"stretch", TCMOD_STRETCH, {3.0f, 1.0f, 0.5f, 250.0f, 2.0f}, {1.0f, 0.5f, 0.25f, 0.002f}, 3},
        // the 128 x 128 block at the top-left of a 256 x 256 image
        {"transform", TCMOD_TRANSFORM, {256, 256, 0, 0, 128, 128}, {0.0f, 0.5f, 0.5f, 0.5f}, 0},
        {"transform off-centre", TCMOD_TRANSFORM, {200, 100, 50, 10, 100, 40}, {0.25f, 0.5f, 0.5f, 0.4f}, 0},
        // a zero image size would divide by zero: the identity block instead
        {"transform of nothing", TCMOD_TRANSFORM, {0, 100, 50, 10, 100, 40}, {0, 0, 1, 1}, 0},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ShaderTcMod mod = Make(c.kind, c.params);
        EXPECT_EQ(mod.kind, c.kind);
        EXPECT_EQ(mod.wave, c.wave);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(mod.m[i], c.m[i]) << "m" << i;
        // The given parameters are kept unchanged beside the derived ones, each checked in order.
        int i = 0;
        for (float given : c.params)
            EXPECT_FLOAT_EQ(mod.params[i++], given);
    }
}

// The pivot starts at the centre 0.5, 0.5 and is divided by the components of each scale in the
// list, whatever sits between them. For two scales, u is 0.5 / 2 / 0.5 = 0.5 and v is 0.5 / 4 / 2
// = 0.0625. A zero component is skipped rather than divided by.
TEST(ShaderStageTest, PivotDividesByEveryScale)
{
    struct PivotCase {
        const char* what;
        std::vector<ShaderTcMod> mods;
        float pivot[2];
    };
    const PivotCase cases[] = {
        {"no scale", {Make(TCMOD_ROTATE, {45})}, {0.5f, 0.5f}},
        {"scale 2 4", {Make(TCMOD_SCALE, {2, 4})}, {0.25f, 0.125f}},
        {"scale then rotate", {Make(TCMOD_SCALE, {2, 2}), Make(TCMOD_ROTATE, {45})}, {0.25f, 0.25f}},
        {"two scales", {Make(TCMOD_SCALE, {2, 4}), Make(TCMOD_SCROLL, {1, 1}), Make(TCMOD_SCALE, {0.5f, 2})},
         {0.5f, 0.0625f}},
        {"zero component left alone", {Make(TCMOD_SCALE, {0, 4})}, {0.5f, 0.125f}},
    };
    for (const PivotCase& c : cases) {
        SCOPED_TRACE(c.what);
        float pivot[2];
        ShaderTcMod_Pivot(c.mods.data(), static_cast<unsigned>(c.mods.size()), pivot);
        EXPECT_FLOAT_EQ(pivot[0], c.pivot[0]);
        EXPECT_FLOAT_EQ(pivot[1], c.pivot[1]);
    }
}

// The console is set up and the recorder cleared first, so the failure text from SetTcMod below is
// the only one recorded.
TEST(ShaderStageTest, StageKeepsFourModifiersAndRecomputesThePivot)
{
    TestInitConsole();
    FatalRecorder::Reset();
    ShaderStageFixed stage;
    const float scale[STAGE_NUM_TCMOD_PARAMS] = {2, 4};
    const float rotate[STAGE_NUM_TCMOD_PARAMS] = {90};
    stage.AddTcMod(0, TCMOD_ROTATE, rotate);
    stage.AddTcMod(0, TCMOD_SCALE, scale);
    // A rotate first and a scale second still gives 0.5 / 2 = 0.25, since only the scales enter
    // the pivot.
    EXPECT_FLOAT_EQ(stage.GetPivot()[0], 0.25f);
    stage.AddTcMod(0, TCMOD_ROTATE, rotate);
    stage.AddTcMod(0, TCMOD_ROTATE, rotate);
    stage.AddTcMod(0, TCMOD_SCALE, scale); // a fifth: dropped
    // The count stops at four, and the dropped fifth scale leaves the pivot at 0.25 instead of
    // halving it again.
    EXPECT_EQ(stage.GetNumTcMods(), 4u);
    EXPECT_FLOAT_EQ(stage.GetPivot()[0], 0.25f);

    // Replacing the scale moves the pivot back to the centre.
    stage.SetTcMod(0, 1, TCMOD_ROTATE, rotate);
    // With the only scale turned into a rotate, nothing divides the centre.
    EXPECT_FLOAT_EQ(stage.GetPivot()[0], 0.5f);
    EXPECT_TRUE(FatalRecorder::Texts().empty());

    // An index past the count is reported and changes nothing.
    stage.SetTcMod(0, 4, TCMOD_SCALE, scale);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    // The recorded text names the failed condition and the source file that checked it.
    EXPECT_NE(FatalRecorder::Texts()[0].find("modIdx<m_numTCMod (src/shader/shaderstagefixed:"), std::string::npos)
        << FatalRecorder::Texts()[0];
    EXPECT_FLOAT_EQ(stage.GetPivot()[0], 0.5f);
    EXPECT_EQ(stage.GetNumTcMods(), 4u);

    // Reset empties the modifier list.
    stage.Reset();
    EXPECT_EQ(stage.GetNumTcMods(), 0u);
}

// Additive pairs (source one or source alpha, destination one) fog towards black with alpha 0.
// Zero with source colour gives white, and destination colour with source colour gives grey 0.5.
// The blend and opaque pairs pass the caller's fog colour through, alpha included.
TEST(ShaderStageTest, FogColourFollowsTheBlendFactors)
{
    struct FogCase {
        GLenum src, dst;
        int kind;
        float color[4];
    };
    const float state[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const FogCase cases[] = {
        {GL_ONE, GL_ONE, FOGCOLOR_BLACK, {0, 0, 0, 0}},                                  // add
        {GL_SRC_ALPHA, GL_ONE, FOGCOLOR_BLACK, {0, 0, 0, 0}},                            // additive with alpha
        {GL_ZERO, GL_SRC_COLOR, FOGCOLOR_WHITE, {1, 1, 1, 0}},                           // filter
        {GL_DST_COLOR, GL_SRC_COLOR, FOGCOLOR_GREY, {0.5f, 0.5f, 0.5f, 0}},              // modulate by two
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, FOGCOLOR_STATE, {0.1f, 0.2f, 0.3f, 0.4f}}, // blend
        {GL_ONE, GL_ZERO, FOGCOLOR_STATE, {0.1f, 0.2f, 0.3f, 0.4f}},                     // opaque
    };
    ShaderStageFixed stage;
    for (const FogCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " " << c.dst);
        stage.m_blendSrc = c.src;
        stage.m_blendDst = c.dst;
        // UpdateFogColorKind must run after the blend factors change, because GetFogColor only
        // reads the kind it stored.
        stage.UpdateFogColorKind();
        EXPECT_EQ(stage.m_fogColorKind, c.kind);
        float color[4];
        stage.GetFogColor(state, color);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(color[i], c.color[i]);
    }
}

// Phase and frequency are stored scaled by 0.001, as a script's values would be. So t is in
// milliseconds, and a frequency of 1 means one period per 1000 ms.
TEST(ShaderStageTest, WaveDrivenColourAtTime)
{
    struct WaveCase {
        int wave;
        float base, amplitude, phase, frequency; // as written in a script
        long long t;
        float grey;
    };
    const WaveCase cases[] = {
        // square 0.5 0.5 0 1: white for the first half of each second, black for the second
        {2, 0.5f, 0.5f, 0, 1, 0, 1.0f},
        {2, 0.5f, 0.5f, 0, 1, 499, 1.0f},
        {2, 0.5f, 0.5f, 0, 1, 500, 0.0f},
        {2, 0.5f, 0.5f, 0, 1, 999, 0.0f},
        {2, 0.5f, 0.5f, 0, 1, 1000, 1.0f},
        // sine at a quarter period
        {0, 0.5f, 0.5f, 0, 1, 250, 1.0f},
        // the phase is added to the milliseconds after its 0.001 factor
        {0, 0.5f, 0.5f, 250000, 1, 0, 1.0f},
        // sawtooth 0 1 0 2 at 125 ms: a quarter of its period, g = -0.5
        {3, 0.0f, 1.0f, 0, 2, 125, -0.5f},
    };
    ShaderStageFixed stage;
    // One stage serves every case, with each field EvaluateColor reads for a wave overwritten each
    // time.
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " t " << c.t);
        stage.m_rgbGen = RGBGEN_WAVE;
        stage.m_rgbWave = c.wave;
        stage.m_rgbParams[0] = c.base;
        stage.m_rgbParams[1] = c.amplitude;
        stage.m_rgbParams[2] = 0.001f * c.phase;
        stage.m_rgbParams[3] = 0.001f * c.frequency;
        float color[4];
        // The result is base plus amplitude times the wave, one grey on all three channels with
        // alpha 1. Sine at 250 ms of a 1000 ms period gives 0.5 + 0.5 * 1 = 1. For the square wave
        // at 500 ms the wave has turned to -1, giving 0.
        EXPECT_EQ(stage.EvaluateColor(c.t, color), RGBGEN_WAVE);
        EXPECT_NEAR(color[0], c.grey, 1e-5f);
        EXPECT_EQ(color[0], color[1]);
        EXPECT_EQ(color[0], color[2]);
        EXPECT_FLOAT_EQ(color[3], 1.0f);
    }
}

// SetColor decides what EvaluateColor returns and also writes m_baseColor, while m_rgbGen and
// m_rgbParams stay as the script set them.
TEST(ShaderStageTest, PerDrawColourOverridesTheScriptUntilCleared)
{
    ShaderStageFixed stage;
    stage.m_rgbGen = RGBGEN_TRANSLATE;
    const float scripted[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (int i = 0; i < 4; ++i)
        stage.m_rgbParams[i] = scripted[i];

    const float red[4] = {1, 0, 0, 0.5f};
    stage.SetColor(red);
    float color[4];
    EXPECT_EQ(stage.EvaluateColor(0, color), RGBGEN_TRANSLATE);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(color[i], red[i]);
        EXPECT_FLOAT_EQ(stage.m_baseColor[i], red[i]);
    }
    EXPECT_EQ(stage.m_rgbGen, RGBGEN_TRANSLATE); // the script's source is kept
    EXPECT_FLOAT_EQ(stage.m_rgbParams[0], 0.2f);

    // Once the override is cleared, translate returns m_rgbParams as scripted, alpha included.
    stage.ClearColorOverride();
    stage.EvaluateColor(0, color);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(color[i], scripted[i]);

    // null drops a colour given before
    stage.SetColor(red);
    stage.SetColor(nullptr);
    EXPECT_FALSE(stage.HasColorOverride());

    struct SourceCase {
        int rgbGen;
        int applied;
    };
    // Known sources are reported as they stand, while 7, not among them, is evaluated as vertex
    // colour.
    for (const SourceCase& c : {SourceCase{RGBGEN_BASE, RGBGEN_BASE}, SourceCase{RGBGEN_VERTEX, RGBGEN_VERTEX},
                                SourceCase{7, RGBGEN_VERTEX}, SourceCase{RGBGEN_LIGHTING, RGBGEN_LIGHTING}}) {
        stage.m_rgbGen = c.rgbGen;
        EXPECT_EQ(stage.EvaluateColor(0, color), c.applied) << c.rgbGen;
        EXPECT_FLOAT_EQ(color[0], 1.0f);
        EXPECT_FLOAT_EQ(color[3], 1.0f);
    }
}
