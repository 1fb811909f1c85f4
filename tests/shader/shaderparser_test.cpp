// The .shader reader and the shader manager without a GL context: messages
// with their exact text and line number, the values each command gives, and
// the manager's lists, names, completion and loader table.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "core/registry.h"
#include "core/vfs.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderparser.h"
#include "shader/shaderstagefixed.h"
#include "support/testsupport.h"

namespace {

const char* const PARAMS = "Incorrect number of parameters";
const char* const INVALID = "Invalid parameter";
const char* const DATATYPE = "Incorrect datatype for parameter";
const char* const UNKNOWN = "Unknown Command";
const char* const BRACKET = "Incorrect bracket placement";
const char* const STAGE = "Unable to create shader stage (too many stages?)";
const char* const END_OF_FILE = "Unexpected end of file, stage and/or shader not closed";

// Builds the whole error message the parser prints, so tests compare full text. For example,
// ErrorLine(PARAMS, "messages.shader", 3) gives "^1Error: Incorrect number of parameters
// ^13(messages.shader, line: 3).\n".
std::string ErrorLine(const char* text, const char* file, int line)
{
    return std::string("^1Error: ") + text + " ^13(" + file + ", line: " + std::to_string(line) + ").\n";
}

class ShaderParserTest : public ::testing::Test {
protected:
    // Each test starts with an empty manager, no recorded fatal texts and a file system that
    // searches both the test's own temporary directory and the fixture shaders, so files written
    // by a test and fixture files are both found by bare name.
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        // Clear leaves the manager uninitialized (UseBeforeInitializeIsReportedAndGoesOn relies on
        // this), so Initialize must follow it before any shader is created.
        Shaders().Clear();
        Shaders().Initialize();
        m_dir = TestTempDir();
        StartVfs(m_dir + ";" + VORLUME_FIXTURES + "/shaders");
    }
    void TearDown() override
    {
        Shaders().Clear();
        vfs_shutdown();
    }

    static void StartVfs(const std::string& paths)
    {
        // StartVfs is also called after SetUp to replace the search paths, so any running file
        // system is shut down first.
        vfs_shutdown();
        testing::internal::CaptureStdout(); // the file system reports its search paths
        ASSERT_EQ(vfs_startup(paths.c_str()), 1);
        // The captured search-path report is thrown away; capture and retrieval must stay paired
        // or the next capture in the process fails.
        testing::internal::GetCapturedStdout();
    }

    // Parses path and returns the error messages it printed.
    static std::vector<std::string> ParseErrors(const char* path, std::string* all = nullptr)
    {
        // The capture records every console message printed during the parse; only those starting
        // with the 9-character "^1Error: " prefix are kept, so warnings and the summary line reach
        // the caller only through all.
        CConsoleCapture capture;
        ParseShaderFile(path);
        std::vector<std::string> errors;
        for (const std::string& message : capture.Messages())
            if (message.compare(0, 9, "^1Error: ") == 0)
                errors.push_back(message);
        if (all)
            *all = capture.All();
        return errors;
    }

    std::string m_dir;
};

} // namespace

struct MessageCase {
    const char* file;
    std::vector<std::pair<int, const char*>> errors; // line, text
    // For example, 2 expects " ^5- ^15Shader: ^13forms.shader^15, 2 shader(s) parsed.^15\n"
    // somewhere in the output.
    int shaders;                                     // "shader(s) parsed" count, 0 for no summary
};

