// The real program under the test's X display: it starts, shows its window,
// draws an effect named on its command line, quits on Alt-X and leaves its log
// and layout file behind; real key presses undo, and quitting with unsaved
// work asks first; an interrupt closes it as Exit does.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/utils.h>

#include "editortest.h"
#include "support/testsupport.h"
#include "support/xwindow.h"

namespace {

class ExecutableTest : public CEditorTest {};

// Starts the program with its output in log and home as its home folder (its
// configuration goes there, not into the user's); returns its process id.
pid_t StartEditor(const std::string& log, const char* effect, const std::string& home)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // One open file for both streams, so neither writes over the other.
        if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(126);
        setenv("HOME", home.c_str(), 1);
        execl(VORLUME_EDITOR_EXE, VORLUME_EDITOR_EXE, effect, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The program's main window, found by title among its visible windows; empty
// when it never showed.
std::string FindMainWindow(pid_t pid)
{
    return XTest_FindWindow(pid, "^Vorlume v0.71");
}

// The window's title once it equals title, within a minute; else the last one seen.
std::string WaitForTitle(const std::string& window, const std::string& title)
{
    std::string seen;
    for (int i = 0; i < 600; ++i) {
        seen = XTest_Shell("xdotool getwindowname " + window + " 2>/dev/null");
        seen = seen.substr(0, seen.find('\n'));
        if (seen == title)
            break;
        wxMilliSleep(100);
    }
    return seen;
}

TEST_F(ExecutableTest, StartsShowsItsWindowAndQuitsWithAltX)
{
    const std::string log = m_dir + "/out.log";
    const pid_t pid = StartEditor(log, nullptr, m_dir);
    ASSERT_GT(pid, 0);
    const std::string window = FindMainWindow(pid);
    EXPECT_FALSE(window.empty()) << "the main window never showed";
    if (!window.empty())
        XTest_Shell("xdotool windowfocus --sync " + window + " key alt+x");
    const int exitCode = XTest_WaitForExit(pid);
    ASSERT_EQ(exitCode, 0) << "the program did not quit cleanly on Alt-X\n" << ReadFileText(log);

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

// A terminal's Ctrl+C or a session's SIGTERM closes the window as Exit does
// (with nothing unsaved, at once) and the program ends cleanly.
TEST_F(ExecutableTest, InterruptClosesTheWindowCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string log = m_dir + "/signal" + std::to_string(signal) + ".log";
        const pid_t pid = StartEditor(log, nullptr, m_dir);
        ASSERT_GT(pid, 0);
        const std::string window = FindMainWindow(pid);
        EXPECT_FALSE(window.empty()) << "the main window never showed";
        kill(pid, signal);
        const int exitCode = XTest_WaitForExit(pid);
        const std::string out = ReadFileText(log);
        EXPECT_EQ(exitCode, 0) << out;
        EXPECT_NE(out.find("Interrupted: closing the window"), std::string::npos) << out;
        EXPECT_NE(out.find(" - Freeing Console...Done"), std::string::npos) << "no clean shutdown\n" << out;
    }
}

TEST_F(ExecutableTest, OpensAnEffectFromTheCommandLineAndDrawsIt)
{
    const std::string log = m_dir + "/fire.log";
    const std::string effect = std::string(VORLUME_SOURCE_DIR) + "/data/effects/fire.fx";
    const pid_t pid = StartEditor(log, effect.c_str(), m_dir);
    ASSERT_GT(pid, 0);
    const std::string window = FindMainWindow(pid);
    ASSERT_FALSE(window.empty()) << "the main window never showed\n" << ReadFileText(log);

    // Screenshots until the flames show (the software renderer under the
    // sanitizers needs a few seconds for the first frames).
    const std::string shot = m_dir + "/fire.ppm";
    int flamePixels = 0;
    for (int attempt = 0; attempt < 60 && flamePixels < 20; ++attempt) {
        wxMilliSleep(500);
        XTest_Shell("import -window " + window + " -depth 8 ppm:" + shot + " 2>/dev/null");
        const std::string ppm = ReadFileText(shot);
        int width = 0, height = 0, maximum = 0, offset = 0;
        if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &offset) != 3 || maximum != 255)
            continue;
        const size_t start = static_cast<size_t>(offset) + 1;
        if (ppm.size() < start + static_cast<size_t>(width) * height * 3)
            continue;
        flamePixels = 0;
        for (size_t i = start; i + 2 < ppm.size(); i += 3) {
            const int r = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
                      b = static_cast<unsigned char>(ppm[i + 2]);
            // Orange and yellow fire against the grey background.
            flamePixels += r > 170 && r > b + 70 && g > 50;
        }
    }
    EXPECT_GE(flamePixels, 20) << "no flames in the window";
    EXPECT_NE(ReadFileText(log).find("Effect: " + effect + ", 4 system(s)"), std::string::npos) << ReadFileText(log);

