// vorlume-cli sandbox: the engine window in sandbox mode under the test's X
// display, driven by real X key events (xdotool) and checked by screenshots.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "support/runprocess.h"
#include "support/testsupport.h"
#include "support/xwindow.h"

namespace {

const std::string DATA = std::string(VORLUME_SOURCE_DIR) + "/data";
const int WIDTH = 480, HEIGHT = 360;
// Rows below the three overlay lines and above the frame-rate panel.
const int FREE_TOP = 40, FREE_BOTTOM = HEIGHT - 60;

// The sample walker's texture: blue cells (and black ones) on the grey clear colour.
int Blue(const XTestShot& shot)
{
    int count = 0;
    for (int y = FREE_TOP; y < FREE_BOTTOM; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.At(x, y);
            count += p[2] > p[0] + 60 && p[2] > p[1] + 60;
        }
    return count;
}

// Neither the clear colour's mid grey nor a neutral grid line.
bool IsModel(const unsigned char* p)
{
    const bool grey = p[0] > 100 && p[0] < 160 && p[1] > 100 && p[1] < 160 && p[2] > 100 && p[2] < 160;
    return !grey;
}

} // namespace

TEST(CliSandboxGLTest, TheModelSitsAtTheCentreWMovesEscapeLeavesAndTheWindowCloses)
{
    const std::string dir = TestTempDir();
    const std::string log = dir + "/sandbox.log";
    const pid_t pid = XTest_Start(log, {VORLUME_CLI, "--data", DATA, "sandbox", "models/walker.kbm", "--size",
                                        std::to_string(WIDTH) + "x" + std::to_string(HEIGHT)});
    ASSERT_GT(pid, 0);
    const std::string window = XTest_FindWindow(pid, "^Vorlume - sandbox$");
    if (window.empty()) {
        kill(pid, SIGKILL);
        XTest_WaitForExit(pid);
        FAIL() << "the window never showed\n" << ReadFileText(log);
    }
    const std::string xdo = "xdotool windowfocus --sync " + window + " ";
    const std::string shot = dir + "/sandbox.ppm";

    // The model is framed at the centre once the mode has started.
    XTestShot framed;
    for (int attempt = 0; attempt < 60; ++attempt) {
        XTest_Sleep(500);
        if (framed.Take(window, shot) && framed.width == WIDTH && IsModel(framed.At(WIDTH / 2, HEIGHT / 2)) &&
            Blue(framed) > 1000)
            break;
    }
    XTest_Shell("cp " + shot + " " + dir + "/framed.ppm");
    ASSERT_EQ(framed.width, WIDTH);
    ASSERT_EQ(framed.height, HEIGHT);
    EXPECT_TRUE(IsModel(framed.At(WIDTH / 2, HEIGHT / 2))) << "no model at the centre of " << dir << "/framed.ppm";
    EXPECT_GT(Blue(framed), 1000);
    EXPECT_NE(ReadFileText(log).find("==== Sandbox Mode Enabled ===="), std::string::npos) << ReadFileText(log);

    // Holding W flies towards the model: it grows.
    XTest_Shell(xdo + "keydown w");
    XTest_Sleep(800);
    XTest_Shell(xdo + "keyup w");
    XTest_Sleep(500);
    XTestShot closer;
    ASSERT_TRUE(closer.Take(window, shot));
    XTest_Shell("cp " + shot + " " + dir + "/closer.ppm");
    EXPECT_GT(closer.Differences(framed, 16), WIDTH * HEIGHT / 20) << "W did not move the camera";
    EXPECT_GT(Blue(closer), Blue(framed) + 1000) << "the model did not grow";
    EXPECT_TRUE(IsModel(closer.At(WIDTH / 2, HEIGHT / 2)));

    // Escape leaves the mode: the window's own scene comes back, without the model.
    XTest_Shell(xdo + "key Escape");
    XTestShot left;
    for (int attempt = 0; attempt < 60; ++attempt) {
        XTest_Sleep(500);
        if (left.Take(window, shot) && Blue(left) < 50)
            break;
    }
    XTest_Shell("cp " + shot + " " + dir + "/left.ppm");
    EXPECT_LT(Blue(left), 50) << "the model is still shown after escape";

    EXPECT_TRUE(XTest_SendClose(std::stoul(window)));
    EXPECT_EQ(XTest_WaitForExit(pid), 0) << ReadFileText(log);
    const std::string out = ReadFileText(log);
    EXPECT_NE(out.find(" - Freeing SDL...Done"), std::string::npos) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}

TEST(CliSandboxGLTest, BadCommandLinesAreRefusedWithTheReason)
{
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"a.kbm", "b.kbm"}, "only one model can be shown"},
        {{"--size", "0x1"}, "--size takes WIDTHxHEIGHT"},
        {{"--fps", "30"}, "unknown option --fps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> argv = {VORLUME_CLI, "--data", DATA, "sandbox"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(std::string("vorlume-cli sandbox: ") + c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: vorlume-cli sandbox [MODEL]"), std::string::npos) << r.err;
    }
}
