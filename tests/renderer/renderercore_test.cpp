// The renderer core without a display: the screen description, the model
// matrix, the attribute arrays a program draw enables, the mesh queue's
// limit, the console variables and the screenshot names and files (through
// the virtual file system on a scratch folder).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <sys/stat.h>

#include "core/registry.h"
#include "core/vfs.h"
#include "renderer/renderer.h"
#include "renderer/screenshot.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

// --- Screen description -------------------------------------------------

TEST(ScreenInfoTest, StartsAsTheVirtualScreen)
{
    // A fresh ScreenInfo is a 640x480 32-bit screen whose aspect is 640/480 rounded to float
    // (1.3333334), and whose scales are 1 because the size equals the 640x480 reference.
    ScreenInfo screen;
    EXPECT_EQ(screen.width, 640u);
    EXPECT_EQ(screen.height, 480u);
    EXPECT_EQ(screen.halfWidth, 320u);
    EXPECT_EQ(screen.halfHeight, 240u);
    EXPECT_EQ(screen.bitsPerPixel, 32u);
    EXPECT_FLOAT_EQ(screen.aspect, 1.3333334f);
    EXPECT_FLOAT_EQ(screen.fieldOfView, 60.0f);
    EXPECT_EQ(screen.scaleX, 1.0f);
    EXPECT_EQ(screen.scaleY, 1.0f);
    EXPECT_FALSE(screen.fullScreen);
}

TEST(ScreenInfoTest, SetSizeDerivesHalvesAspectAndScales)
{
    // Each row gives the size passed to SetSize, the size it keeps and the integer halves it
    // derives.
    struct Case {
        uint32_t width, height;       // given
        uint32_t keptWidth, keptHeight;
        uint32_t halfWidth, halfHeight;
    } cases[] = {
        {640, 480, 640, 480, 320, 240},
        {1280, 720, 1280, 720, 640, 360},
        {641, 481, 641, 481, 320, 240}, // integer halves
        {1, 1, 1, 1, 0, 0},
        // A minimised window: a zero dimension counts as one pixel.
        {0, 480, 1, 480, 0, 240},
        {640, 0, 640, 1, 320, 0},
        {0, 0, 1, 1, 0, 0},
    };
    // Aspect and scales are checked against the kept size, so a zero dimension raised to 1 keeps
    // the aspect finite and positive (0x480 becomes 1x480 and gives 1/480); scales are relative to
    // 640x480, so 1280x720 gives scaleX 2 and scaleY 1.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScreenInfo screen;
        screen.SetSize(c.width, c.height);
        EXPECT_EQ(screen.width, c.keptWidth);
        EXPECT_EQ(screen.height, c.keptHeight);
        EXPECT_EQ(screen.halfWidth, c.halfWidth);
        EXPECT_EQ(screen.halfHeight, c.halfHeight);
        EXPECT_TRUE(std::isfinite(screen.aspect));
        EXPECT_GT(screen.aspect, 0.0f);
        EXPECT_FLOAT_EQ(screen.aspect, static_cast<float>(c.keptWidth) / static_cast<float>(c.keptHeight));
        EXPECT_FLOAT_EQ(screen.scaleX, c.keptWidth / 640.0f);
        EXPECT_FLOAT_EQ(screen.scaleY, c.keptHeight / 480.0f);
    }
}

// --- Model matrix ---------------------------------------------------------

void Transform(const float m[16], const float v[3], float out[3])
{
    // Treats m as a column-major 4x4 matrix, with element (row r, column c) at m[c*4 + r], and
    // applies it to the point with w = 1, so m[12..14] is the translation and the fourth row is
    // dropped; for the "translation" case, (1,2,3) plus (5,-1,2) gives (6,1,5).
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r];
}

