/*
 * Unit tests for the state manager's GL state cache, run against the recording GL table so no
 * display is needed. Each test drives the shared States() instance and compares two things: the
 * exact sequence of GL calls logged by m_gl, and the cached StateContext record the manager keeps.
 * The fixture turns on every capability, makes and selects one context, resets state and bindings,
 * then empties the log, so each test sees only its own calls. Failed assertions inside the manager
 * are collected by FatalRecorder and the test carries on past them; AssertionShown searches those
 * texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "gl/glrecorder.h"
#include "gl/statemanager.h"
#include "support/testsupport.h"

namespace {

// Expected logs are written as brace lists of this type so EXPECT_EQ compares them with
// m_gl.Calls() element by element, order included.
typedef std::vector<std::string> Calls;

// True when any collected assertion text contains text as a substring; callers pass the condition
// and the file prefix up to the colon, so the line number that follows does not matter.
bool AssertionShown(const std::string& text)
{
    for (const std::string& shown : FatalRecorder::Texts())
        if (shown.find(text) != std::string::npos)
            return true;
    return false;
}

// A manager with every capability, one context selected and reset; the
// recorder starts empty.
class StateManagerTest : public ::testing::Test {
protected:
    // Order matters: capabilities are set before ResetState and ResetBindings because the setters
    // check them at call time, so with them off the reset would skip the program, buffer,
    // framebuffer and cube-map calls.
    void SetUp() override
    {
        FatalRecorder::Reset();
        StateManager& states = States();
        // Reset drops earlier contexts: the context created below is index 0, and a later
        // CreateContext in the contexts test returns 1.
        states.Reset();
        StateCapabilities& caps = states.Caps();
        caps.multitexture = true;
        caps.maxTextureUnits = 8;
        caps.cubeMap = true;
        caps.glsl = true;
        caps.useShaderObjects = true;
        caps.vertexBufferObject = true;
        caps.framebufferObject = true;
        states.SetContext(states.CreateContext());
        states.ResetState();
        states.ResetBindings();
        // Discards the calls made by the resets above, so every expected list starts from the
        // test's own first call.
        m_gl.Clear();
    }

    // Built before SetUp runs, so the resets above are already logged here; it installs itself as
    // the GL table for the test and restores the previous table when the fixture is destroyed.
    CGLRecorder m_gl;
};

// GL_ONE, GL_ZERO is the factor pair that leaves colours unchanged, and the manager switches
// blending off for it; any other pair switches it on. The repeated identical call adds nothing to
// the log.
TEST_F(StateManagerTest, BlendFuncSwitchesBlendingOnceAndOffForOneZero)
{
    States().SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    States().SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", "glEnable(GL_BLEND)"}));

    m_gl.Clear();
    States().SetBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glBlendFunc(GL_ONE, GL_ZERO)", "glDisable(GL_BLEND)"}));
    EXPECT_FALSE(States().Current().blend);
    EXPECT_EQ(States().Current().blendSrc, static_cast<GLenum>(GL_ONE));
}

// Each case names a switch and its value after ResetState. Example for GL_DEPTH_TEST (true after
// reset): set(true) logs nothing, set(false) logs glDisable, the second set(false) logs nothing,
// set(true) logs glEnable, so exactly two calls appear.
TEST_F(StateManagerTest, CapabilitySwitchesCallOnlyOnChange)
{
    struct Case {
        const char* name;
        std::function<void(bool)> set;
        std::function<bool()> cached;
        bool afterReset;
    };
    StateManager& s = States();
    // The lambdas read the record after each set; the texture switches read through activeUnit,
    // which SetUp leaves on unit 0.
    StateContext& c = s.Current();
    const Case cases[] = {
        {"GL_LIGHTING", [&](bool on) { s.SetLighting(on); }, [&] { return c.lighting; }, false},
        {"GL_DEPTH_TEST", [&](bool on) { s.SetDepthTest(on); }, [&] { return c.depthTest; }, true},
        {"GL_ALPHA_TEST", [&](bool on) { s.SetAlphaTest(on); }, [&] { return c.alphaTest; }, false},
        {"GL_BLEND", [&](bool on) { s.SetBlend(on); }, [&] { return c.blend; }, false},
        {"GL_CULL_FACE", [&](bool on) { s.SetCullFace(on); }, [&] { return c.cullFace; }, true},
        {"GL_STENCIL_TEST", [&](bool on) { s.SetStencilTest(on); }, [&] { return c.stencilTest; }, false},
        {"GL_TEXTURE_2D", [&](bool on) { s.SetTexture2D(on); }, [&] { return c.activeUnit->texture2D; }, true},
        {"GL_TEXTURE_CUBE_MAP", [&](bool on) { s.SetCubeMap(on); }, [&] { return c.activeUnit->cubeMap; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_gl.Clear();
        EXPECT_EQ(test.cached(), test.afterReset);
        test.set(test.afterReset); // already so: nothing
        test.set(!test.afterReset);
        test.set(!test.afterReset);
        test.set(test.afterReset);
        // change is the call for leaving the reset value and back the call for returning to it, so
        // both strings flip with afterReset.
        const std::string change = test.afterReset ? "glDisable(" : "glEnable(";
        const std::string back = test.afterReset ? "glEnable(" : "glDisable(";
        EXPECT_EQ(m_gl.Calls(), (Calls{change + test.name + ")", back + test.name + ")"}));
        EXPECT_EQ(test.cached(), test.afterReset);
    }
}

// Each case starts with the value ResetState left, which logs nothing, then changes one argument
// at a time. For alpha func: (GL_ALWAYS, 0) matches, (GL_GREATER, 0) differs in the function,
// (GL_GREATER, 0.5) in the reference, and the repeat is skipped, giving two calls.
TEST_F(StateManagerTest, ValueSettersCompareEveryArgument)
{
    struct Case {
        const char* name;
        std::function<void()> apply;
        Calls expected;
    };
    StateManager& s = States();
    // The stencil mask setter takes a bool and logs it as the full mask 4294967295 or 0.
    const Case cases[] = {
        {"depth func", [&] { s.SetDepthFunc(GL_LEQUAL); s.SetDepthFunc(GL_LESS); s.SetDepthFunc(GL_LESS); },
         {"glDepthFunc(GL_LESS)"}},
        {"cull mode", [&] { s.SetCullMode(GL_BACK); s.SetCullMode(GL_FRONT); }, {"glCullFace(GL_FRONT)"}},
        {"alpha func", [&] {
             s.SetAlphaFunc(GL_ALWAYS, 0.0f);
             s.SetAlphaFunc(GL_GREATER, 0.0f);
             s.SetAlphaFunc(GL_GREATER, 0.5f);
             s.SetAlphaFunc(GL_GREATER, 0.5f);
         },
         {"glAlphaFunc(GL_GREATER, 0)", "glAlphaFunc(GL_GREATER, 0.5)"}},
        {"colour mask", [&] {
             s.SetColorMask(true, true, true, true);
             s.SetColorMask(true, true, true, false);
             s.SetColorMask(false, true, true, false);
         },
         {"glColorMask(1, 1, 1, 0)", "glColorMask(0, 1, 1, 0)"}},
        {"stencil func", [&] {
             s.SetStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
             s.SetStencilFunc(GL_EQUAL, 0, 0xFFFFFFFFu);
             s.SetStencilFunc(GL_EQUAL, 1, 0xFFFFFFFFu);
             s.SetStencilFunc(GL_EQUAL, 1, 0xFFu);
         },
         {"glStencilFunc(GL_EQUAL, 0, 4294967295)", "glStencilFunc(GL_EQUAL, 1, 4294967295)",
          "glStencilFunc(GL_EQUAL, 1, 255)"}},
        {"stencil op", [&] {
             s.SetStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
             s.SetStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
             s.SetStencilOp(GL_KEEP, GL_INCR, GL_REPLACE);
         },
         {"glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE)", "glStencilOp(GL_KEEP, GL_INCR, GL_REPLACE)"}},
        {"stencil mask", [&] { s.SetStencilMask(false); s.SetStencilMask(true); s.SetStencilMask(false); },
         {"glStencilMask(4294967295)", "glStencilMask(0)"}},
        {"depth mask", [&] { s.SetDepthMask(true); s.SetDepthMask(false); }, {"glDepthMask(0)"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_gl.Clear();
        test.apply();
        EXPECT_EQ(m_gl.Calls(), test.expected);
    }
    // After the loop the record holds the last arguments given: the 0xFF mask from the final
    // stencil func and GL_INCR as the depth-fail operation from the final stencil op.
    EXPECT_EQ(s.Current().stencilFuncMask, 0xFFu);
    EXPECT_EQ(s.Current().stencilDepthFail, static_cast<GLenum>(GL_INCR));
}

// A locked mask setter changes neither GL nor the record, so the record keeps the reset values
// (depth mask on, stencil mask off); once unlocked the same two calls go through.
TEST_F(StateManagerTest, LockedMasksChangeNeitherGLNorTheRecord)
{
    StateContext& c = States().Current();
    c.depthMaskLocked = true;
    c.stencilMaskLocked = true;
    States().SetDepthMask(false);
    States().SetStencilMask(true);
    EXPECT_TRUE(m_gl.Calls().empty());
    EXPECT_TRUE(c.depthMask);
    EXPECT_FALSE(c.stencilMask);

    c.depthMaskLocked = false;
    c.stencilMaskLocked = false;
    States().SetDepthMask(false);
    States().SetStencilMask(true);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glDepthMask(0)", "glStencilMask(4294967295)"}));
}

// BindTexture compares only the name bound on the active unit, so binding 5 again under the
// cube-map target is skipped and the recorded target stays GL_TEXTURE_2D.
TEST_F(StateManagerTest, BindTextureComparesTheNameOnly)
{
    States().BindTexture(GL_TEXTURE_2D, 5);
    States().BindTexture(GL_TEXTURE_CUBE_MAP, 5);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glBindTexture(GL_TEXTURE_2D, 5)"}));
    EXPECT_EQ(States().Current().activeUnit->target, static_cast<GLenum>(GL_TEXTURE_2D));

    // Unbinding a cube map also switches cube-map texturing off.
    States().SetCubeMap(true);
    // Drops the glEnable(GL_TEXTURE_CUBE_MAP) from SetCubeMap so only the unbind's calls are
    // compared.
    m_gl.Clear();
    States().BindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glBindTexture(GL_TEXTURE_CUBE_MAP, 0)", "glDisable(GL_TEXTURE_CUBE_MAP)"}));
    EXPECT_FALSE(States().Current().activeUnit->cubeMap);
}

// With a capability off its setters return without a GL call and without touching the record, so
// program, buffers and active unit all stay 0.
TEST_F(StateManagerTest, MissingCapabilitiesMakeSettersNoOps)
{
    StateCapabilities& caps = States().Caps();
    caps.useShaderObjects = false; // GLSL present, switched off
    caps.vertexBufferObject = false;
    caps.framebufferObject = false;
    caps.cubeMap = false;
    caps.multitexture = false;
    States().UseProgram(3);
    States().BindArrayBuffer(4);
    States().BindFramebuffer(5);
    States().BindRenderbuffer(6);
    States().SetCubeMap(true);
    States().SetActiveTexture(GL_TEXTURE0_ARB + 1);
    EXPECT_TRUE(m_gl.Calls().empty());
    const StateContext& c = States().Current();
    EXPECT_EQ(c.program, 0u);
    EXPECT_EQ(c.arrayBuffer, 0u);
    EXPECT_EQ(c.framebuffer, 0u);
    EXPECT_EQ(c.renderbuffer, 0u);
    EXPECT_EQ(c.activeUnitIndex, 0);

    // Once switched back on, the record still holds 0, so each bind logs once; the second
    // UseProgram(3) matches the record and is skipped.
    caps.useShaderObjects = caps.vertexBufferObject = caps.framebufferObject = true;
    States().UseProgram(3);
    States().UseProgram(3);
    States().BindArrayBuffer(4);
    States().BindFramebuffer(5);
    States().BindRenderbuffer(6);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glUseProgramObject(3)", "glBindBuffer(GL_ARRAY_BUFFER, 4)",
                                   "glBindFramebuffer(GL_FRAMEBUFFER, 5)", "glBindRenderbuffer(GL_RENDERBUFFER, 6)"}));
}

// For a unit below maxTextureUnits (8 here) the client unit is selected before the server unit;
// repeating the same unit logs nothing.
TEST_F(StateManagerTest, ActiveTextureSelectsClientThenServerAndRefusesUnitsPastTheRecord)
{
    States().SetActiveTexture(GL_TEXTURE0_ARB + 3);
    States().SetActiveTexture(GL_TEXTURE0_ARB + 3);
    // Unit 15 is past the eight fixed-function units: it has no client unit.
    States().SetActiveTexture(GL_TEXTURE0_ARB + 15);
    EXPECT_EQ(m_gl.Calls(), (Calls{"glClientActiveTexture(GL_TEXTURE3)", "glActiveTexture(GL_TEXTURE3)",
                                   "glActiveTexture(GL_TEXTURE15)"}));
    StateContext& c = States().Current();
    EXPECT_EQ(c.activeUnitIndex, 15);
    EXPECT_EQ(c.activeUnit, &c.units[15]);
    EXPECT_EQ(c.activeUnitEnum, static_cast<GLenum>(GL_TEXTURE0_ARB + 15));

    // Both the enum one past the last unit and the one just below GL_TEXTURE0_ARB fail the same
    // index assertion, log nothing and leave unit 15 active.
    for (GLenum bad : {static_cast<GLenum>(GL_TEXTURE0_ARB + STATEMANAGER_MAX_TEXTURE_UNITS),
                       static_cast<GLenum>(GL_TEXTURE0_ARB - 1)}) {
        FatalRecorder::Reset();
        m_gl.Clear();
        States().SetActiveTexture(bad);
        EXPECT_TRUE(m_gl.Calls().empty());
        EXPECT_TRUE(AssertionShown("index<STATEMANAGER_MAX_TEXTURE_UNITS (src/gl/statemanager:"));
        EXPECT_EQ(c.activeUnitIndex, 15);
        EXPECT_EQ(c.activeUnit, &c.units[15]);
    }
}

// ResetState issues every call whether or not the record already agrees, then rewrites the record
// to match what GL now holds, locks included.
TEST_F(StateManagerTest, ResetStateMakesEveryCallAndRecordsWhatGLHolds)
{
    // Leave unit 3 active with a texture, cube maps on and odd settings everywhere.
    StateManager& s = States();
    s.SetActiveTexture(GL_TEXTURE0_ARB + 3);
    s.BindTexture(GL_TEXTURE_2D, 7);
    s.SetCubeMap(true);
    s.SetBlendFunc(GL_SRC_ALPHA, GL_ONE);
    s.SetDepthMask(false);
    s.Current().depthMaskLocked = true;
    // Starts the comparison after the setup calls, so the list below is ResetState's output alone.
    m_gl.Clear();

    s.ResetState();
    // The first texture unbind comes before the unit selection, so it lands on unit 3; after unit
    // 0 is selected, 2D texturing is enabled, cube maps disabled and unit 0 unbound too.
    const Calls expected = {
        "glEnableClientState(GL_VERTEX_ARRAY)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
        "glEnableClientState(GL_NORMAL_ARRAY)", "glEnable(GL_CULL_FACE)", "glCullFace(GL_BACK)",
        "glColorMask(1, 1, 1, 1)", "glDisable(GL_LIGHTING)", "glDisable(GL_FOG)", "glDepthMask(1)",
        "glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_LEQUAL)", "glDisable(GL_ALPHA_TEST)",
        "glAlphaFunc(GL_ALWAYS, 0)", "glDisable(GL_BLEND)", "glBlendFunc(GL_ONE, GL_ZERO)", "glStencilMask(0)",
        "glStencilFunc(GL_ALWAYS, 0, 4294967295)", "glDisable(GL_STENCIL_TEST)",
        "glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP)", "glBindTexture(GL_TEXTURE_2D, 0)",
        "glClientActiveTexture(GL_TEXTURE0)", "glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)",
        "glDisable(GL_TEXTURE_CUBE_MAP)", "glBindTexture(GL_TEXTURE_2D, 0)",
    };
    EXPECT_EQ(m_gl.Calls(), expected);

    const StateContext& c = s.Current();
    EXPECT_FALSE(c.depthMaskLocked);
    EXPECT_TRUE(c.depthMask);
    EXPECT_FALSE(c.blend);
    // ResetState sets the texture quality to 3, the value at which FilterForQuality keeps filters
    // unchanged.
    EXPECT_EQ(c.textureQuality, 3);
    EXPECT_EQ(c.activeUnitIndex, 0);
    EXPECT_EQ(c.activeUnitEnum, static_cast<GLenum>(GL_TEXTURE0_ARB));
    // The first unbind landed on unit 3, which GL had active.
    EXPECT_EQ(c.units[3].texture, 0u);
    // Unit 0 holds 2D texturing on in GL, and so does the record.
    EXPECT_TRUE(c.units[0].texture2D);
    EXPECT_FALSE(c.units[0].cubeMap);

    // Unconditional: the same calls again although nothing changed.
    m_gl.Clear();
    s.ResetState();
    EXPECT_EQ(m_gl.Calls(), expected);
    // Afterwards the cache answers: enabling what GL holds makes no call.
    m_gl.Clear();
    s.SetTexture2D(true);
    s.SetDepthTest(true);
    s.SetBlendFunc(GL_ONE, GL_ZERO);
    // Each of these matches the freshly written record, so none reaches GL.
    EXPECT_TRUE(m_gl.Calls().empty());
}

// ResetBindings unbinds the program, then visits every texture unit before reselecting unit 0 and
// unbinding the array buffer, framebuffer and renderbuffer.
TEST_F(StateManagerTest, ResetBindingsResetsAllSixteenUnits)
{
    StateManager& s = States();
    s.BindArrayBuffer(9);
    s.BindFramebuffer(2);
    s.UseProgram(4);
    m_gl.Clear();
    s.ResetBindings();

    // Per unit: client selection only below 8, server selection, an unbind, and for units below 8
    // also 2D on and cube map off; unit 0 is reselected once the loop ends.
    Calls expected = {"glUseProgramObject(0)"};
    for (int i = 0; i < STATEMANAGER_MAX_TEXTURE_UNITS; ++i) {
        const std::string unit = "GL_TEXTURE" + std::to_string(i);
        if (i < 8)
            expected.push_back("glClientActiveTexture(" + unit + ")");
        expected.push_back("glActiveTexture(" + unit + ")");
        expected.push_back("glBindTexture(GL_TEXTURE_2D, 0)");
        if (i < 8) { // the fixed-function units of this driver
            expected.push_back("glEnable(GL_TEXTURE_2D)");
            expected.push_back("glDisable(GL_TEXTURE_CUBE_MAP)");
        }
    }
    expected.insert(expected.end(), {"glClientActiveTexture(GL_TEXTURE0)", "glActiveTexture(GL_TEXTURE0)",
                                     "glBindBuffer(GL_ARRAY_BUFFER, 0)", "glBindFramebuffer(GL_FRAMEBUFFER, 0)",
                                     "glBindRenderbuffer(GL_RENDERBUFFER, 0)"});
    EXPECT_EQ(m_gl.Calls(), expected);

    const StateContext& c = s.Current();
    for (int i = 0; i < STATEMANAGER_MAX_TEXTURE_UNITS; ++i) {
        // Only the units below maxTextureUnits are recorded with 2D texturing on, matching the
        // glEnable calls above.
        EXPECT_EQ(c.units[i].texture2D, i < 8) << i;
        EXPECT_EQ(c.units[i].texture, 0u) << i;
    }
    EXPECT_EQ(c.activeUnit, &c.units[0]);
    EXPECT_EQ(c.program, 0u);
    EXPECT_EQ(c.arrayBuffer, 0u);
    EXPECT_EQ(c.framebuffer, 0u);
}

// UnbindAllTextures makes changes only on units whose record shows a bound texture or cube mapping
// on, then reselects the unit that was active.
TEST_F(StateManagerTest, UnbindAllTexturesTouchesOnlyBoundUnitsAndKeepsTheActiveOne)
{
    StateManager& s = States();
    s.SetActiveTexture(GL_TEXTURE0_ARB + 2);
    s.BindTexture(GL_TEXTURE_2D, 11);
    s.SetActiveTexture(GL_TEXTURE0_ARB + 14);
    s.SetCubeMap(true);
    s.SetActiveTexture(GL_TEXTURE0_ARB + 5);
    m_gl.Clear();

    s.UnbindAllTextures();
    // Selection calls are filtered out because only the changes and the final selection are
    // checked; rfind with position 0 tests for a prefix.
    Calls changes;
    for (const std::string& call : m_gl.Calls())
        if (call.rfind("glActiveTexture(", 0) != 0 && call.rfind("glClientActiveTexture(", 0) != 0)
            changes.push_back(call);
    EXPECT_EQ(changes, (Calls{"glBindTexture(GL_TEXTURE_2D, 0)", "glDisable(GL_TEXTURE_CUBE_MAP)"}));
    EXPECT_EQ(m_gl.Calls().back(), "glActiveTexture(GL_TEXTURE5)");
    EXPECT_EQ(s.Current().activeUnitIndex, 5);
    EXPECT_EQ(s.Current().units[2].texture, 0u);
    EXPECT_FALSE(s.Current().units[14].cubeMap);
}

// Contexts are separate records: switching changes which one the setters compare against and sends
// nothing to GL, so record 0 keeps blending on while record 1 was reset.
TEST_F(StateManagerTest, ContextsKeepSeparateRecordsAndRefuseANinth)
{
    StateManager& s = States();
    const uint32_t second = s.CreateContext();
    EXPECT_EQ(second, 1u);
    s.SetBlend(true);
    m_gl.Clear();
    s.SetContext(second);
    EXPECT_TRUE(m_gl.Calls().empty()); // selecting a record never talks to GL
    s.ResetState();
    s.ResetBindings();
    EXPECT_FALSE(s.Current().blend);
    s.SetContext(0);
    EXPECT_TRUE(s.Current().blend);
    m_gl.Clear();
    s.SetBlend(true); // record 0 still knows blending is on
    EXPECT_TRUE(m_gl.Calls().empty());

    // Creating indices 2 through STATEMANAGER_MAX_CONTEXT_COUNT - 1 raises no assertion; the next
    // call still returns the maximum as an index but asserts, and the count stays at the maximum.
    for (uint32_t i = 2; i < STATEMANAGER_MAX_CONTEXT_COUNT; ++i)
        EXPECT_EQ(s.CreateContext(), i);
    EXPECT_TRUE(FatalRecorder::Texts().empty());
    EXPECT_EQ(s.CreateContext(), static_cast<uint32_t>(STATEMANAGER_MAX_CONTEXT_COUNT));
    EXPECT_TRUE(AssertionShown("m_numContexts<STATEMANAGER_MAX_CONTEXT_COUNT (src/gl/statemanager:"));
    EXPECT_EQ(s.GetNumContexts(), static_cast<uint32_t>(STATEMANAGER_MAX_CONTEXT_COUNT));

    FatalRecorder::Reset();
    // Index 7 is the last valid record; selecting 8 asserts and leaves 7 current.
    s.SetContext(7);
    s.SetContext(8);
    EXPECT_TRUE(AssertionShown("context<STATEMANAGER_MAX_CONTEXT_COUNT (src/gl/statemanager:"));
    EXPECT_EQ(s.GetContextIndex(), 7u);
    EXPECT_EQ(&s.Current(), &s.GetContext(7));
}

// Each case sets the current record's quality and checks both filters, which the call changes in
// place. At quality 3 filters are kept; at 1 both become nearest sampling, keeping mipmapping as
// GL_NEAREST_MIPMAP_NEAREST; at 2 the magnification filter is left as given.
TEST_F(StateManagerTest, FilterForQualityLowersFiltersByQuality)
{
    struct Case {
        int quality;
        GLenum min, mag, expectedMin, expectedMag;
    };
    const Case cases[] = {
        {3, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {2, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST},
        {1, GL_LINEAR, GL_LINEAR, GL_NEAREST, GL_NEAREST},
        {2, GL_LINEAR, GL_LINEAR, GL_LINEAR, GL_LINEAR},
        {2, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_NEAREST, GL_LINEAR},
        {1, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
    };
    for (const Case& test : cases) {
        States().Current().textureQuality = test.quality;
        GLenum min = test.min, mag = test.mag;
        States().FilterForQuality(min, mag);
        // The input filter is printed in hexadecimal so a failing case can be told apart from the
        // others of the same quality.
        EXPECT_EQ(min, test.expectedMin) << "quality " << test.quality << " min 0x" << std::hex << test.min;
        EXPECT_EQ(mag, test.expectedMag) << "quality " << test.quality << " mag 0x" << std::hex << test.mag;
    }
}

// The console registry persists between tests, so commands are registered only if an earlier test
// has not already done it.
TEST_F(StateManagerTest, ConsoleVariablesReachTheCapabilities)
{
    TestInitConsole();
    if (!Registry().FindVariable("r_hasGLSL"))
        States().RegisterCommands();
    CConsoleCapture capture;
    StateCapabilities& caps = States().Caps();
    caps.glsl = false;
    // r_hasGLSL is read only: the command is refused with a message and the capability keeps its
    // value.
    Registry().Execute("r_hasGLSL 1", false);
    EXPECT_FALSE(caps.glsl);
    EXPECT_TRUE(capture.Contains("r_hasGLSL is read only"));

    caps.useShaderObjects = false;
    Registry().Execute("r_ext_shaderObjects 1", false);
    EXPECT_TRUE(caps.useShaderObjects);

    // r_textureQuality writes to context 0; 4 is outside 1 to 3, so it is refused and the value
    // stays 2.
    Registry().Execute("r_textureQuality 2", false);
    EXPECT_EQ(States().GetContext(0).textureQuality, 2);
    Registry().Execute("r_textureQuality 4", false);
    EXPECT_EQ(States().GetContext(0).textureQuality, 2);
    EXPECT_TRUE(capture.Contains("r_textureQuality can only be 1 to 3"));

    const char* names[] = {"r_ext_anisotropicFiltering", "r_ext_textureCompression", "r_ext_vertexProgram",
                           "r_ext_vertexBufferObject", "r_hasPerPixelLighting", "r_hasRegisterCombiners",
                           "r_hasTextureAnisotropic", "r_hasTextureCompression", "r_hasVertexBufferObject",
                           "r_hasVertexProgram"};
    // Every listed variable must exist and be of type 'b'; exactly those whose names start with
    // r_has are read only.
    for (const char* name : names) {
        const RegistryVariable* variable = Registry().FindVariable(name);
        ASSERT_NE(variable, nullptr) << name;
        EXPECT_EQ(variable->readOnly, std::string(name).rfind("r_has", 0) == 0) << name;
        EXPECT_EQ(variable->type, 'b') << name;
    }
}

} // namespace
