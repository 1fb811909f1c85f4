// The GLSL materials of the data folder rendered headless by vorlume-cli:
// the heat-haze sample effect against its reference frame, and against its
// own fixed-function fallback (r_ext_shaderObjects 0), which must differ
// where the haze bends the picture and nowhere far from the effect.
//
// The reference is a frame of the program itself, checked by eye when it was
// made. After an intended change of the picture, make it again with
//
//   vorlume-cli --data data render data/effects/heathaze.fx --out /tmp/haze
//       --size 160x120 --fps 30 --duration 1 --seed 7 --camera 20,0,10 --background checker
//   cp /tmp/haze/frame00029.png tests/fixtures/reference/heathaze_160x120_seed7_frame00029.png
//
// and look at it before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/pngfolder.h"
#include "support/runprocess.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

const char* const FRAME = "frame00029.png";
const char* const REFERENCE = "heathaze_160x120_seed7_frame00029.png";
const int WIDTH = 160;
const int DIFFERENT_BY = 16;              // a channel off by more than this counts as different
const double MAX_MEAN_DIFFERENCE = 2.0;   // against the reference, per channel, 0..255
const double MAX_DIFFERENT_SHARE = 0.01;  // of the pixels, against the reference

ProcessResult Render(const std::string& out, const std::vector<std::string>& extra)
{
    // Verbose: the test reads the engine's log for the program it built.
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--verbose", "--data",
                                     std::string(VORLUME_SOURCE_DIR) + "/data", "render",
                                     std::string(VORLUME_SOURCE_DIR) + "/data/effects/heathaze.fx", "--out", out,
                                     "--size", "160x120", "--fps", "30", "--duration", "1", "--seed", "7",
                                     "--camera", "20,0,10", "--background", "checker"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv);
}

// Pixels of each column that differ by more than DIFFERENT_BY in a channel.
std::vector<int> DifferentPerColumn(const Image& a, const Image& b)
{
    std::vector<int> columns(static_cast<size_t>(a.width), 0);
    const int channels = static_cast<int>(a.bitsPerPixel / 8);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * a.width + x) * channels + c;
                if (std::abs(static_cast<int>(a.data[i]) - static_cast<int>(b.data[i])) > DIFFERENT_BY) {
                    ++columns[static_cast<size_t>(x)];
                    break;
                }
            }
    return columns;
}

TEST(GLSLRenderTest, HeatHazeMatchesItsReferenceAndDiffersFromTheFixedPathWhereTheHazeIs)
{
    TestInitConsole();
    const std::string dir = TestTempDir();
    const ProcessResult glsl = Render(dir + "/glsl", {});
    ASSERT_EQ(glsl.exitCode, 0) << glsl.err;
    EXPECT_NE(glsl.out.find("GLSL: shaders/glsl/heat_haze.glsl"), std::string::npos) << glsl.out;
    EXPECT_EQ(glsl.out.find("Error"), std::string::npos) << glsl.out;
    const ProcessResult fixed = Render(dir + "/fixed", {"-e", "r_ext_shaderObjects 0"});
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;

    Image onImage, offImage, reference;
    ASSERT_TRUE(PngFolder_Load(dir + "/glsl", FRAME, onImage));
    ASSERT_TRUE(PngFolder_Load(dir + "/fixed", FRAME, offImage));
    ASSERT_TRUE(PngFolder_Load(std::string(VORLUME_FIXTURES) + "/reference", REFERENCE, reference));
    ASSERT_EQ(onImage.width, WIDTH);
    ASSERT_EQ(reference.width, onImage.width);
    ASSERT_EQ(reference.height, onImage.height);
    ASSERT_EQ(reference.bitsPerPixel, onImage.bitsPerPixel);
    ASSERT_EQ(offImage.bitsPerPixel, onImage.bitsPerPixel);

    double sum = 0;
    for (size_t i = 0; i < onImage.data.size(); ++i)
        sum += std::abs(static_cast<int>(onImage.data[i]) - static_cast<int>(reference.data[i]));
    EXPECT_LE(sum / onImage.data.size(), MAX_MEAN_DIFFERENCE);
    int offReference = 0;
    for (int count : DifferentPerColumn(onImage, reference))
        offReference += count;
    EXPECT_LE(offReference, MAX_DIFFERENT_SHARE * onImage.width * onImage.height);

    // The torch stands in the middle third; the outer thirds show only the
    // background, the same on both paths.
    const std::vector<int> columns = DifferentPerColumn(onImage, offImage);
    int middle = 0, outside = 0;
    for (int x = 0; x < WIDTH; ++x)
        (x >= WIDTH / 3 && x < 2 * WIDTH / 3 ? middle : outside) += columns[static_cast<size_t>(x)];
    EXPECT_EQ(outside, 0);
    EXPECT_GE(middle, 200) << "the haze bends too little of the picture";
}

} // namespace
