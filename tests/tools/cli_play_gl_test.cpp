// vorlume-cli play: the engine's own window under the test's X display,
// driven by real X key events (xdotool) and checked by screenshots, plus the
// command lines it refuses and what it does without a display.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "support/runprocess.h"
#include "support/testsupport.h"
#include "support/xwindow.h"

namespace {

const std::string DATA = std::string(VORLUME_SOURCE_DIR) + "/data";
const std::string FIRE = DATA + "/effects/fire.fx";
// Tall enough that the effect at the centre burns below the console.
const int WIDTH = 640, HEIGHT = 720;
// The console's view: 24 lines of 10 pixels from the top of the window.
const int CONSOLE_HEIGHT = 240;
// Rows between the console and the frame-rate panel in the bottom left corner.
const int FREE_TOP = CONSOLE_HEIGHT + 10, FREE_BOTTOM = HEIGHT - 120;

ProcessResult Play(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VORLUME_CLI, "--data", DATA, "play"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

// Starts play with both output streams in log; returns its process id.
pid_t StartPlay(const std::string& log, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VORLUME_CLI, "--data", DATA, "play"};
    argv.insert(argv.end(), args.begin(), args.end());
    return XTest_Start(log, argv);
}

// Orange and yellow fire against the grey background, in rows [top, bottom).
int Flames(const XTestShot& shot, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.At(x, y);
            count += p[0] > 170 && p[0] > p[2] + 70 && p[1] > 50;
        }
    return count;
}

// Pixels of the console's translucent black over the grey: dark and neutral.
int ConsoleBackground(const XTestShot& shot, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.At(x, y);
            count += p[0] < 60 && p[1] < 60 && p[2] < 60;
        }
    return count;
}

// Light pixels of the console's text in rows [top, bottom).
int Text(const XTestShot& shot, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.At(x, y);
            count += p[0] > 150 && p[1] > 150;
        }
    return count;
}

class CliPlayGLTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = TestTempDir(); }
    std::string m_dir;
};

} // namespace

TEST_F(CliPlayGLTest, BadCommandLinesAreRefusedWithTheReason)
{
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{}, "no effect file given"},
        {{"a.fx", "b.fx"}, "only one effect file can be played"},
        {{"a.fx", "-e"}, "option -e needs a value"},
        {{"a.fx", "--size"}, "option --size needs a value"},
        {{"a.fx", "--size", "0x10"}, "--size takes WIDTHxHEIGHT, 1 to 4096 pixels each"},
        {{"a.fx", "--size", "640"}, "--size takes WIDTHxHEIGHT"},
        {{"a.fx", "--size", "5000x480"}, "--size takes WIDTHxHEIGHT"},
        {{"a.fx", "--fps", "30"}, "unknown option --fps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const ProcessResult r = Play(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(std::string("vorlume-cli play: ") + c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: vorlume-cli play FILE.fx"), std::string::npos) << r.err;
    }
}

TEST_F(CliPlayGLTest, WithoutADisplayItSaysSoAndFails)
{
    const ProcessResult r = RunProcess({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                        "SDL_VIDEODRIVER", VORLUME_CLI, "--data", DATA, "play", FIRE});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error: No display to open the engine window on: "), std::string::npos) << r.err;
    // The engine still shut down in order.
    EXPECT_NE(r.out.find(" - Freeing SDL...Done\n"), std::string::npos) << r.out;
}