TEST_F(ShaderParserTest, EveryMessageWithItsLineNumber)
{
    // Each file's errors are listed in the order they are printed; a missing, extra or reordered
    // message fails the vector comparison below.
    const MessageCase cases[] = {
        {"messages.shader",
         {{3, PARAMS},    {4, INVALID},   {5, UNKNOWN},   {6, UNKNOWN},   {9, UNKNOWN},   {12, PARAMS},
          {13, INVALID},  {14, PARAMS},   {15, DATATYPE}, {16, DATATYPE}, {17, INVALID},  {18, INVALID},
          {19, INVALID},  {20, DATATYPE}, {21, INVALID},  {22, PARAMS},   {23, INVALID},  {24, PARAMS},
          {25, DATATYPE}, {26, INVALID},  {27, INVALID},  {28, INVALID},  {29, INVALID},  {30, INVALID},
          {31, INVALID},  {32, PARAMS},   {33, PARAMS},   {34, UNKNOWN},  {35, BRACKET},  {38, BRACKET}},
         1},
        // the 17th "{" is refused and the lines of its block are ignored
        {"seventeen.shader", {{51, STAGE}}, 1},
        // a block after the closing brace has no shader: its stage is refused
        {"reopen.shader", {{8, STAGE}}, 1},
        // counted one past the last line, which needs no line feed
        {"unclosed.shader", {{6, END_OF_FILE}}, 1},
        {"forms.shader", {}, 2},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string all;
        const std::vector<std::string> errors = ParseErrors(c.file, &all);
        std::vector<std::string> expected;
        for (const auto& error : c.errors)
            expected.push_back(ErrorLine(error.second, c.file, error.first));
        EXPECT_EQ(errors, expected);
        // The summary is not an error, so it is looked for in the full output rather than in the
        // error list.
        const std::string summary = std::string(" ^5- ^15Shader: ^13") + c.file + "^15, " +
                                    std::to_string(c.shaders) + " shader(s) parsed.^15\n";
        EXPECT_NE(all.find(summary), std::string::npos) << all;
    }
}

// An unreadable file gives exactly one error, no "parsed" summary and no shader at all.
TEST_F(ShaderParserTest, MissingFileIsOneError)
{
    std::string all;
    const std::vector<std::string> errors = ParseErrors("nothing/here.shader", &all);
    EXPECT_EQ(errors, std::vector<std::string>{"^1Error: Unable to load shader file nothing/here.shader.\n"});
    EXPECT_EQ(all.find("parsed"), std::string::npos);
    EXPECT_EQ(Shaders().GetShaders().size(), 0u);
}

// None of the refused lines in messages.shader may change the stage: after all thirty errors these
// fields must show the values the accepted lines left, with no tcMod added.
TEST_F(ShaderParserTest, RefusedLinesLeaveTheStageAsItWas)
{
    ParseErrors("messages.shader");
    Shader* shader = Shaders().FindShader("test/messages");
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "test/messages"); // written with capitals
    ASSERT_EQ(shader->GetNumFixedStages(), 1u);
    const ShaderStageFixed* stage = shader->GetFixedStage(0);
    EXPECT_EQ(stage->m_textureName, "textures/one.tga");
    EXPECT_EQ(stage->GetNumTcMods(), 0u);
    EXPECT_EQ(stage->m_blendSrc, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(stage->m_blendDst, static_cast<GLenum>(GL_ZERO));
    EXPECT_EQ(stage->m_depthFunc, static_cast<GLenum>(GL_LEQUAL));
    EXPECT_EQ(stage->m_rgbGen, RGBGEN_VERTEX);
    EXPECT_FALSE(stage->m_sphereMap);
    EXPECT_FLOAT_EQ(stage->m_specular, 1.0f);
    EXPECT_FALSE(stage->m_alphaTest);
    EXPECT_TRUE(stage->m_cullFace);
}

TEST_F(ShaderParserTest, SeventeenthStageIsRefused)
{
    ParseErrors("seventeen.shader");
    Shader* shader = Shaders().FindShader("many/stages");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetNumFixedStages(), 16u);
    EXPECT_EQ(shader->GetFixedStage(15)->m_textureName, "textures/s16.tga");
    EXPECT_EQ(shader->AddFixedStage(), nullptr);
}

// After the shader's closing brace a new block belongs to no shader, so nothing is added: still
// one stage and one shader in the manager.
TEST_F(ShaderParserTest, ClosingBraceEndsTheShader)
{
    ParseErrors("reopen.shader");
    Shader* shader = Shaders().FindShader("forms/closed");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetNumFixedStages(), 1u);
    EXPECT_EQ(shader->GetFixedStage(0)->m_textureName, "textures/a.tga");
    EXPECT_EQ(Shaders().GetShaders().size(), 1u);
}

// Stages finished before the end of the file are kept, but shader-level settings are copied to the
// stages only at the closing brace, which never comes here.
TEST_F(ShaderParserTest, UnclosedShaderKeepsStagesButNotPendingSettings)
{
    ParseErrors("unclosed.shader");
    Shader* shader = Shaders().FindShader("open/stage");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetNumFixedStages(), 1u);
    EXPECT_EQ(shader->GetFixedStage(0)->m_textureName, "textures/a.tga"); // the last line, without a line feed
    EXPECT_TRUE(shader->GetFixedStage(0)->m_depthMask);                  // nodepthwrite never applied
}

