// The .lshader loader without a display: fixture files with the error lines
// each case must print, and the stages the accepted keys configure.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "core/vfs.h"
#include "script/scriptmanager.h"
#include "shader/scriptloader.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstagefixed.h"
#include "shader/shaderstageglsl.h"
#include "support/testsupport.h"

namespace {

// Every test starts from an empty shader registry with the GLSL stage factory set, and with the
// virtual file system rooted only at the fixtures' shaders folder, so ParseLShaderFile finds
// fixture files by their bare names.
class ScriptLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        // The interpreter is started once and then kept for the rest of the run; its start-up
        // output goes into a capture that is thrown away.
        if (!ScriptManager::GetInstance().IsInitialized()) {
            CConsoleCapture quiet;
            ScriptManager::GetInstance().Initialize();
        }
        // With the factory set, a glsl block can create ShaderStageGLSL stages. The GL tests show
        // that AddGLSLStage gives nullptr while no factory is set, so tables/glsl could not get
        // its one GLSL stage.
        Shader_SetGLSLStageFactory(ShaderStageGLSL_Create);
        Shaders().Clear();
        Shaders().Initialize();
        // Shutting the file system down first means only the fixture root is mounted, whatever an
        // earlier test started.
        vfs_shutdown();
        // vfs_startup writes to stdout. Capturing around it and discarding the result keeps that
        // text out of the test log.
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup((std::string(VORLUME_FIXTURES) + "/shaders").c_str()), 1);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // Leaves no shaders and no mounted root behind for the next test.
        Shaders().Clear();
        vfs_shutdown();
    }

    // Parses the file under a console capture and keeps only the messages that begin with the
    // 9-character prefix "^1Error: ". The prefix is stripped and the trailing newline kept, and
    // the messages stay in the order they were printed.
    static std::vector<std::string> Errors(const char* path)
    {
        CConsoleCapture capture;
        ParseLShaderFile(path);
        std::vector<std::string> errors;
        for (const std::string& message : capture.Messages())
            if (message.compare(0, 9, "^1Error: ") == 0)
                errors.push_back(message.substr(9));
        return errors;
    }

    // A missing shader records a nonfatal failure that names it, and nullptr is still returned.
    static Shader* Find(const char* name)
    {
        Shader* shader = Shaders().FindShader(name);
        EXPECT_NE(shader, nullptr) << name;
        return shader;
    }
};

