// Interrupting vorlume-cli render: the first SIGTERM asks it to stop after
// the frame it is drawing; a second one ends it at once, even in the middle
// of a frame that would take minutes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "support/runprocess.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

// Waits until the file holds text (a log line or a frame), up to timeoutMs.
bool WaitForText(const std::string& path, const std::string& text, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (ReadFileText(path).find(text) != std::string::npos)
            return true;
        const timespec pause = {0, 20 * 1000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

std::vector<std::string> Frames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* item = readdir(dir))
            if (std::string(item->d_name).rfind("frame", 0) == 0)
                names.push_back(item->d_name);
        closedir(dir);
    }
    return names;
}

std::vector<std::string> RenderArguments(const std::string& effect, const std::string& out, const char* size,
                                         const char* duration)
{
    // No display: the renderer gets its context from EGL alone.
    return {"/usr/bin/env", "-u", "DISPLAY", VORLUME_CLI, "--data", std::string(VORLUME_SOURCE_DIR) + "/data",
            "render", effect, "--out", out, "--size", size, "--fps", "30", "--duration", duration};
}

// Ends a process the test started if it is still running, so no render is left behind.
void Reap(int pid)
{
    int status = 0;
    if (!WaitProcess(pid, 0, status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

const int START_MS = 120000; // start-up of an ASan build on a loaded machine, not a measure of speed

} // namespace

TEST(CliInterruptGLTest, ASecondTerminateEndsALongFrameAtOnce)
{
    // Fifty thousand blended particles, each covering the whole picture: one
    // frame is some 5 x 10^10 fragments for the software rasterizer.
    const std::string dir = TestTempDir();
    WriteFileText(dir + "/heavy.fx", "{\n\tclass \"emitter\"\n\tnumparticles 50000\n"
                                     "\tshader \"particles/flame_flicker\"\n\temitter_delay 10\n\temitter_emitcount -1\n"
                                     "\tlife_base 1000\n\tlife_step 0\n\tvelocity_base 0 0 0\n\tsize_base 200 200\n}\n");
    const std::string log = dir + "/log.txt";
    const int pid = StartProcess(RenderArguments(dir + "/heavy.fx", dir + "/frames", "1024x1024", "10"), log);
    ASSERT_GT(pid, 0);

    // Printed right before the first frame begins.
    if (!WaitForText(log, "Rendering 300 frame(s)", START_MS)) {
        Reap(pid);
        FAIL() << ReadFileText(log);
    }
    const timespec settle = {0, 300 * 1000000};
    nanosleep(&settle, nullptr); // well into the first frame
    kill(pid, SIGTERM);
    int status = 0;
    EXPECT_FALSE(WaitProcess(pid, 300, status)) << "the first frame ended early; the effect is not heavy enough\n"
                                                 << ReadFileText(log);

    kill(pid, SIGTERM);
    const bool ended = WaitProcess(pid, 1000, status);
    Reap(pid);
    ASSERT_TRUE(ended) << "still running a second after the second SIGTERM\n" << ReadFileText(log);
    ASSERT_TRUE(WIFSIGNALED(status)) << ReadFileText(log);
    EXPECT_EQ(SIGTERM, WTERMSIG(status));
    EXPECT_NE(ReadFileText(log).find("Interrupted again: ending at once."), std::string::npos) << ReadFileText(log);
    EXPECT_TRUE(Frames(dir + "/frames").empty());
}

TEST(CliInterruptGLTest, OneTerminateStopsBetweenFrames)
{
    TestInitConsole();
    const std::string dir = TestTempDir();
    const std::string out = dir + "/frames";
    const std::string log = dir + "/log.txt";
    // 30000 frames: far longer than the test waits.
    const int pid = StartProcess(
        RenderArguments(std::string(VORLUME_SOURCE_DIR) + "/data/effects/magic.fx", out, "64x48", "1000"), log);
    ASSERT_GT(pid, 0);
    bool started = false;
    for (int waited = 0; waited < START_MS && !started; waited += 20) {
        started = Frames(out).size() >= 3;
        const timespec pause = {0, 20 * 1000000};
        nanosleep(&pause, nullptr);
    }
    if (!started) {
        Reap(pid);
        FAIL() << "no frames written\n" << ReadFileText(log);
    }

    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = WaitProcess(pid, START_MS, status);
    Reap(pid);
    ASSERT_TRUE(ended) << ReadFileText(log);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << ReadFileText(log);
    EXPECT_EQ(1, WEXITSTATUS(status));
    const std::string text = ReadFileText(log);
    EXPECT_NE(text.find("Warning: Interrupted: stopping at the next chance; interrupt again to end at once."),
              std::string::npos)
        << text;
    const std::vector<std::string> frames = Frames(out);
    EXPECT_NE(text.find("Rendering interrupted after " + std::to_string(frames.size()) + " of 30000 frame(s)."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Rendered "), std::string::npos) << text;

    // The frame being written when the signal came was finished first.
    char last[32];
    std::snprintf(last, sizeof(last), "frame%05zu.png", frames.size() - 1);
    testing::internal::CaptureStdout();
    vfs_startup(out.c_str());
    testing::internal::GetCapturedStdout();
    Image image;
    EXPECT_TRUE(image.Load(last)) << last;
    EXPECT_EQ(64, image.width);
    vfs_shutdown();
}