// The accepted forms, read in the C locale and in one with a decimal comma.
class ShaderParserFormsTest : public ShaderParserTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The base SetUp runs first so the manager and file system exist before the locale changes.
    void SetUp() override
    {
        ShaderParserTest::SetUp();
        // setlocale returns nullptr when the locale is not installed; the assertion then stops
        // this instance instead of testing under the wrong locale.
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam() << " (LOCPATH set?)";
    }
    void TearDown() override
    {
        // Restored to "C" before the base TearDown so later tests and the manager's cleanup run in
        // the default locale.
        std::setlocale(LC_ALL, "C");
        ShaderParserTest::TearDown();
    }
};

TEST_P(ShaderParserFormsTest, CommandsGiveTheirValues)
{
    // Under a decimal-comma locale, numbers such as -0.0005 must still parse to the same values,
    // so the parse has to be independent of the locale.
    EXPECT_TRUE(ParseErrors("forms.shader").empty());

    Shader* shader = Shaders().FindShader("forms/capitals");
    ASSERT_NE(shader, nullptr);
    // Flags set by shader-level commands land on the Shader itself, not on its stages.
    EXPECT_TRUE(shader->m_transparent);
    EXPECT_FALSE(shader->m_occlude);
    EXPECT_TRUE(shader->m_nonSolid);
    EXPECT_FALSE(shader->m_noDraw);
    ASSERT_EQ(shader->GetNumFixedStages(), 3u);

    // shader-level settings overwrite every stage at the closing brace
    for (unsigned i = 0; i < 3; ++i) {
        const ShaderStageFixed* stage = shader->GetFixedStage(i);
        EXPECT_TRUE(stage->m_cullFace);
        EXPECT_EQ(stage->m_cullMode, static_cast<GLenum>(GL_FRONT));
        EXPECT_FALSE(stage->m_depthMask);
        EXPECT_FALSE(stage->m_lighting);
        EXPECT_TRUE(stage->m_depthTest);
    }

    const ShaderStageFixed* first = shader->GetFixedStage(0);
    EXPECT_EQ(first->m_textureName, "textures/glow.tga");
    EXPECT_EQ(first->m_wrapS, static_cast<GLenum>(GL_CLAMP));
    EXPECT_EQ(first->m_wrapT, static_cast<GLenum>(GL_CLAMP));
    EXPECT_EQ(first->m_blendSrc, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(first->m_blendDst, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(first->m_fogColorKind, FOGCOLOR_BLACK);
    ASSERT_EQ(first->GetNumTcMods(), 4u); // the stretch line was a fifth
    const ShaderTcMod* mods = first->GetTcMods();
    EXPECT_EQ(mods[0].kind, TCMOD_SCROLL);
    EXPECT_FLOAT_EQ(mods[0].m[0], -0.0005f);
    EXPECT_FLOAT_EQ(mods[0].m[1], 0.00125f);
    EXPECT_EQ(mods[1].kind, TCMOD_ROTATE);
    EXPECT_FLOAT_EQ(mods[1].m[0], -0.09f);
    EXPECT_EQ(mods[2].kind, TCMOD_SCALE);
    EXPECT_EQ(mods[3].kind, TCMOD_TURB);
    EXPECT_FLOAT_EQ(mods[3].m[2], 0.25f);
    EXPECT_FLOAT_EQ(first->GetPivot()[0], 0.25f);
    EXPECT_FLOAT_EQ(first->GetPivot()[1], 0.125f);
    EXPECT_EQ(first->m_rgbGen, RGBGEN_WAVE);
    EXPECT_EQ(first->m_rgbWave, 2); // square
    EXPECT_FLOAT_EQ(first->m_rgbParams[0], 0.5f);
    EXPECT_FLOAT_EQ(first->m_rgbParams[1], 0.5f);
    EXPECT_FLOAT_EQ(first->m_rgbParams[2], 0.0f);
    EXPECT_FLOAT_EQ(first->m_rgbParams[3], 0.001f);
    EXPECT_TRUE(first->m_alphaTest);
    EXPECT_EQ(first->m_alphaFunc, static_cast<GLenum>(GL_GREATER));
    EXPECT_FLOAT_EQ(first->m_alphaRef, 0.0f);
    EXPECT_EQ(first->m_depthFunc, static_cast<GLenum>(GL_EQUAL));
    EXPECT_EQ(first->m_minFilter, static_cast<GLenum>(GL_LINEAR));
    EXPECT_FLOAT_EQ(first->m_specular, 0.25f);
    EXPECT_FLOAT_EQ(first->m_flare[0], 0.5f);
    EXPECT_FLOAT_EQ(first->m_flare[1], 24.0f);
    EXPECT_FLOAT_EQ(first->m_flare[2], 32.0f);
    EXPECT_FLOAT_EQ(first->m_guiImageSize[0], 64.0f);
    EXPECT_FLOAT_EQ(first->m_guiImageSize[1], 32.0f);
    EXPECT_FLOAT_EQ(first->m_guiBorderSize[0], 8.0f);
    EXPECT_FLOAT_EQ(first->m_guiImageBorderSize[1], 3.0f);
    EXPECT_TRUE(first->m_sphereMap);

    const ShaderStageFixed* second = shader->GetFixedStage(1);
    EXPECT_EQ(second->m_wrapS, static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(second->m_depthFunc, static_cast<GLenum>(GL_LESS));
    EXPECT_EQ(second->m_blendSrc, static_cast<GLenum>(GL_DST_COLOR));
    EXPECT_EQ(second->m_blendDst, static_cast<GLenum>(GL_SRC_COLOR));
    EXPECT_EQ(second->m_fogColorKind, FOGCOLOR_GREY);
    EXPECT_EQ(second->m_rgbGen, RGBGEN_TRANSLATE);
    // The constant colour is expected both as the rgbGen parameters and as the stage's base
    // colour.
    const float constant[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(second->m_rgbParams[i], constant[i]);
        EXPECT_FLOAT_EQ(second->m_baseColor[i], constant[i]);
    }
    ASSERT_EQ(second->GetNumTcMods(), 1u);
    EXPECT_FLOAT_EQ(second->GetTcMods()[0].m[1], 0.5f); // transform of the top-left block

    const ShaderStageFixed* third = shader->GetFixedStage(2);
    EXPECT_EQ(third->m_textureName, "textures/bumps.tga");
    EXPECT_TRUE(third->m_normalMap);
    EXPECT_EQ(third->m_fogColorKind, FOGCOLOR_WHITE);
    EXPECT_EQ(third->m_rgbGen, RGBGEN_LIGHTING);

    // "name {" names the shader; the next "{" opens its block, not a stage
    Shader* oneBrace = Shaders().FindShader("forms/onebrace");
    ASSERT_NE(oneBrace, nullptr);
    EXPECT_TRUE(oneBrace->m_noDraw);
    ASSERT_EQ(oneBrace->GetNumFixedStages(), 1u);
    const ShaderStageFixed* lone = oneBrace->GetFixedStage(0);
    EXPECT_TRUE(lone->m_luminanceMap);
    EXPECT_EQ(lone->m_blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(lone->m_blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(lone->m_fogColorKind, FOGCOLOR_STATE);
    EXPECT_TRUE(lone->m_sphereMap);
    EXPECT_TRUE(lone->m_depthMask); // nothing said about depth in this shader
}

// Runs CommandsGiveTheirValues twice, once per locale; the second needs de_DE.UTF-8 to be
// available on the machine.
INSTANTIATE_TEST_SUITE_P(Locales, ShaderParserFormsTest, ::testing::Values("C", "de_DE.UTF-8"));

// A name too long for a shader is bad data, not a broken program: a warning
// with the file and line, and the cut name; never the fatal-error report.
TEST_F(ShaderParserTest, LongNamesAreReportedAndCut)
{
    struct NameCase {
        size_t length;
        bool reported;
    };
    // 509 and 510 characters fit and are kept whole; 511 and 4000 are cut to 510 and warned about.
    const NameCase cases[] = {{509, false}, {510, false}, {511, true}, {4000, true}};
    int index = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.length);
        FatalRecorder::Reset();
        // The name is exactly c.length characters because index stays a single digit: for 511,
        // "n2" plus 509 'q's. The index also keeps the four names distinct.
        const std::string name = "n" + std::to_string(index) + std::string(c.length - 2, 'q');
        // A new file for each case, so no case reads a shader left by another.
        const std::string file = "long" + std::to_string(index++) + ".shader";
        WriteFileText(m_dir + "/" + file, "# a comment line\n" + name + "\n{\n\t{\n\t\tmap textures/x.tga\n\t}\n}\n");
        std::string all;
        // Anything written to stderr during the parse is captured and dropped to keep the test log
        // quiet.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(ParseErrors(file.c_str(), &all).empty()) << all;
        testing::internal::GetCapturedStderr();

        // The full, uncut name is looked up even when longer than 510 characters, and must still
        // reach the cut shader.
        Shader* shader = Shaders().FindShader(name.c_str());
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(std::string(shader->GetName()), name.substr(0, 510));
        EXPECT_EQ(shader->GetNumFixedStages(), 1u);
        // A long name must never go through the fatal-error report, only the warning.
        EXPECT_TRUE(FatalRecorder::Texts().empty());
        const std::string warning = "^14Warning: Shader name of " + std::to_string(c.length) +
                                    " characters cut to 510 ^13(" + file + ", line: 1).\n";
        // The warning has to appear exactly in the cases marked reported; for 511 it reads "Shader
        // name of 511 characters cut to 510".
        EXPECT_EQ(all.find(warning) != std::string::npos, c.reported) << all;
    }
}

// --- The manager ----------------------------------------------------------

TEST_F(ShaderParserTest, NamesIgnoreCase)
{
    // CreateShader stores the name in lower case, returns the existing shader for the same name in
    // any case, and FindShader ignores case too.
    Shader* created = Shaders().CreateShader("Mixed/Case");
    EXPECT_STREQ(created->GetName(), "mixed/case");
    EXPECT_EQ(Shaders().CreateShader("mixed/case"), created);
    EXPECT_EQ(Shaders().FindShader("MIXED/CASE"), created);
    EXPECT_EQ(Shaders().FindShader("mixed/other"), nullptr);
    EXPECT_EQ(Shaders().GetShaders().size(), 1u);
}

TEST_F(ShaderParserTest, UseBeforeInitializeIsReportedAndGoesOn)
{
    // Clear leaves the manager uninitialized; creating a shader now is reported through the fatal
    // recorder yet still returns a usable, findable shader.
    Shaders().Clear();
    Shader* shader = Shaders().CreateShader("early/one");
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    // Only the start of the text is compared (position 0); whatever follows the source path in the
    // message is left unchecked.
    EXPECT_EQ(FatalRecorder::Texts()[0].find("Fatal Engine Error:\nShaderManager not initialized. "
                                             "(src/shader/shadermanager:"),
              0u)
        << FatalRecorder::Texts()[0];
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Shaders().FindShader("early/one"), shader);
}

TEST_F(ShaderParserTest, CompletionMatchesNameStartsInCreationOrder)
{
    // "Beams/hard" is stored as "beams/hard"; creation order is the order of this list.
    for (const char* name : {"beams/soft", "flares/sun", "Beams/hard", "beamsplit"})
        Shaders().CreateShader(name);

    struct CompletionCase {
        const char* prefix;
        std::vector<std::string> matches;
    };
    // An empty prefix matches every name, and matches always come back in creation order, not
    // sorted.
    const CompletionCase cases[] = {
        {"beams/", {"beams/soft", "beams/hard"}},
        {"beams", {"beams/soft", "beams/hard", "beamsplit"}},
        {"Beams", {}}, // names are stored lower case and matched with case
        {"", {"beams/soft", "flares/sun", "beams/hard", "beamsplit"}},
    };
    for (const CompletionCase& c : cases) {
        std::vector<std::string> matches;
        Shaders().CompleteName(c.prefix, matches);
        EXPECT_EQ(matches, c.matches) << c.prefix;
    }

    // The console's completion of a parameter of kind 3 reaches the list.
    RegistryCommandDesc desc;
    // A throwaway command whose one parameter completes from the shader names, so completion
    // through the registry can be checked.
    desc.name = "Test_ShaderCompletion";
    desc.callback = NewSlot(+[] {});
    desc.numParams = 1;
    desc.params[0].name = "shader";
    desc.params[0].completion = COMPLETION_SHADERS;
    Registry().AddCommand(desc);
    std::string line = "Test_ShaderCompletion flares/s";
    // With "flares/sun" the only match, the line is completed to it and given a leading "/".
    Registry().Complete(line, 256);
    EXPECT_EQ(line, "/Test_ShaderCompletion flares/sun");
    // Removed so later tests see the registry without this command.
    Registry().RemoveCommand("Test_ShaderCompletion");
}

TEST_F(ShaderParserTest, HeldShaderOutlivesClearAndComesBackByName)
{
    // The extra reference from AddRef keeps this shader alive through Clear; "free/one" has none
    // and is gone afterwards.
    Shader* held = Shaders().CreateShader("held/one");
    held->AddFixedStage();
    held->AddRef();
    Shaders().CreateShader("free/one");

    Shaders().Clear();
    // Held: emptied but alive (AddressSanitizer would report a read of a deleted one).
    EXPECT_STREQ(held->GetName(), "held/one");
    // Clear empties a held shader's stages but keeps its name and puts it on the retired list.
    EXPECT_EQ(held->GetNumFixedStages(), 0u);
    EXPECT_EQ(Shaders().GetNumRetired(), 1u);
    EXPECT_TRUE(Shaders().GetShaders().empty());

    // A script defining the name again fills the same object.
    Shaders().Initialize();
    // Creating a retired name after Initialize returns the same object and takes it off the
    // retired list.
    EXPECT_EQ(Shaders().CreateShader("held/one"), held);
    EXPECT_EQ(Shaders().GetNumRetired(), 0u);
    EXPECT_EQ(Shaders().FindShader("held/one"), held);

    // Cleared away again and never revived: the last Release deletes it.
    Shaders().Clear();
    EXPECT_EQ(Shaders().GetNumRetired(), 1u);
    // Release drops the last reference; the retired shader is deleted and leaves the list.
    held->Release();
    EXPECT_EQ(Shaders().GetNumRetired(), 0u);
}

namespace {

// Filled by the loader callbacks below and reset by the test before LoadAll, because the
// registration made in the test outlives a single run.
std::vector<std::string> s_loaded;
int s_prepared = 0;
bool s_shaderFilesFirst = true;

void RecordTableScript(const char* path)
{
    // Every .shader file is read before the first file of the second format.
    s_shaderFilesFirst = s_shaderFilesFirst && Shaders().FindShader("from/a") && Shaders().FindShader("from/b");
    s_loaded.push_back(path);
}

// Counts calls to the prepare hook; LoadAll is expected to call it once.
void PrepareTableScripts()
{
    ++s_prepared;
}

} // namespace

TEST_F(ShaderParserTest, LoadAllReadsEachFormatInTurn)
{
    // Two .tshader files (one in a subdirectory), two .shader files and a .txt file holding a
    // valid shader that LoadAll must not read.
    std::filesystem::create_directories(m_dir + "/sub");
    WriteFileText(m_dir + "/one.tshader", "");
    WriteFileText(m_dir + "/sub/two.tshader", "");
    WriteFileText(m_dir + "/sub/from_a.shader", "from/a\n{\n}\n");
    WriteFileText(m_dir + "/from_b.shader", "from/b\n{\n}\n");
    WriteFileText(m_dir + "/notes.txt", "from/c\n{\n}\n");
    // The search path is narrowed to this test's directory so fixture shaders are not loaded and
    // the count below is exactly 2.
    StartVfs(m_dir);

    // The registration point of another script format (the engine registers .lshader itself).
    static bool s_registered = Shaders().RegisterLoader("tshader", RecordTableScript, PrepareTableScripts);
    EXPECT_TRUE(s_registered);
    // "SHADER" is refused because the shader extension is already registered, so extensions are
    // compared without case.
    EXPECT_FALSE(Shaders().RegisterLoader("SHADER", RecordTableScript, nullptr)); // taken
    s_loaded.clear();
    s_prepared = 0;
    s_shaderFilesFirst = true;

    CConsoleCapture capture;
    Shaders().LoadAll();
    ASSERT_FALSE(capture.Messages().empty());
    EXPECT_EQ(capture.Messages()[0], "\n^6==== Loading Shaders ====\n");
    EXPECT_EQ(s_prepared, 1);
    std::vector<std::string> loaded = s_loaded;
    std::sort(loaded.begin(), loaded.end());
    // Paths arrive relative to the search root; they are sorted because the order of files within
    // a format is not fixed.
    EXPECT_EQ(loaded, (std::vector<std::string>{"one.tshader", "sub/two.tshader"}));
    EXPECT_TRUE(s_shaderFilesFirst);
    // Files of unregistered extensions are skipped, leaving only the two shaders from the .shader
    // files.
    EXPECT_EQ(Shaders().FindShader("from/c"), nullptr);
    EXPECT_EQ(Shaders().GetShaders().size(), 2u);
}
