// GLSL programs and stages against Mesa's llvmpipe: programs shared by path,
// sources compiled once, the driver's logs printed as written, uniforms read
// back from GL after Apply, and the frame copy of $framebuffer slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/clock.h"
#include "core/vfs.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "script/scriptmanager.h"
#include "shader/program.h"
#include "shader/scriptloader.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstageglsl.h"
#include "support/glcontext.h"
#include "support/glstate.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

// Width and height of the test context and of the viewport. The `screen` uniform is expected to
// read back as this value, and pixels are read at its centre, (16, 16).
const int VIEW_SIZE = 32;
// Counts calls to the frame-copy hook. SetUp resets it, so a test sees only the copies made by its
// own shaders.
int s_frameCopies = 0;

// Installed as the copy-framebuffer hook in SetUp. Each call stands for one copy of the frame, so
// tests can check whether a `$framebuffer` slot triggered a copy, and how many times.
void CountFrameCopy()
{
    ++s_frameCopies;
}

// Value the installed clock returns. The tests expect `$frameTime` to read it as milliseconds:
// 2500 reads back as 2.5 and 4000 as 4.0.
long long s_now = 0;
// Replaces the real clock via Clock_Install so that time uniforms are deterministic. It returns
// whatever s_now holds at the moment it is called.
long long FixedClock()
{
    return s_now;
}

// Each test gets a fresh GL context, GLSL capabilities forced on, a fixed clock, the GLSL stage
// factory, the frame-copy hook and a VFS mounted on the shader fixtures. TearDown undoes each of
// these so that no hook or capability leaks into the next test.
class GLSLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        // The script manager is initialised once and kept across tests, and its start-up output is
        // captured so it stays off the console.
        if (!ScriptManager::GetInstance().IsInitialized()) {
            CConsoleCapture quiet;
            ScriptManager::GetInstance().Initialize();
        }
        // An ASSERT in SetUp ends the test before its body runs, so no test runs without a current
        // context.
        ASSERT_TRUE(m_context.Create(VIEW_SIZE, VIEW_SIZE)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        TestResetRenderState(true);
        StateCapabilities& caps = States().Caps();
        // GLSL support is claimed only when all three ARB extensions are present in GLEW.
        caps.glsl = GLEW_ARB_shader_objects && GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader;
        ASSERT_TRUE(caps.glsl) << "the driver lacks the ARB shader objects";
        // With shader objects enabled, shaders load their GLSL stages. The last test turns this
        // off to check the fallback.
        caps.useShaderObjects = true;
        // The previous clock is saved so TearDown can reinstall it.
        m_previousClock = Clock_Install(FixedClock);
        // Reset on every test because UniformsReadBackAfterApply moves the clock to 4000.
        s_now = 2500;
        // Shaders build their GLSL stages through this factory. The static_cast in FirstGLSLStage
        // relies on it producing ShaderStageGLSL objects.
        Shader_SetGLSLStageFactory(ShaderStageGLSL_Create);
        Shader_SetCopyFrameBufferHook(CountFrameCopy);
        s_frameCopies = 0;

        // Shutting the VFS down first drops any mount left behind. Stdout is captured only to
        // silence the start-up messages, and the captured text is discarded.
        vfs_shutdown();
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup((std::string(VORLUME_FIXTURES) + "/shaders").c_str()), 1);
        testing::internal::GetCapturedStdout();
        // Built-in textures are created before shaders are initialised. The sixteen-slot test
        // expects the black one to be bound.
        Textures().CreateBuiltIns();
        // Clearing before Initialize keeps shaders from an earlier test out of the registry.
        Shaders().Clear();
        Shaders().Initialize();
        GL().Viewport(0, 0, VIEW_SIZE, VIEW_SIZE);
    }
    void TearDown() override
    {
        // Shaders are cleared before programs. The expectation that follows checks that clearing
        // the programs leaves none registered.
        Shaders().Clear();
        Programs().Clear();
        EXPECT_EQ(Programs().GetPrograms().size(), 0u);
        Textures().Clear();
        // Restores the clock and removes both hooks, so later code does not call into this file's
        // static state.
        Clock_Install(m_previousClock);
        Shader_SetCopyFrameBufferHook(nullptr);
        Shader_SetGLSLStageFactory(nullptr);
        StateCapabilities& caps = States().Caps();
        caps.glsl = false;
        caps.useShaderObjects = false;
        vfs_shutdown();
        CGLTestContext::ReleaseCurrent();
    }

    // Error lines (without the prefix) printed while running work.
    template <typename Work>
    static std::vector<std::string> Errors(Work work, std::string* all = nullptr)
    {
        // The capture collects every console message printed while work runs.
        CConsoleCapture capture;
        work();
        std::vector<std::string> errors;
        // Only messages starting with the 9-character prefix `^1Error: ` are kept, and each is
        // returned with the prefix removed.
        for (const std::string& message : capture.Messages())
            if (message.compare(0, 9, "^1Error: ") == 0)
                errors.push_back(message.substr(9));
        // The full captured text is handed back only when the caller asks for it.
        if (all)
            *all = capture.All();
        return errors;
    }

    // Calls Begin on the named shader, which in these tests is where its GLSL stages get loaded.
    // It returns the first stage, or null when the shader has none.
    static ShaderStageGLSL* FirstGLSLStage(const char* shaderName)
    {
        Shader* shader = Shaders().GetShader(shaderName);
        shader->Begin();
        EXPECT_TRUE(shader->UsesGLSLPasses());
        return static_cast<ShaderStageGLSL*>(shader->GetNumGLSLStages() ? shader->GetGLSLStage(0) : nullptr);
    }

    CGLTestContext m_context;
    ClockFunction m_previousClock = nullptr;
};

