// The real program under the test's X display: it starts, shows its window,
// quits on Alt-X and leaves its log and layout file behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/utils.h>

#include "editortest.h"
#include "support/testsupport.h"

namespace {

// Runs a shell command and returns its standard output.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

class ExecutableTest : public CEditorTest {};

TEST_F(ExecutableTest, StartsShowsItsWindowAndQuitsWithAltX)
{
    const std::string log = m_dir + "/out.log";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // One open file for both streams, so neither writes over the other.
        if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(126);
        execl(VORLUME_EDITOR_EXE, VORLUME_EDITOR_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }

    // The window, found by title among the program's visible windows.
    const std::string find = "timeout 120 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                             " --name '^Vorlume v0.71$' 2>/dev/null | head -1";
    const std::string window = Shell(find);
    EXPECT_FALSE(window.empty()) << "the main window never showed";
    if (!window.empty())
        Shell("xdotool windowfocus --sync " + window.substr(0, window.find('\n')) + " key alt+x");

    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1200 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0)
            wxMilliSleep(100);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not quit on Alt-X\n" << ReadFileText(log);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string out = ReadFileText(log);
    // Warnings go to standard error, which is not buffered like standard output.
    EXPECT_NE(out.find("Warning: Unable to open window layout file: vlmLayout.cfg.  Using default layout."),
              std::string::npos);
    // Start-up in order, the first frame's GL start, and the engine's shutdown.
    size_t at = 0;
    for (const char* line : {"==== Engine Initialization ====", "==== Initializing Widgets ====", " - Build: wxWidgets",
                             "==== Initializing OpenGL ====", "==== Loading Shaders ====",
                             " - Freeing Console...Done", " - Freeing SDL...Done"}) {
        const size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line;
        if (found != std::string::npos)
            at = found;
    }
    const std::string layout = ReadFileText(m_dir + "/vlmLayout.cfg");
    EXPECT_NE(layout.find("<name>Particle Graph</name>"), std::string::npos) << layout;
    EXPECT_NE(layout.find("<name>RightHost</name>"), std::string::npos);
}

} // namespace