TEST_F(ScriptLoaderTest, EveryCaseOfTheFixturePrintsItsErrorLine)
{
    // Each line is one message that tables.lshader must produce, newline included. The list holds
    // 18 entries, and some of them repeat.
    const std::vector<std::string> expected = {
        "No fixed path defined for shader ^13(tables.lshader, line: 0).\n",
        // The second block runs alone: the first block's `shared` is not there.
        "Incorrect parameter type. ^13(tables.lshader, cmd: alphaTest, shader: tables/second).\n",
        "Incorrect parameter type. ^13(tables.lshader, cmd: alphaTest, shader: tables/switches).\n",
        "Incorrect parameter type. ^13(tables.lshader, cmd: filter, shader: tables/filter).\n",
        "Scripting error occured during shader parsing ^13(tables.lshader, line: 23).\n",
        "tables.lshader:tables/runtime:3: attempt to index local 'missing' (a nil value)\n",
        "Scripting error occured during shader parsing ^13(tables.lshader, line: 28).\n",
        "tables.lshader:tables/escape:2: '<eof>' expected near 'end'\n",
        "Skipped a key/value pair. Key was not a string. ^13(tables.lshader, Fixed Path, shader: tables/keys).\n",
        "Unrecognized command. ^13(tables.lshader, cmd: unknownKey, shader: tables/keys).\n",
        "Table expected. ^13(tables.lshader, cmd: fixed, shader: tables/keys).\n",
        "Incorrect parameter type. ^13(tables.lshader, cmd: cullFace, shader: tables/keys).\n",
        "Incorrect parameter type. ^13(tables.lshader, cmd: stencilOp, shader: tables/keys).\n",
        "Unrecognized command. ^13(tables.lshader, cmd: scale, shader: tables/glsl).\n",
        "Incorrect parameter type. ^13(tables.lshader, cmd: uniforms, shader: tables/glsl).\n",
        "String expected. ^13(tables.lshader, cmd: uniforms, shader: tables/glsl).\n",
        "Incorrect parameter type. ^13(tables.lshader, cmd: uniforms, shader: tables/glsl).\n",
        "Table expected. ^13(tables.lshader, cmd: glsl, shader: tables/glsl).\n",
    };
    // All blocks of tables.lshader are parsed in one call. A block that fails still reports its
    // errors and lets the later blocks load.
    std::vector<std::string> errors = Errors("tables.lshader");
    // Key order within one Lua table is the interpreter's: compare the
    // messages of one block as a set.
    std::vector<std::string> sortedErrors = errors, sortedExpected = expected;
    // Sorting keeps duplicates. The two identical "cmd: uniforms" type errors must therefore both
    // appear, not just one of them.
    std::sort(sortedErrors.begin(), sortedErrors.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedErrors, sortedExpected);

    const std::vector<std::string> second = Errors("taken.lshader");
    EXPECT_EQ(second, (std::vector<std::string>{
                          "A shader with this name already exists ^13(taken.lshader, line: 0).\n",
                          "Unexpected end of file, shader not closed ^13(taken.lshader, line: 5).\n"}));
    // The first definition is untouched.
    ASSERT_EQ(Find("tables/first")->GetNumFixedStages(), 1u);
    // tables/first keeps its alpha test after the refused redefinition.
    EXPECT_TRUE(Find("tables/first")->GetFixedStage(0)->m_alphaTest);
}