TEST_F(GLSLTest, PathsInAnyCaseShareOneProgramAndSourcesCompileOnce)
{
    Program* a = nullptr;
    Program* b = nullptr;
    Program* shared = nullptr;
    // The lookups run inside Errors only to keep their console output quiet. The returned errors
    // are ignored.
    Errors([&] {
        a = Programs().GetProgram("programs/color.glsl");
        b = Programs().GetProgram("PROGRAMS/Color.GLSL");
        shared = Programs().GetProgram("programs/shared.glsl");
    });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Two GetProgram calls with differently cased paths add two references to the same program.
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_TRUE(a->IsLinked());
    // plain.vert and color.frag, whichever program or case named them.
    EXPECT_EQ(Programs().GetProgramShaders().size(), 2u);
    // The shared program's two sources must be the same objects as color.glsl's, which proves that
    // sources are compiled once and shared between programs.
    ASSERT_EQ(shared->GetNumShaders(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        ProgramShader* source = shared->GetShader(i);
        EXPECT_TRUE(source == a->GetShader(0) || source == a->GetShader(1));
        EXPECT_EQ(source->GetRefCount(), 2); // attached by both programs
    }

    // The used tangent is bound where the renderer expects it; the unused
    // binormal keeps -1 and is never enabled.
    const ProgramAttribute* tangent = a->GetAttributeByKind(ATTRIBUTE_TANGENT);
    // The tangent is expected at attribute location 7. The binormal is not found by kind, and
    // attribute 1 keeps location -1.
    ASSERT_NE(tangent, nullptr);
    EXPECT_EQ(tangent->location, 7);
    EXPECT_EQ(a->GetAttributeByKind(ATTRIBUTE_BINORMAL), nullptr);
    EXPECT_EQ(a->GetAttribute(1).location, -1);

    // Releasing b only drops a reference. The registry still holds color.glsl and shared.glsl
    // until a second release removes color.glsl, after which FindProgram no longer finds it.
    Programs().ReleaseProgram(b);
    EXPECT_EQ(Programs().GetPrograms().size(), 2u);
    Programs().ReleaseProgram(a);
    EXPECT_EQ(Programs().GetPrograms().size(), 1u);
    EXPECT_EQ(Programs().FindProgram("programs/color.glsl"), nullptr);
    Programs().ReleaseProgram(shared);
    EXPECT_TRUE(Programs().GetPrograms().empty());
}

TEST_F(GLSLTest, ListingsFindTheProgramWhateverTheCaseTyped)
{
    Program* program = nullptr;
    Errors([&] { program = Programs().GetProgram("programs/color.glsl"); });
    std::string text;
    const std::vector<std::string> errors = Errors([] { Programs().PrintActive("Programs/COLOR.glsl", true); }, &text);
    EXPECT_TRUE(errors.empty());
    EXPECT_NE(text.find("\n^6==== GLSL Active Uniforms - programs/color.glsl ====\n^15"), std::string::npos);
    EXPECT_NE(text.find("color                            float[4]   1   \n"), std::string::npos) << text;
    // The four-element scale array is listed once, under its first element, with size 4.
    EXPECT_NE(text.find("scale[0]                         float      4   \n"), std::string::npos) << text;
    Errors([] { Programs().PrintActive("programs/color.glsl", false); }, &text);
    EXPECT_NE(text.find("tangent                          float[3]   1   \n"), std::string::npos) << text;
    // An unknown path produces exactly one error naming that path.
    EXPECT_EQ(Errors([] { Programs().PrintActive("programs/other.glsl", true); }),
              (std::vector<std::string>{"No loaded GLSL program found named programs/other.glsl.\n"}));
    Programs().ReleaseProgram(program);
}

TEST_F(GLSLTest, DriverLogsArePrintedAsTheDriverWroteThem)
{
    std::string text;
    Program* program = nullptr;
    Errors([&] { program = Programs().GetProgram("programs/broken.glsl"); }, &text);
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsLinked());
    ProgramShader* broken = Programs().GetProgramShader("programs/broken.frag", GL_FRAGMENT_SHADER_ARB);
    ASSERT_FALSE(broken->IsCompiled());
    // The length reported includes the terminator. The buffer has one extra zeroed byte, so it
    // stays null-terminated even when the log is empty.
    GLint length = 0;
    GL().GetObjectParameteriv(broken->GetHandle(), GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::vector<GLcharARB> log(static_cast<size_t>(length) + 1, 0);
    GL().GetInfoLog(broken->GetHandle(), length, nullptr, log.data());
    const std::string driverLog = log.data();
    // These asserts guarantee the log contains '%' and '^', so the console check below shows that
    // both characters reach the output unchanged.
    ASSERT_NE(driverLog.find('%'), std::string::npos) << driverLog;
    ASSERT_NE(driverLog.find('^'), std::string::npos) << driverLog;

    EXPECT_NE(text.find("\n^1Error: A problem occured while compiling a program shader.\n"), std::string::npos);
    EXPECT_NE(text.find("Program Shader: ^13programs/broken.frag^15\n"), std::string::npos);
    // What the console shows (and echoes) is the log, '%' and '^' included.
    EXPECT_NE(Console_StripColors(text.c_str()).find(driverLog), std::string::npos) << text;
    // The link message has two spaces after the prefix, and the match is literal.
    EXPECT_NE(text.find("\n^1Error:  A problem occured while linking program: programs/broken.glsl\n"),
              std::string::npos);
    Programs().ReleaseProgram(program);
}

TEST_F(GLSLTest, DescriptionErrorsAndUnreadableSources)
{
    // Each case pairs a description file with the errors it should print and the number of sources
    // that end up attached to its program.
    struct Case {
        const char* path;
        std::vector<std::string> errors;
        unsigned shaders;
    };
    // Only missing.glsl keeps one attached source: its vertex file is unreadable, but its other
    // source still attaches. The other files attach none.
    const Case cases[] = {
        {"programs/missing.glsl", {"Unable to open GLSL shader file programs/missing.vert.\n"}, 1},
        {"programs/errors.glsl",
         {"Incorrect parameter type. ^13(programs/errors.glsl, cmd: vertexShaders).\n",
          "String expected. ^13(programs/errors.glsl, cmd: fragmentShaders).\n",
          "Incorrect parameter type. ^13(programs/errors.glsl, cmd: attributes).\n",
          "Table expected. ^13(programs/errors.glsl, cmd: attributes).\n",
          "Incorrect parameter type. ^13(programs/errors.glsl, cmd: attributes).\n"},
         1},
        {"programs/toomany.glsl",
         {"Too many shaders defined. ^13(programs/toomany.glsl, cmd: vertexShaders).\n",
          "Too many attributes defined. ^13(programs/toomany.glsl, cmd: attributes).\n"},
         0},
        {"programs/syntax.glsl", {"Scripting error occured during shader parsing ^13(programs/syntax.glsl).\n"}, 0},
        {"programs/nothere.glsl", {"Unable to open glsl file programs/nothere.glsl.\n"}, 0},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure in this iteration with the case's path.
        SCOPED_TRACE(c.path);
        Program* program = nullptr;
        std::vector<std::string> errors = Errors([&] { program = Programs().GetProgram(c.path); });
        // The interpreter's own message follows the scripting error.
        errors.erase(std::remove_if(errors.begin(), errors.end(),
                                    [](const std::string& e) { return e.compare(0, 9, "programs/") == 0; }),
                     errors.end());
        std::vector<std::string> expected = c.errors;
        // Both lists are sorted so that the comparison does not depend on the order the errors
        // were printed in.
        std::sort(errors.begin(), errors.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(errors, expected);
        // Even an unreadable or faulty description still yields a Program object, which must be
        // released.
        ASSERT_NE(program, nullptr);
        // An unreadable source has nothing to attach, so it is not.
        EXPECT_EQ(program->GetNumShaders(), c.shaders);
        // Every source that does get attached has a non-zero GL handle.
        for (unsigned i = 0; i < program->GetNumShaders(); ++i)
            EXPECT_NE(program->GetShader(i)->GetHandle(), 0u);
        Programs().ReleaseProgram(program);
    }
}

TEST_F(GLSLTest, UniformsReadBackAfterApply)
{
    std::vector<std::string> errors = Errors([] { ParseLShaderFile("glsl.lshader"); });
    EXPECT_TRUE(errors.empty()) << errors[0];
    ShaderStageGLSL* stage = nullptr;
    // Begin loads the GLSL stage, and this is where the tooFew error is printed.
    errors = Errors([&] { stage = FirstGLSLStage("glsl/color"); });
    // A vec4 given three values is reported and never sent.
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot set uniform tooFew, not enough values defined (need 4).\n"}));
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->GetProgram(), nullptr);
    EXPECT_EQ(States().Current().program, 0u); // Load leaves no program current
    // Apply makes the stage's program current in the state manager and sends its uniforms.
    stage->Apply();
    const GLhandleARB program = stage->GetProgram()->GetHandle();
    EXPECT_EQ(States().Current().program, program);

    const GLFunctions& gl = GL();
    // Looks up uniform locations in the linked program so values can be read back from GL itself.
    auto location = [&](const char* name) { return gl.GetUniformLocation(program, name); };
    GLfloat values[4] = {};
    gl.GetUniformfv(program, location("color"), values);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{1, 0.5f, 0.25f, 1}));
    for (int i = 0; i < 4; ++i) {
        const std::string element = "scale[" + std::to_string(i) + "]";
        gl.GetUniformfv(program, location(element.c_str()), values);
        // Expected values by index are 1, 2, 3 and 1; element 3 reads 1, not 4.
        EXPECT_FLOAT_EQ(values[0], static_cast<float>(i == 3 ? 1 : i + 1)) << element;
    }
    // Two values for one int: the one that fits is set, not the whole call refused.
    GLint mode = 0;
    gl.GetUniformiv(program, location("mode"), &mode);
    EXPECT_EQ(mode, 2);
    gl.GetUniformfv(program, location("screen"), values);
    // `screen` holds the viewport size, 32 × 32.
    EXPECT_FLOAT_EQ(values[0], VIEW_SIZE);
    EXPECT_FLOAT_EQ(values[1], VIEW_SIZE);
    gl.GetUniformfv(program, location("time"), values);
    // With s_now at 2500, `time` reads 2.5.
    EXPECT_FLOAT_EQ(values[0], 2.5f);
    gl.GetUniformfv(program, location("tooFew"), values);
    // tooFew was never sent, so it keeps GL's initial zeros.
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0, 0, 0, 0}));
    // Any GL error raised by Apply or by the reads above would show up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // $frameTime follows the clock on every Apply.
    s_now = 4000;
    // Applying again rereads the clock, so 4000 becomes 4.0.
    stage->Apply();
    gl.GetUniformfv(program, location("time"), values);
    EXPECT_FLOAT_EQ(values[0], 4.0f);

    // The pass draws with the program: colour (1, 0.5, 0.25) x scale[0] x scale[3].
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Begin(GL_QUADS);
    gl.Vertex2f(-1, -1);
    gl.Vertex2f(1, -1);
    gl.Vertex2f(1, 1);
    gl.Vertex2f(-1, 1);
    gl.End();
    unsigned char pixel[4] = {};
    // The centre pixel should be (1, 0.5, 0.25) × 1 × 1, which scales to 255, about 128 and about
    // 64. The tolerance of 1 allows for rounding.
    gl.ReadPixels(VIEW_SIZE / 2, VIEW_SIZE / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 64, 1);
    // Runs the remaining passes so the shader finishes its pass sequence before TearDown clears
    // it.
    Shader* shader = Shaders().GetShader("glsl/color");
    while (shader->NextPass())
        shader->AdvancePass();
}