    XTest_Shell("xdotool windowfocus --sync " + window + " key alt+x");
    EXPECT_EQ(XTest_WaitForExit(pid), 0) << ReadFileText(log);
    const std::string out = ReadFileText(log);
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}

TEST_F(ExecutableTest, RealKeysUndoAndQuittingWithUnsavedWorkAsksFirst)
{
    const std::string log = m_dir + "/keys.log";
    const pid_t pid = StartEditor(log, nullptr, m_dir);
    ASSERT_GT(pid, 0);
    const std::string window = FindMainWindow(pid);
    ASSERT_FALSE(window.empty()) << "the main window never showed\n" << ReadFileText(log);
    auto press = [&](const std::string& target, const char* keys) {
        XTest_Shell("xdotool windowfocus --sync " + target + " key " + keys);
    };

    // Ctrl-N adds a system: unsaved work; Ctrl-Z takes it back; Ctrl-Shift-Z redoes it.
    press(window, "ctrl+n");
    EXPECT_EQ(WaitForTitle(window, "Vorlume v0.71*"), "Vorlume v0.71*");
    press(window, "ctrl+z");
    EXPECT_EQ(WaitForTitle(window, "Vorlume v0.71"), "Vorlume v0.71");
    press(window, "ctrl+shift+z");
    EXPECT_EQ(WaitForTitle(window, "Vorlume v0.71*"), "Vorlume v0.71*");

    // Alt-X asks before the work goes; the question is a window of its own.
    press(window, "alt+x");
    std::string question;
    for (int i = 0; i < 600 && question.empty(); ++i) {
        const std::string windows = XTest_Shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                          " --name '^Vorlume v0.71$' 2>/dev/null");
        size_t start = 0;
        for (size_t end; (end = windows.find('\n', start)) != std::string::npos; start = end + 1)
            if (windows.substr(start, end - start) != window)
                question = windows.substr(start, end - start);
        if (question.empty())
            wxMilliSleep(100);
    }
    ASSERT_FALSE(question.empty()) << "Alt-X asked nothing\n" << ReadFileText(log);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program quit without waiting for the answer";
    // A picture of the question for whoever looks into a failure, once it has drawn itself.
    wxMilliSleep(500);
    XTest_Shell("import -window root " + m_dir + "/question.png 2>/dev/null");

    // Don't Save (its mnemonic is N): the program ends, cleanly.
    press(question, "alt+n");
    EXPECT_EQ(XTest_WaitForExit(pid), 0) << ReadFileText(log);
    const std::string out = ReadFileText(log);
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}

// Starts the program with these arguments, as StartEditor does.
pid_t StartEditorWith(const std::string& log, const std::vector<std::string>& arguments, const std::string& home)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(126);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME"); // the user's data folder is under the private home too
        std::vector<char*> argv{const_cast<char*>(VORLUME_EDITOR_EXE)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(VORLUME_EDITOR_EXE, argv.data());
        _exit(127);
    }
    return pid;
}

// The files under folder (any depth) whose name begins with prefix.
std::vector<std::string> FilesUnder(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(it->path().string());
    return found;
}

