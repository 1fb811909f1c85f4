// vorlume-cli render against the reference frame kept in the repository, and
// its determinism: the same seed and options give byte-identical frames.
//
// The reference is a frame of the program itself, checked by eye when it was
// made. After an intended change of the picture, make it again with
//
//   vorlume-cli --data data render data/effects/magic.fx --out /tmp/magic
//       --size 160x120 --fps 30 --duration 1 --seed 7 --camera 20,0,10
//   cp /tmp/magic/frame00029.png tests/fixtures/reference/magic_160x120_seed7_frame00029.png
//
// and look at it before committing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "support/runprocess.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

const int FRAMES = 30; // one second at 30 frames per second
// The sample effect with the most system types: a beam, a spline emitter and emitters.
const char* const EFFECT = "magic.fx";
const char* const REFERENCE = "magic_160x120_seed7_frame00029.png";

// The tolerance of the comparison with the reference: rasterizers of other
// Mesa versions may round a few edges differently, nothing more.
const double MAX_MEAN_DIFFERENCE = 2.0;   // per channel, 0..255
const double MAX_DIFFERENT_SHARE = 0.01;  // of the pixels ...
const int DIFFERENT_BY = 16;              // ... off by more than this in a channel

ProcessResult Render(const std::string& out, const std::string& seed, const std::vector<std::string>& extra = {})
{
    // No display: the renderer must get its context from EGL alone.
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--data",
                                     std::string(VORLUME_SOURCE_DIR) + "/data", "render",
                                     std::string(VORLUME_SOURCE_DIR) + "/data/effects/" + EFFECT, "--out", out,
                                     "--size", "160x120", "--fps", "30", "--duration", "1", "--seed", seed,
                                     "--camera", "20,0,10"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv);
}

std::string FrameName(int k)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame%05i.png", k);
    return name;
}

// Reads a PNG of a folder through the file system.
bool LoadPng(const std::string& folder, const std::string& name, Image& image)
{
    testing::internal::CaptureStdout();
    vfs_startup(folder.c_str());
    testing::internal::GetCapturedStdout();
    const bool loaded = image.Load(name.c_str());
    vfs_shutdown();
    return loaded;
}

class CliRenderGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        m_dir = TestTempDir();
    }
    std::string m_dir;
};

} // namespace

TEST_F(CliRenderGLTest, AFrameMatchesTheReferenceAndASecondRunIsByteIdentical)
{
    const std::string first = m_dir + "/first", second = m_dir + "/second";
    const ProcessResult a = Render(first, "7");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.out.find("Rendered 30 frame(s)"), std::string::npos) << a.out;
    const ProcessResult b = Render(second, "7");
    ASSERT_EQ(b.exitCode, 0) << b.err;

    for (int k = 0; k < FRAMES; ++k) {
        const std::string bytes = ReadFileText(first + "/" + FrameName(k));
        ASSERT_FALSE(bytes.empty()) << FrameName(k);
        EXPECT_EQ(bytes, ReadFileText(second + "/" + FrameName(k))) << FrameName(k) << " differs between runs";
    }
    EXPECT_TRUE(ReadFileText(first + "/" + FrameName(FRAMES)).empty()) << "one frame too many";

    Image frame, reference;
    ASSERT_TRUE(LoadPng(first, FrameName(FRAMES - 1), frame));
    ASSERT_TRUE(LoadPng(std::string(VORLUME_FIXTURES) + "/reference", REFERENCE, reference));
    ASSERT_EQ(frame.width, reference.width);
    ASSERT_EQ(frame.height, reference.height);
    ASSERT_EQ(frame.bitsPerPixel, reference.bitsPerPixel);
    double total = 0;
    int different = 0;
    const size_t channels = frame.GetBytesPerPixel();
    const size_t pixels = frame.data.size() / channels;
    for (size_t i = 0; i < pixels; ++i) {
        bool off = false;
        for (size_t c = 0; c < channels; ++c) {
            const int d = std::abs(static_cast<int>(frame.data[i * channels + c]) -
                                   static_cast<int>(reference.data[i * channels + c]));
            total += d;
            off = off || d > DIFFERENT_BY;
        }
        different += off ? 1 : 0;
    }
    EXPECT_LE(total / static_cast<double>(frame.data.size()), MAX_MEAN_DIFFERENCE);
    EXPECT_LE(static_cast<double>(different) / static_cast<double>(pixels), MAX_DIFFERENT_SHARE);
}

TEST_F(CliRenderGLTest, TheSeedAndTheBackgroundChangeThePicture)
{
    const std::string seven = m_dir + "/seven", eight = m_dir + "/eight", checker = m_dir + "/checker";
    ASSERT_EQ(Render(seven, "7", {"--duration", "0.2"}).exitCode, 0);
    ASSERT_EQ(Render(eight, "8", {"--duration", "0.2"}).exitCode, 0);
    ASSERT_EQ(Render(checker, "7", {"--duration", "0.2", "--background", "checker"}).exitCode, 0);
    const std::string last = "/" + FrameName(5);
    EXPECT_NE(ReadFileText(seven + last), ReadFileText(eight + last));

    // The first frame shows the plain background (nothing is emitted at time
    // 0): mid grey, or the checker's first cell in the top left corner.
    Image plain, checkered;
    ASSERT_TRUE(LoadPng(seven, FrameName(0), plain));
    ASSERT_TRUE(LoadPng(checker, FrameName(0), checkered));
    const uint8_t* grey = plain.GetPixel(0, plain.height - 1);
    EXPECT_NEAR(grey[0], 128, 1);
    EXPECT_NEAR(grey[1], 128, 1);
    EXPECT_NEAR(grey[2], 128, 1);
    const uint8_t* cell = checkered.GetPixel(0, checkered.height - 1);
    EXPECT_NEAR(cell[0], 64, 1);
    EXPECT_NEAR(cell[1], 64, 1);
    EXPECT_NEAR(cell[2], 153, 1);
}

TEST_F(CliRenderGLTest, AFileThatCannotBeReadRendersNothing)
{
    const std::string out = m_dir + "/none";
    const ProcessResult r = RunProcess({VORLUME_CLI, "--data", std::string(VORLUME_SOURCE_DIR) + "/data", "render",
                                        m_dir + "/no_such.fx", "--out", out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Nothing to render in " + m_dir + "/no_such.fx."), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFileText(out + "/" + FrameName(0)).empty());
}
