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

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/pngfolder.h"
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

// The names in a folder, hidden ones included, sorted; empty when there is no folder.
std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent* item = readdir(dir))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names.push_back(item->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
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
        const std::string bytes = ReadFileText(first + "/" + PngFolder_FrameName(k));
        ASSERT_FALSE(bytes.empty()) << PngFolder_FrameName(k);
        EXPECT_EQ(bytes, ReadFileText(second + "/" + PngFolder_FrameName(k))) << PngFolder_FrameName(k) << " differs between runs";
    }
    EXPECT_TRUE(ReadFileText(first + "/" + PngFolder_FrameName(FRAMES)).empty()) << "one frame too many";

    Image frame, reference;
    ASSERT_TRUE(PngFolder_Load(first, PngFolder_FrameName(FRAMES - 1), frame));
    ASSERT_TRUE(PngFolder_Load(std::string(VORLUME_FIXTURES) + "/reference", REFERENCE, reference));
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
    const std::string last = "/" + PngFolder_FrameName(5);
    EXPECT_NE(ReadFileText(seven + last), ReadFileText(eight + last));

    // The first frame shows the plain background (nothing is emitted at time
    // 0): mid grey, or the checker's first cell in the top left corner.
    Image plain, checkered;
    ASSERT_TRUE(PngFolder_Load(seven, PngFolder_FrameName(0), plain));
    ASSERT_TRUE(PngFolder_Load(checker, PngFolder_FrameName(0), checkered));
    const uint8_t* grey = plain.GetPixel(0, plain.height - 1);
    EXPECT_NEAR(grey[0], 128, 1);
    EXPECT_NEAR(grey[1], 128, 1);
    EXPECT_NEAR(grey[2], 128, 1);
    const uint8_t* cell = checkered.GetPixel(0, checkered.height - 1);
    EXPECT_NEAR(cell[0], 64, 1);
    EXPECT_NEAR(cell[1], 64, 1);
    EXPECT_NEAR(cell[2], 153, 1);
}