size_t CountSystems(const std::string& effectText)
{
    size_t count = 0;
    for (size_t at = 0; (at = effectText.find("class \"", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

// A crash with unsaved work and the next start: Ctrl-N adds a system, the
// autosave writes it, SIGKILL ends the program; the next start offers the
// work, Return takes the default (Recover), Alt-S saves it where it belongs.
TEST_F(ExecutableTest, KilledWithUnsavedWorkOffersItOnTheNextStart)
{
    const std::string home = m_dir + "/home";
    std::filesystem::create_directories(home);
    const std::string effect = m_dir + "/mine.fx";
    WriteFileText(effect, ReadFileText(std::string(VORLUME_SOURCE_DIR) + "/data/effects/fire.fx"));
    const size_t systems = CountSystems(ReadFileText(effect));
    ASSERT_EQ(systems, 4u);
    auto press = [](const std::string& target, const char* keys) {
        XTest_Shell("xdotool windowfocus --sync " + target + " key " + keys);
    };

    const std::string first = m_dir + "/first.log";
    const pid_t pid = StartEditorWith(first, {"--autosave", "1", effect}, home);
    ASSERT_GT(pid, 0);
    // Found by its title: the test process's own frames may still be known to the display.
    auto findByTitle = [](pid_t owner) { return XTest_FindWindow(owner, "mine[.]fx"); };
    const std::string window = findByTitle(pid);
    ASSERT_FALSE(window.empty()) << ReadFileText(first);
    ASSERT_EQ(WaitForTitle(window, "Vorlume v0.71 - " + effect), "Vorlume v0.71 - " + effect);
    press(window, "ctrl+n");
    EXPECT_EQ(WaitForTitle(window, "Vorlume v0.71 - " + effect + "*"), "Vorlume v0.71 - " + effect + "*");
    std::vector<std::string> copies;
    for (int i = 0; i < 600 && copies.empty(); ++i) {
        wxMilliSleep(100);
        copies = FilesUnder(home, "recovery-" + std::to_string(pid) + ".fx");
    }
    ASSERT_EQ(copies.size(), 1u) << "no autosaved copy\n" << ReadFileText(first);
    const std::string autosaved = ReadFileText(copies[0]);
    EXPECT_EQ(CountSystems(autosaved), systems + 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(CountSystems(ReadFileText(effect)), systems) << "the user's file changed before a save";

    const std::string second = m_dir + "/second.log";
    const pid_t again = StartEditorWith(second, {}, home);
    ASSERT_GT(again, 0);
    // The question is a window of its own: Return goes to it only once it shows.
    const std::string question = XTest_FindWindow(again, "^Recover unsaved work$");
    ASSERT_FALSE(question.empty()) << "the work was not offered\n" << ReadFileText(second);
    wxMilliSleep(500);
    XTest_Shell("import -window root " + m_dir + "/recover.png 2>/dev/null");
    press(question, "Return");

    const std::string main = findByTitle(again);
    ASSERT_FALSE(main.empty()) << ReadFileText(second);
    EXPECT_EQ(WaitForTitle(main, "Vorlume v0.71 - " + effect + "*"), "Vorlume v0.71 - " + effect + "*");
    press(main, "alt+s");
    EXPECT_EQ(WaitForTitle(main, "Vorlume v0.71 - " + effect), "Vorlume v0.71 - " + effect);
    // The recovered work, written where it belongs: what the crashed session had.
    EXPECT_EQ(CountSystems(ReadFileText(effect)), systems + 1);
    EXPECT_EQ(ReadFileText(effect), autosaved);
    press(main, "alt+x");
    EXPECT_EQ(XTest_WaitForExit(again), 0) << ReadFileText(second);
    // A clean exit leaves no copy and no marker, of either session.
    EXPECT_TRUE(FilesUnder(home, "recovery-").empty());
    EXPECT_TRUE(FilesUnder(home, "session-").empty());
    const std::string out = ReadFileText(second);
    EXPECT_NE(out.find("Recovered unsaved work: " + effect), std::string::npos) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
}

} // namespace