TEST(RendererMatrixTest, ModelMatrixTranslatesRotatesXThenYThenZAndScales)
{
    // Rotation is in degrees; for the last case, (1,0,0) scaled by (2,3,4) is (2,0,0), turned 90
    // about Z it is (0,2,0), and moved by (10,0,0) it is (10,2,0).
    struct Case {
        const char* name;
        float position[3], rotation[3], scale[3];
        float point[3], expected[3];
    } cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
        {"translation", {5, -1, 2}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {6, 1, 5}},
        {"z by 90", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
        // Y turns first (it is nearer the vertex): x goes to -z, which X then turns to +y.
        {"x and y by 90", {0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
        // Scale applies before rotation and translation.
        {"scale, rotate, move", {10, 0, 0}, {0, 0, 90}, {2, 3, 4}, {1, 0, 0}, {10, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float m[16];
        Renderer_BuildModelMatrix(c.position, c.rotation, c.scale, m);
        float out[3];
        Transform(m, c.point, out);
        // The tolerance absorbs float sine and cosine of 90 degrees, which are not exactly 1 and
        // 0.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5f);
    }
}

// --- Attribute arrays of a program draw ------------------------------------

TEST(RendererProgramTest, OnlyKindsWithVertexDataAndALocationAreEnabled)
{
    struct Case {
        const char* name;
        // A location of -1 is the GL value for an attribute the program does not have.
        GLint locations[ATTRIBUTE_NUM_KINDS]; // binormal, tangent, weight
        std::vector<int> expected;
    } cases[] = {
        {"none bound", {-1, -1, -1}, {}},
        {"all bound", {6, 7, 1}, {ATTRIBUTE_BINORMAL, ATTRIBUTE_TANGENT}},
        {"only the weight", {-1, -1, 1}, {}},
        {"tangent only", {-1, 7, -1}, {ATTRIBUTE_TANGENT}},
        {"location zero counts", {0, -1, -1}, {ATTRIBUTE_BINORMAL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RendererProgramInfo info;
        for (int k = 0; k < ATTRIBUTE_NUM_KINDS; ++k)
            info.attributeLocations[k] = c.locations[k];
        // Prefilled with -1, but only the first count entries, those Renderer_AttributeArrays
        // reports writing, are compared, in kind order.
        int kinds[ATTRIBUTE_NUM_KINDS] = {-1, -1, -1};
        const int count = Renderer_AttributeArrays(info, kinds);
        EXPECT_EQ(std::vector<int>(kinds, kinds + count), c.expected);
    }
}

// --- The mesh queue before initialisation ---------------------------------

class RendererQueueTest : public ::testing::Test {
protected:
    // The Renderer is a process-wide instance, so Shutdown empties both queues left by earlier
    // tests; the console is set up first because pushes report through it.
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        Renderer::GetInstance().Shutdown(); // not initialised, queues empty
    }
    void TearDown() override
    {
        Renderer::GetInstance().Shutdown();
        FatalRecorder::Reset();
    }
};

TEST_F(RendererQueueTest, PushBeforeInitializationReportsAndQueuesAllTheSame)
{
    Renderer& renderer = Renderer::GetInstance();
    RenderMesh mesh;
    // An uninitialised renderer records one fatal report carrying both the message and the checked
    // expression, yet the mesh still lands in the opaque queue (second argument false).
    renderer.PushMesh(&mesh, false);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("Renderer not initialized!"), std::string::npos);
    EXPECT_NE(FatalRecorder::Texts()[0].find("m_initialized"), std::string::npos);
    EXPECT_EQ(renderer.GetNumOpaque(), 1u);
}

TEST_F(RendererQueueTest, TheQueuesHold1024MeshesTogether)
{
    Renderer& renderer = Renderer::GetInstance();
    RenderMesh mesh;
    // split is how many of the 1024 pushes are transparent (those with i < split): 0 gives 0/1024,
    // 300 gives 300/724, 1024 gives 1024/0.
    for (uint32_t split : {0u, 300u, 1024u}) {
        SCOPED_TRACE(split);
        renderer.Shutdown();
        for (uint32_t i = 0; i < RENDERER_MAX_MESHES; ++i) {
            FatalRecorder::Reset(); // the not-initialised report of every push
            renderer.PushMesh(&mesh, i < split);
        }
        EXPECT_EQ(renderer.GetNumTransparent(), split);
        EXPECT_EQ(renderer.GetNumOpaque(), RENDERER_MAX_MESHES - split);

        // The 1025th is dropped whichever queue it was meant for (its report
        // is checked with an initialised renderer, where it is the only one).
        renderer.PushMesh(&mesh, split % 2 == 0);
        // The two extra pushes go to both queues, in opposite order for even and odd splits;
        // unchanged counts show the limit counts both queues together, not each one alone.
        renderer.PushMesh(&mesh, split % 2 != 0);
        EXPECT_EQ(renderer.GetNumTransparent(), split);
        EXPECT_EQ(renderer.GetNumOpaque(), RENDERER_MAX_MESHES - split);
    }
}

// --- Console variables and commands ----------------------------------------

TEST(RendererRegistryTest, VariablesAndCommandsAsRegistered)
{
    TestInitConsole();
    // The registry outlives a single test, so the commands are registered only if an earlier test
    // has not done it.
    if (!Registry().FindVariable("r_wireFrame"))
        Renderer::GetInstance().RegisterCommands();

    // type is the registry's one-character kind ('b' or 'i'); all switches share the range -100000
    // to 100000, while the screen size variables carry real bounds and are locked.
    struct Case {
        const char* name;
        char type;
        bool locked;
        int minimum, maximum;
    } cases[] = {
        {"r_wireFrame", 'b', false, -100000, 100000},   {"r_drawFPS", 'b', false, -100000, 100000},
        {"r_drawTris", 'b', false, -100000, 100000},    {"r_drawBoxes", 'b', false, -100000, 100000},
        {"r_drawNormals", 'b', false, -100000, 100000}, {"r_drawVerticies", 'b', false, -100000, 100000},
        {"r_screenFull", 'b', true, -100000, 100000},   {"r_screenHeight", 'i', true, 480, 1200},
        {"r_screenWidth", 'i', true, 640, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistryVariable* variable = Registry().FindVariable(c.name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->type, c.type);
        EXPECT_EQ(variable->locked, c.locked);
        EXPECT_FALSE(variable->readOnly);
        EXPECT_EQ(variable->minimum, c.minimum);
        EXPECT_EQ(variable->maximum, c.maximum);
        EXPECT_EQ(variable->callback, nullptr);
    }
    for (const char* command : {"Screenshot", "ScreenshotTGA", "ScreenshotJPG", "ScreenshotPNG"})
        EXPECT_NE(Registry().FindCommand(command), nullptr) << command;

    // The switches are the renderer's own storage.
    Registry().Execute("r_drawVerticies 1", false);
    // Setting the variable through the console flips the renderer's drawVertices field, so the
    // variable's storage points into the renderer's own variables.
    EXPECT_TRUE(Renderer::GetInstance().Variables().drawVertices);
    Registry().Execute("r_drawVerticies 0", false);
    EXPECT_FALSE(Renderer::GetInstance().Variables().drawVertices);
    // The width variable writes straight into the shared screen description, not into a copy.
    EXPECT_EQ(Registry().FindVariable("r_screenWidth")->storage, &GetScreenInfo().width);
}

// --- Screenshot names and files ----------------------------------------------

std::set<std::string> s_existing;
// Counts calls to the existence checks, so a test can tell how many names a search tried.
int s_asked = 0;

// Reports a path as taken when it is in s_existing, counting each call.
bool FakeExists(const char* path)
{
    ++s_asked;
    return s_existing.count(path) != 0;
}

// Every name is taken, so a search through it can never succeed.
bool EverythingExists(const char*)
{
    ++s_asked;
    return true;
}

TEST(ScreenshotNameTest, TheFirstFreeNumberOfTheSameFormat)
{
    // Names are screenshots/ss, the number padded to five digits, then the format's extension.
    struct Case {
        EScreenshotFormat format;
        std::set<std::string> existing;
        const char* expected;
    } cases[] = {
        {SCREENSHOT_TGA, {}, "screenshots/ss00000.tga"},
        {SCREENSHOT_TGA, {"screenshots/ss00000.tga"}, "screenshots/ss00001.tga"},
        // A gap is filled: the first free number wins.
        {SCREENSHOT_PNG, {"screenshots/ss00000.png", "screenshots/ss00002.png"}, "screenshots/ss00001.png"},
        // Each format numbers its own files.
        {SCREENSHOT_JPG, {"screenshots/ss00000.tga", "screenshots/ss00001.tga"}, "screenshots/ss00000.jpg"},
        {SCREENSHOT_PNG, {"screenshots/ss00000.jpg"}, "screenshots/ss00000.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        s_existing = c.existing;
        EXPECT_EQ(Screenshot_FindFreeName(c.format, FakeExists), c.expected);
    }
}

TEST(ScreenshotNameTest, GivesUpAfter99999Names)
{
    s_asked = 0;
    // With every name taken, numbers 0 through SCREENSHOT_MAX_INDEX are each asked once before an
    // empty name is returned.
    EXPECT_EQ(Screenshot_FindFreeName(SCREENSHOT_TGA, EverythingExists), "");
    EXPECT_EQ(s_asked, SCREENSHOT_MAX_INDEX + 1);

    s_existing.clear();
    char name[64];
    // Marks every number below SCREENSHOT_MAX_INDEX as taken, leaving only the highest one free.
    for (int i = 0; i < SCREENSHOT_MAX_INDEX; ++i) {
        std::snprintf(name, sizeof(name), "screenshots/ss%05i.png", i);
        s_existing.insert(name);
    }
    // The highest number is still returned when free, so it is within the search, not past its
    // end.
    EXPECT_EQ(Screenshot_FindFreeName(SCREENSHOT_PNG, FakeExists), "screenshots/ss99998.png");
}

class ScreenshotFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        m_dir = TestTempDir();
        // vfs_startup makes the scratch folder the search path; its console output is captured and
        // dropped.
        testing::internal::CaptureStdout();
        vfs_startup(m_dir.c_str());
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // Shut down after each test so the next SetUp can start the file system on a new folder.
        vfs_shutdown();
        FatalRecorder::Reset();
    }
    // Checks the real file system under the scratch folder, not the VFS, and counts only regular
    // files.
    bool OnDisk(const std::string& path) const
    {
        struct stat info;
        return stat((m_dir + "/" + path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    std::string m_dir;
};

TEST_F(ScreenshotFileTest, EveryFormatIsWrittenAndNumberedInTheSameFolder)
{
    Image image;
    image.Create(5, 3, 24); // odd width: rows are not a multiple of 4 bytes
    // i*23+7 wrapped to a byte varies every channel, so a swapped channel or shifted row would
    // change the bytes read back.
    for (size_t i = 0; i < image.data.size(); ++i)
        image.data[i] = static_cast<uint8_t>(i * 23 + 7);
    // Saves need the folder to exist; the next test shows a save without it fails.
    ASSERT_EQ(vfs_mkdir(SCREENSHOT_FOLDER), 0);

    for (EScreenshotFormat format : {SCREENSHOT_TGA, SCREENSHOT_JPG, SCREENSHOT_PNG}) {
        const std::string extension = Screenshot_Extension(format);
        SCOPED_TRACE(extension);
        // The first save of a format gets 00000 and the second 00001, because by then the first
        // file exists; each format starts again at 00000 since names are counted per extension.
        for (int number = 0; number < 2; ++number) {
            const std::string path = Screenshot_FindFreeName(format);
            char expected[64];
            std::snprintf(expected, sizeof(expected), "screenshots/ss%05i.%s", number, extension.c_str());
            ASSERT_EQ(path, expected);
            ASSERT_TRUE(Screenshot_Save(image, format, path.c_str()));
            EXPECT_TRUE(OnDisk(path)); // in the search path, not the working directory
        }
        Image back;
        ASSERT_TRUE(back.Load(("screenshots/ss00001." + extension).c_str()));
        ASSERT_EQ(back.width, 5);
        ASSERT_EQ(back.height, 3);
        // JPEG is lossy, so only its depth is compared; TGA and PNG must give back the same bytes.
        if (format == SCREENSHOT_JPG) {
            EXPECT_EQ(back.bitsPerPixel, 24u);
        } else {
            EXPECT_EQ(back.data, image.data);
        }
    }
}

TEST_F(ScreenshotFileTest, AFolderThatCannotBeWrittenFailsEveryFormat)
{
    // No screenshots folder: no format may fall back to another place.
    Image image;
    // The pixels are left as Create made them, since no file should be written.
    image.Create(4, 4, 24);
    for (EScreenshotFormat format : {SCREENSHOT_TGA, SCREENSHOT_JPG, SCREENSHOT_PNG}) {
        SCOPED_TRACE(Screenshot_Extension(format));
        const std::string path = std::string("screenshots/ss00000.") + Screenshot_Extension(format);
        // Captured to keep each failed save's error output out of the test log.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Screenshot_Save(image, format, path.c_str()));
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(OnDisk(path));
    }
}

TEST_F(ScreenshotFileTest, TakingOneWithoutTheRendererReportsAndWritesNothing)
{
    // Shut down so the screenshot is taken with an uninitialised renderer.
    Renderer::GetInstance().Shutdown();
    CConsoleCapture capture;
    testing::internal::CaptureStderr();
    // Taking a screenshot without the renderer gives an empty name, one fatal report with the
    // message and the checked expression, and an error line on the console.
    EXPECT_EQ(Screenshot_Take(SCREENSHOT_PNG), "");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("Assert Failed:\nRenderer is not initialized!\n\nRenderer->GetInitialized()"),
              std::string::npos);
    EXPECT_TRUE(capture.Contains("^1Error: Unable to take a screenshot: the window could not be read.\n"));
    struct stat info;
    // The failure comes before the screenshots folder is made, so the scratch folder stays without
    // it.
    EXPECT_NE(stat((m_dir + "/" SCREENSHOT_FOLDER).c_str(), &info), 0) << "the folder was made";
}

} // namespace