TEST_F(GLSLTest, FrameBufferSlotCopiesTheFrameAndSixteenSlotsStayInTheirUnits)
{
    Errors([] { ParseLShaderFile("glsl.lshader"); });
    ShaderStageGLSL* frame = FirstGLSLStage("glsl/frame");
    ASSERT_NE(frame, nullptr);
    // The `$framebuffer` slot is texture slot 1, and one copy has already been made during Begin.
    EXPECT_EQ(frame->GetFrameBufferTexture(), 1);
    EXPECT_EQ(s_frameCopies, 1);
    Shader* shader = Shaders().GetShader("glsl/frame");
    while (shader->NextPass())
        shader->AdvancePass();

    ShaderStageGLSL* sixteen = FirstGLSLStage("glsl/sixteen");
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(sixteen->GetNumTextures(), 16u);
    // The counter stays at 1 because this shader has no `$framebuffer` slot.
    EXPECT_EQ(s_frameCopies, 1); // no $framebuffer slot: no copy
    sixteen->Apply();
    // After binding all sixteen units, Apply leaves the active unit recorded as 0.
    EXPECT_EQ(States().Current().activeUnitIndex, 0);
    GLint bound = -1;
    // Unit 15 is expected to hold the black built-in texture, and unit 14 nothing.
    glActiveTextureARB(GL_TEXTURE0_ARB + 15);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(Textures().GetBlack()->glName));
    glActiveTextureARB(GL_TEXTURE0_ARB + 14);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // The active unit is switched back to 0 so that GL agrees with the unit the state manager
    // records.
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    shader = Shaders().GetShader("glsl/sixteen");
    while (shader->NextPass())
        shader->AdvancePass();
}

TEST_F(GLSLTest, WithoutShaderObjectsNothingIsBuilt)
{
    // Without GLSL support, neither programs nor sources are created.
    States().Caps().glsl = false;
    EXPECT_EQ(Programs().GetProgram("programs/color.glsl"), nullptr);
    EXPECT_EQ(Programs().GetProgramShader("programs/plain.vert", GL_VERTEX_SHADER_ARB), nullptr);
    States().Caps().glsl = true;
    // With GLSL available but shader objects off, the shader still parses but falls back to
    // non-GLSL passes and creates no programs.
    States().Caps().useShaderObjects = false;
    Errors([] { ParseLShaderFile("glsl.lshader"); });
    Shader* shader = Shaders().GetShader("glsl/color");
    shader->Begin();
    EXPECT_FALSE(shader->UsesGLSLPasses());
    EXPECT_TRUE(Programs().GetPrograms().empty()); // the GLSL stages were never loaded
    while (shader->NextPass())
        shader->AdvancePass();
}

} // namespace