TEST_F(CliRenderGLTest, TheStressEffectGivesTheSameBytesOnOneAndTwoThreads)
{
    // The stress effect with a fifth of its particles, so the sanitized build
    // stays quick; every pool still spans several chunks of the job pool.
    std::string effect = ReadFileText(std::string(VORLUME_SOURCE_DIR) + "/data/effects/stress.fx");
    ASSERT_FALSE(effect.empty());
    int pools = 0;
    for (size_t at = effect.find("numparticles 100000"); at != std::string::npos;
         at = effect.find("numparticles 100000", at)) {
        effect.replace(at, 19, "numparticles 20000");
        ++pools;
    }
    ASSERT_EQ(pools, 10);
    const std::string path = m_dir + "/stress.fx";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(effect.data(), 1, effect.size(), file);
        std::fclose(file);
    }
    const int frames = 3; // 0.1 s at 30 frames per second
    std::string outs[2];
    for (int threads : {1, 2}) {
        std::string& out = outs[threads - 1];
        out = m_dir + "/stress" + std::to_string(threads);
        const ProcessResult r = RunProcess({"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--data",
                                            std::string(VORLUME_SOURCE_DIR) + "/data", "render", path, "--out", out,
                                            "--size", "160x120", "--fps", "30", "--duration", "0.1", "--seed", "3",
                                            "-e", "particle_threads " + std::to_string(threads)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    for (int k = 0; k < frames; ++k) {
        const std::string bytes = ReadFileText(outs[0] + "/" + PngFolder_FrameName(k));
        ASSERT_FALSE(bytes.empty()) << PngFolder_FrameName(k);
        EXPECT_EQ(bytes, ReadFileText(outs[1] + "/" + PngFolder_FrameName(k))) << PngFolder_FrameName(k) << " differs between 1 and 2 threads";
    }
    // The particles are there and move.
    EXPECT_NE(ReadFileText(outs[0] + "/" + PngFolder_FrameName(0)), ReadFileText(outs[0] + "/" + PngFolder_FrameName(frames - 1)));
}

TEST_F(CliRenderGLTest, AFileThatCannotBeReadRendersNothing)
{
    // Refused before the engine starts: one line, and no output folder.
    const std::string out = m_dir + "/none";
    const ProcessResult r = RunProcess({VORLUME_CLI, "--data", std::string(VORLUME_SOURCE_DIR) + "/data", "render",
                                        m_dir + "/no_such.fx", "--out", out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vorlume-cli render: cannot read " + m_dir + "/no_such.fx: No such file or directory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(ReadFileText(out + "/" + PngFolder_FrameName(0)).empty());
    EXPECT_TRUE(ListFolder(out).empty()) << "the output folder was made";
}

namespace {

// Sixteen frames at 125 ms: a 4x4 sheet over 2 s or frames at 8 fps, of the
// sample effect from the side, so the grid is seen edge-on as one row.
const int SHEET_SIDE = 4;
const int SHEET_FRAMES = SHEET_SIDE * SHEET_SIDE;
const int CELL_W = 96;
const int CELL_H = 72;

ProcessResult RenderMagic(const std::string& out, const std::vector<std::string>& extra)
{
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--data",
                                     std::string(VORLUME_SOURCE_DIR) + "/data", "render",
                                     std::string(VORLUME_SOURCE_DIR) + "/data/effects/" + EFFECT, "--out", out,
                                     "--size", std::to_string(CELL_W) + "x" + std::to_string(CELL_H), "--seed", "7",
                                     "--camera", "0,30,12"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv);
}

// Cell k of a sheet (rows are kept bottom first; cells count from the top left).
const uint8_t* CellPixel(const Image& sheet, int k, int x, int y)
{
    const int column = k % SHEET_SIDE;
    const int rowFromTop = k / SHEET_SIDE;
    return sheet.GetPixel(column * CELL_W + x, (SHEET_SIDE - 1 - rowFromTop) * CELL_H + y);
}

// Colour channels of cell k that differ from frame.
int CellDifferences(const Image& sheet, int k, const Image& frame)
{
    int differences = 0;
    for (int y = 0; y < CELL_H; ++y)
        for (int x = 0; x < CELL_W; ++x)
            for (int c = 0; c < 3; ++c)
                differences += CellPixel(sheet, k, x, y)[c] != frame.GetPixel(x, y)[c];
    return differences;
}

std::string Json(int fps, bool loop, const char* alpha)
{
    return "{\n"
           "  \"image\": \"sheet.png\",\n"
           "  \"width\": " + std::to_string(CELL_W * SHEET_SIDE) + ",\n"
           "  \"height\": " + std::to_string(CELL_H * SHEET_SIDE) + ",\n"
           "  \"frameWidth\": " + std::to_string(CELL_W) + ",\n"
           "  \"frameHeight\": " + std::to_string(CELL_H) + ",\n"
           "  \"frameCount\": 16,\n"
           "  \"fps\": " + std::to_string(fps) + ",\n"
           "  \"columns\": 4,\n"
           "  \"rows\": 4,\n"
           "  \"order\": \"row-major, from the top left\",\n"
           "  \"loop\": " + (loop ? "true" : "false") + ",\n"
           "  \"alpha\": \"" + alpha + "\"\n"
           "}\n";
}

} // namespace

TEST_F(CliRenderGLTest, ASheetHoldsTheRenderedFramesWithItsDescription)
{
    const std::string frames = m_dir + "/frames";
    const std::string sheetDir = m_dir + "/sheet";
    ASSERT_EQ(RenderMagic(frames, {"--fps", "8", "--duration", "2", "--background", "0,0,0"}).exitCode, 0);
    const ProcessResult r = RenderMagic(sheetDir, {"--sheet", "4x4", "--duration", "2", "--background", "0,0,0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Rendered 16 frame(s) of "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Engine Initialization"), std::string::npos) << r.out;

    Image sheet;
    ASSERT_TRUE(PngFolder_Load(sheetDir, "sheet.png", sheet));
    ASSERT_EQ(sheet.width, CELL_W * SHEET_SIDE);
    ASSERT_EQ(sheet.height, CELL_H * SHEET_SIDE);
    ASSERT_EQ(sheet.bitsPerPixel, 24u);
    int differentFrames = 0;
    std::vector<uint8_t> previous;
    for (int k = 0; k < SHEET_FRAMES; ++k) {
        Image frame;
        ASSERT_TRUE(PngFolder_Load(frames, PngFolder_FrameName(k), frame)) << PngFolder_FrameName(k);
        EXPECT_EQ(CellDifferences(sheet, k, frame), 0) << "cell " << k;
        differentFrames += frame.data != previous;
        previous = frame.data;
    }
    EXPECT_GT(differentFrames, 8) << "the effect hardly moves: the comparison shows little";
    EXPECT_EQ(ReadFileText(sheetDir + "/sheet.json"), Json(8, false, "none"));
    // Nothing else is left in the folder: no frames, no hidden work files.
    EXPECT_EQ(ListFolder(sheetDir), (std::vector<std::string>{"sheet.json", "sheet.png"}));
}

TEST_F(CliRenderGLTest, AlphaIsTheEffectsCoverage)
{
    // What is drawn where: frames over black and over white; where they
    // differ by all of 255 in every channel nothing is drawn.
    const std::string black = m_dir + "/black";
    const std::string white = m_dir + "/white";
    ASSERT_EQ(RenderMagic(black, {"--fps", "8", "--duration", "2", "--background", "0,0,0"}).exitCode, 0);
    ASSERT_EQ(RenderMagic(white, {"--fps", "8", "--duration", "2", "--background", "1,1,1"}).exitCode, 0);
    const std::string premultiplied = m_dir + "/premultiplied";
    const std::string straight = m_dir + "/straight";
    ASSERT_EQ(RenderMagic(premultiplied, {"--sheet", "4x4", "--duration", "2", "--alpha", "premultiplied"}).exitCode,
              0);
    ASSERT_EQ(RenderMagic(straight, {"--sheet", "4x4", "--duration", "2", "--alpha", "straight"}).exitCode, 0);
    EXPECT_EQ(ReadFileText(premultiplied + "/sheet.json"), Json(8, false, "premultiplied"));
    EXPECT_EQ(ReadFileText(straight + "/sheet.json"), Json(8, false, "straight"));

    Image sheet, straightSheet;
    ASSERT_TRUE(PngFolder_Load(premultiplied, "sheet.png", sheet));
    ASSERT_TRUE(PngFolder_Load(straight, "sheet.png", straightSheet));
    ASSERT_EQ(sheet.bitsPerPixel, 32u);
    ASSERT_EQ(straightSheet.bitsPerPixel, 32u);
    Image overBlack[SHEET_FRAMES], overWhite[SHEET_FRAMES];
    for (int k = 0; k < SHEET_FRAMES; ++k) {
        ASSERT_TRUE(PngFolder_Load(black, PngFolder_FrameName(k), overBlack[k]));
        ASSERT_TRUE(PngFolder_Load(white, PngFolder_FrameName(k), overWhite[k]));
    }
    auto nothingAt = [&](int k, int x, int y) {
        const uint8_t* b = overBlack[k].GetPixel(x, y);
        const uint8_t* w = overWhite[k].GetPixel(x, y);
        return b[0] == 0 && b[1] == 0 && b[2] == 0 && w[0] == 255 && w[1] == 255 && w[2] == 255;
    };
    int empty = 0, covered = 0;
    for (int y = 0; y < CELL_H; ++y) {
        for (int x = 0; x < CELL_W; ++x) {
            // The grid is in every frame of those renders and in none of the
            // sheet: only pixels that are empty in some frame show the effect alone.
            bool gridFree = false;
            for (int k = 0; k < SHEET_FRAMES && !gridFree; ++k)
                gridFree = nothingAt(k, x, y);
            if (!gridFree)
                continue;
            for (int k = 0; k < SHEET_FRAMES; ++k) {
                const uint8_t* p = CellPixel(sheet, k, x, y);
                const uint8_t* s = CellPixel(straightSheet, k, x, y);
                if (nothingAt(k, x, y)) {
                    ++empty;
                    ASSERT_EQ(p[3], 0) << "cell " << k << " at " << x << "," << y;
                    ASSERT_EQ(s[3], 0) << "cell " << k << " at " << x << "," << y;
                    continue;
                }
                ++covered;
                ASSERT_GT(p[3], 0) << "cell " << k << " at " << x << "," << y;
                // Premultiplied colour is the colour over black, and the two
                // sheets agree: straight times alpha gives it back.
                ASSERT_EQ(s[3], p[3]);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(p[c], overBlack[k].GetPixel(x, y)[c]) << "cell " << k << " at " << x << "," << y;
                    ASSERT_EQ((s[c] * s[3] + 127) / 255, p[c]) << "cell " << k << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(empty, 1000);
    EXPECT_GT(covered, 1000);
}

TEST_F(CliRenderGLTest, ALoopStartsAfterTheWarmUp)
{
    const std::string loop = m_dir + "/loop";
    const ProcessResult r = RenderMagic(loop, {"--sheet", "4x4", "--duration", "2", "--loop", "--background", "0,0,0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileText(loop + "/sheet.json"), Json(8, true, "none"));
    const std::string said = "Warm-up before the first frame: ";
    const size_t at = r.out.find(said);
    ASSERT_NE(at, std::string::npos) << r.out;
    const long long warmUp = std::atoll(r.out.c_str() + at + said.size());
    ASSERT_GT(warmUp, 0);
    ASSERT_EQ(warmUp % 125, 0) << "the warm-up is a whole number of frame steps";

    // The loop's cells are the frames of a run that long longer.
    const int skipped = static_cast<int>(warmUp / 125);
    const std::string frames = m_dir + "/frames";
    ASSERT_EQ(RenderMagic(frames, {"--fps", "8", "--duration", std::to_string(2.0 + warmUp / 1000.0), "--background",
                                   "0,0,0"})
                  .exitCode,
              0);
    Image sheet;
    ASSERT_TRUE(PngFolder_Load(loop, "sheet.png", sheet));
    for (int k = 0; k < SHEET_FRAMES; ++k) {
        Image frame;
        ASSERT_TRUE(PngFolder_Load(frames, PngFolder_FrameName(skipped + k), frame)) << PngFolder_FrameName(skipped + k);
        EXPECT_EQ(CellDifferences(sheet, k, frame), 0) << "cell " << k;
    }
}

TEST_F(CliRenderGLTest, AProgressLineShowsOnATerminalOnly)
{
    const std::string out = m_dir + "/progress";
    std::vector<std::string> argv = {VORLUME_CLI, "--data", std::string(VORLUME_SOURCE_DIR) + "/data", "render",
                                     std::string(VORLUME_SOURCE_DIR) + "/data/effects/" + EFFECT, "--out", out,
                                     "--size", "32x24", "--fps", "10", "--duration", "0.3"};
    const ProcessResult piped = RunProcess(argv);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out.find("frame 1 of"), std::string::npos) << piped.out;

    // script(1) runs the command on a terminal of its own.
    std::string command;
    for (const std::string& arg : argv)
        command += "'" + arg + "' ";
    const ProcessResult terminal = RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"});
    ASSERT_EQ(terminal.exitCode, 0) << terminal.out;
    const size_t last = terminal.out.find("\rframe 3 of 3");
    EXPECT_NE(terminal.out.find("\rframe 1 of 3"), std::string::npos) << terminal.out;
    ASSERT_NE(last, std::string::npos) << terminal.out;
    EXPECT_LT(last, terminal.out.find("Rendered 3 frame(s)")) << terminal.out;
}