TEST_F(ScriptLoaderTest, AcceptedKeysConfigureTheStages)
{
    // The errors are checked by the previous test. Here only the shaders that the parse left in
    // the registry matter.
    Errors("tables.lshader");
    struct StageCount {
        const char* shader;
        unsigned fixed;
        unsigned glsl;
    };
    // A block that fails to load or run keeps its name and gets no stages.
    const StageCount counts[] = {
        {"tables/numberfixed", 0, 0}, {"tables/first", 1, 0}, {"tables/second", 1, 0},
        {"tables/switches", 2, 0},    {"tables/filter", 2, 0}, {"tables/comment", 1, 0},
        {"tables/tilde", 1, 0},       {"tables/runtime", 0, 0}, {"tables/escape", 0, 0},
        {"tables/keys", 3, 0},        {"tables/glsl", 1, 1},
    };
    // A shader missing from the registry ends the test at the ASSERT, because the lines below
    // dereference the stages.
    for (const StageCount& count : counts) {
        SCOPED_TRACE(count.shader);
        Shader* shader = Find(count.shader);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->GetNumFixedStages(), count.fixed);
        EXPECT_EQ(shader->GetNumGLSLStages(), count.glsl);
    }

    EXPECT_FALSE(Find("tables/switches")->GetFixedStage(0)->m_alphaTest); // a Lua boolean is refused
    EXPECT_TRUE(Find("tables/switches")->GetFixedStage(1)->m_alphaTest);
    EXPECT_FALSE(Find("tables/switches")->GetFixedStage(1)->m_depthMask);
    // Each stage of tables/filter keeps its own minification filter: the first stage is mipmapped
    // linear, the second nearest.
    EXPECT_EQ(Find("tables/filter")->GetFixedStage(0)->m_minFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(Find("tables/filter")->GetFixedStage(1)->m_minFilter, static_cast<GLenum>(GL_NEAREST));
    // The comment went before the code ran; the "~=" line and the non-ASCII
    // text reached the interpreter byte for byte.
    EXPECT_EQ(Find("tables/comment")->GetFixedStage(0)->m_textureName, "comment.tga");
    // The two UTF-8 bytes are compared as they are, so the loader neither re-encoded nor dropped
    // them.
    EXPECT_EQ(Find("tables/tilde")->GetFixedStage(0)->m_textureName, "caf\xc3\xa9.tga");

    // Nothing escaped the blocks' private environments.
    lua_State* L = ScriptManager::GetInstance().GetLuaState();
    // None of these names may exist as a global after the parse, not even `fixed`, the key the
    // blocks use.
    for (const char* global : {"escaped", "shared", "fixed"}) {
        lua_getglobal(L, global);
        EXPECT_TRUE(lua_isnil(L, -1)) << global;
        lua_pop(L, 1);
    }
    // The private environments did not replace or remove the interpreter's own globals:
    // Console_Print is still a function.
    lua_getglobal(L, "Console_Print");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);

    Shader* keys = Find("tables/keys");
    EXPECT_FALSE(keys->GetFixedStage(0)->m_cullFace);
    EXPECT_EQ(keys->GetFixedStage(0)->m_blendSrc, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(keys->GetFixedStage(0)->m_blendDst, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(keys->GetFixedStage(1)->m_blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_TRUE(keys->GetFixedStage(1)->m_cullFace); // the bad mode left it as it was
    // A mask of 0xFFFFFFFF arrives whole, without being cut to a signed value.
    EXPECT_EQ(keys->GetFixedStage(1)->m_stencilFuncMask, 0xFFFFFFFFu);
    EXPECT_EQ(keys->GetFixedStage(1)->m_stencilRef, 1);
    EXPECT_EQ(keys->GetFixedStage(2)->m_stencilRef, -1);
    EXPECT_EQ(keys->GetFixedStage(2)->m_stencilFuncMask, 0u); // out of range: no undefined conversion

    // The static_cast holds because SetUp installed ShaderStageGLSL_Create as the factory.
    auto* glsl = static_cast<ShaderStageGLSL*>(Find("tables/glsl")->GetGLSLStage(0));
    EXPECT_EQ(glsl->GetProgramName(), "programs/none.glsl");
    // Three slots exist while slot 1 stays unused, so a slot set by number also creates the slots
    // below it.
    EXPECT_EQ(glsl->GetNumTextures(), 3u);
    EXPECT_TRUE(glsl->GetTextureSlot(0).used);
    EXPECT_FALSE(glsl->GetTextureSlot(1).used);
    EXPECT_EQ(glsl->GetTextureSlot(2).wrapS, static_cast<GLenum>(GL_CLAMP));
    EXPECT_EQ(glsl->GetTextureSlot(2).wrapT, static_cast<GLenum>(GL_REPEAT));
    ASSERT_EQ(glsl->GetNumUniforms(), 3u);
    EXPECT_EQ(glsl->GetUniform(0).name, "color");
    EXPECT_EQ(glsl->GetUniform(0).values, (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(glsl->GetUniform(1).name, "size");
    // A uniform bound to a constant such as UNIFORM_TEXSIZE0 carries no values of its own.
    EXPECT_EQ(glsl->GetUniform(1).constant, UNIFORM_TEXSIZE0);
    EXPECT_TRUE(glsl->GetUniform(1).values.empty());
    EXPECT_EQ(glsl->GetUniform(2).values, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(ScriptLoaderTest, EnumNumbersConvertWithoutOverflow)
{
    struct Case {
        double value;
        uint32_t expected;
    };
    // Values within 32 bits convert modulo 2^32: 770.9 truncates to 770, -1 wraps to 0xFFFFFFFF,
    // and 4294967296 + 5 wraps to 5. Values far out of range (±1e300) and NaN give 0.
    const Case cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFFu}, {770.9, 770u}, {-1, 0xFFFFFFFFu}, {1e300, 0u}, {-1e300, 0u}, {0.0 / 0.0, 0u},
        {4294967296.0 + 5, 5u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptLoader_ToGLuint(c.value), c.expected) << c.value;
}

} // namespace