TEST_F(CliPlayGLTest, AFileWithNothingToPlayOpensNoWindow)
{
    const ProcessResult r = Play({m_dir + "/no_such.fx"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Nothing to play in " + m_dir + "/no_such.fx."), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("==== Initializing OpenGL ===="), std::string::npos) << r.out;
}

TEST_F(CliPlayGLTest, ConsoleLinesRunOnceTheWindowIsUpAndQuitEndsIt)
{
    const ProcessResult r = Play({FIRE, "--size", "320x240", "-e", "Echo \"hello from the window\"", "-e", "r_drawFPS",
                                  "-e", "Bind f1", "-e", "quit", "-e", "Echo never"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char* expected[] = {
        "==== Engine Initialization ====\n",
        "==== Initializing Input System ====\n",
        " - Number of joysticks: ",
        "==== Initializing OpenGL ====",
        ">Echo \"hello from the window\"\nhello from the window\n",
        ">r_drawFPS\nr_drawFPS = \"1\"\n",
        ">Bind f1\nBind: f1 is unbound.\n",
        ">quit\n",
        " - Freeing Console...Done\n",
        " - Freeing SDL...Done\n",
    };
    size_t at = 0;
    for (const char* text : expected) {
        const size_t found = r.out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << r.out;
        at = found;
    }
    EXPECT_EQ(r.out.find("never"), std::string::npos) << "a line after quit ran";
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

TEST_F(CliPlayGLTest, KeysOpenTheConsoleTypeABindingAndRunIt)
{
    const std::string log = m_dir + "/play.log";
    const pid_t pid = StartPlay(log, {FIRE, "--size", std::to_string(WIDTH) + "x" + std::to_string(HEIGHT)});
    ASSERT_GT(pid, 0);
    const std::string window = XTest_FindWindow(pid, "^Vorlume - fire.fx$");
    if (window.empty()) {
        kill(pid, SIGKILL);
        XTest_WaitForExit(pid);
        FAIL() << "the window never showed\n" << ReadFileText(log);
    }
    const std::string xdo = "xdotool windowfocus --sync " + window + " ";
    const std::string shot = m_dir + "/play.ppm";

    // The effect burns below the centre of the window, no console yet.
    XTestShot before;
    for (int attempt = 0; attempt < 60 && Flames(before, 0, HEIGHT) < 20; ++attempt) {
        XTest_Sleep(500);
        before.Take(window, shot);
    }
    ASSERT_EQ(before.width, WIDTH);
    ASSERT_EQ(before.height, HEIGHT);
    EXPECT_GE(Flames(before, 0, HEIGHT), 20) << "no flames in the window";
    EXPECT_LT(ConsoleBackground(before, 0, CONSOLE_HEIGHT / 2), WIDTH) << "a console before any key";

    // Backquote opens the console; the line is typed into it and run with
    // Return; backquote closes it; F1 then runs the new binding.
    XTest_Shell(xdo + "key grave");
    XTest_Sleep(500);
    XTest_Shell(xdo + "type --delay 60 'Bind f1 \"echo bound\"'");
    XTest_Shell(xdo + "key Return");
    XTest_Sleep(500);
    XTest_Shell(xdo + "key grave");
    XTest_Sleep(500);
    XTest_Shell(xdo + "key F1");

    std::string out;
    for (int attempt = 0; attempt < 60; ++attempt) {
        out = ReadFileText(log);
        if (out.find("\nbound\n") != std::string::npos)
            break;
        XTest_Sleep(500);
    }
    EXPECT_NE(out.find(">Bind f1 \"echo bound\"\n"), std::string::npos) << "the typed line did not run\n" << out;
    // The binding runs without echo: its output, not the line.
    EXPECT_NE(out.find("\nbound\n"), std::string::npos) << "F1 did not run its binding\n" << out;
    EXPECT_EQ(out.find(">echo bound"), std::string::npos) << out;

    // Open again: the console covers the top half over the burning effect.
    XTest_Shell(xdo + "key grave");
    XTestShot with;
    for (int attempt = 0; attempt < 60; ++attempt) {
        XTest_Sleep(500);
        if (with.Take(window, shot) && ConsoleBackground(with, 0, CONSOLE_HEIGHT) > WIDTH * CONSOLE_HEIGHT / 2 &&
            Flames(with, CONSOLE_HEIGHT, HEIGHT) >= 20)
            break;
    }
    XTest_Shell("cp " + shot + " " + m_dir + "/console.ppm");
    ASSERT_EQ(with.width, WIDTH);
    EXPECT_GT(ConsoleBackground(with, 0, CONSOLE_HEIGHT), WIDTH * CONSOLE_HEIGHT / 2) << "no console in " << shot;
    EXPECT_GT(Text(with, 0, CONSOLE_HEIGHT), 200) << "no text in the console";
    EXPECT_LT(ConsoleBackground(with, FREE_TOP, FREE_BOTTOM), WIDTH * 10) << "the console reaches too far";
    EXPECT_GE(Flames(with, CONSOLE_HEIGHT, HEIGHT), 20) << "no flames below the console";

    // The close button ends the program cleanly.
    EXPECT_TRUE(XTest_SendClose(std::stoul(window)));
    EXPECT_EQ(XTest_WaitForExit(pid), 0) << ReadFileText(log);
    out = ReadFileText(log);
    EXPECT_NE(out.find(" - Freeing SDL...Done"), std::string::npos) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}
