/*
 * Checks that the registry runs command files found through the VFS and completes their names.
 * Lines are cleaned and run in order, nested files report themselves, and runaway nesting or
 * fan-out stops at REGISTRY_MAX_FILE_DEPTH and REGISTRY_MAX_FILES_PER_RUN. Each test mounts a
 * fresh scratch folder as the single search path in SetUp and writes its files there afterwards;
 * this works because the VFS looks for disk files when they are opened. CConsoleCapture gathers
 * the console messages, which are compared exactly, colour codes included, so any change to
 * message wording breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "core/vfs.h"
#include "support/hostile.h"
#include "support/testsupport.h"

namespace {

// Command files in a scratch search path of the file system.
class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        m_dir = TestTempDir();
        // Capture starts before vfs_startup so the start-up report lands in the capture. TearDown
        // throws the text away only after shutdown has printed too.
        testing::internal::CaptureStdout();
        vfs_startup(m_dir.c_str());
    }
    void TearDown() override
    {
        vfs_shutdown();
        testing::internal::GetCapturedStdout();
    }
    void Write(const std::string& name, const std::string& text) { WriteFileText(m_dir + "/" + name, text); }

    std::string m_dir;
};

} // namespace

TEST_F(RegistryFileTest, RunsLinesWithoutBlanksAndComments)
{
    // The file mixes leading blanks, a trailing "#" comment, an empty line, a comment-only line,
    // CRLF endings, a quoted argument, a control byte, a byte above 0x7F and a last line without a
    // newline. The expected messages show four echoes, with the quotes and the stray bytes gone.
    Write("lines.cfg", "   Echo first # a comment\n\n\t# only a comment\r\nEcho \"second line\"\r\n"
                       "Echo\x01 third\x80\nEcho last");
    CConsoleCapture capture;
    Registry().Execute("execute lines.cfg", true);
    // The completion line comes only after every line of the file has run.
    std::vector<std::string> expected = {"first\n", "second line\n", "third\n", "last\n",
                                         " ^5- ^15Executed file ^13lines.cfg^15.\n"};
    EXPECT_EQ(capture.Messages(), expected);
}

TEST_F(RegistryFileTest, LinesFromFilesAreQuiet)
{
    Write("quiet.cfg", "nosuchcommand\n");
    CConsoleCapture capture;
    Registry().ExecuteFile("quiet.cfg");
    // An unknown command read from a file prints nothing, so the completion line is the whole
    // output.
    EXPECT_EQ(capture.All(), " ^5- ^15Executed file ^13quiet.cfg^15.\n");
}

TEST_F(RegistryFileTest, MissingFileWarns)
{
    CConsoleCapture capture;
    Registry().Execute("execute missing.cfg", true);
    EXPECT_EQ(capture.All(), "^14Warning: Could not execute file ^13missing.cfg^15\n");
    capture.Clear();
    // With no file name the command prints its usage instead of the warning.
    Registry().Execute("execute", true);
    EXPECT_EQ(capture.All(), "^15Usage: ^6execute^5 (file_name)^15\n");
}

TEST_F(RegistryFileTest, NestedFilesNameTheirOwnFileAndRecursionStops)
{
    Write("outer.cfg", "execute inner.cfg\nEcho back\n");
    Write("inner.cfg", "Echo inside\n");
    CConsoleCapture capture;
    Registry().ExecuteFile("outer.cfg");
    // The inner file runs to its own completion line, which names inner.cfg, before the outer file
    // goes on to its next line.
    std::vector<std::string> expected = {"inside\n", " ^5- ^15Executed file ^13inner.cfg^15.\n", "back\n",
                                         " ^5- ^15Executed file ^13outer.cfg^15.\n"};
    EXPECT_EQ(capture.Messages(), expected);

    Write("self.cfg", "execute self.cfg\n");
    capture.Clear();
    // Stderr is captured and dropped so whatever the runaway run writes there stays out of the
    // test log.
    testing::internal::CaptureStderr();
    Registry().ExecuteFile("self.cfg");
    testing::internal::GetCapturedStderr();
    std::string all = capture.All();
    EXPECT_NE(all.find("^1Error: Command files nested more than 16 deep, not executing ^13self.cfg"),
              std::string::npos)
        << all;
    // Every level that was allowed to start still reaches its completion line, so the count equals
    // the depth limit.
    size_t executed = 0;
    for (const std::string& message : capture.Messages())
        executed += message.find("Executed file ^13self.cfg") != std::string::npos;
    EXPECT_EQ(executed, static_cast<size_t>(REGISTRY_MAX_FILE_DEPTH));
}

TEST_F(RegistryFileTest, FileNameCompletion)
{
    Write("autoexec.cfg", "");
    Write("autorun.cfg", "");
    Write("other.txt", "");
    CConsoleCapture capture;
    std::string line = "execute oth";
    Registry().Complete(line, 256);
    // A single match completes the whole name, and the completed line gains a leading "/".
    EXPECT_EQ(line, "/execute other.txt");

    line = "execute auto";
    Registry().Complete(line, 256);
    // Both names share "auto" but differ at the next character, so the line stays as typed and the
    // candidates are listed instead.
    EXPECT_EQ(line, "execute auto");
    EXPECT_TRUE(capture.Contains("autoexec.cfg\n"));
    EXPECT_TRUE(capture.Contains("autorun.cfg\n"));
}

// --- Hostile command files and typed lines (fixtures of tests/fixtures/hostile)

TEST_F(RegistryFileTest, ARunOfCommandFilesStopsAtItsFileCap)
{
    // Under the nesting limit alone these run 2^16 and 3^16 files.
    const char* const files[] = {"exec-twice.cfg", "exec-thrice.cfg"};
    CopyHostileFixtures(m_dir, {"exec-twice.cfg", "exec-thrice.cfg"});
    Write("after.cfg", "Echo after\n");
    // One watchdog covers both fixtures of the loop.
    CWatchdog watchdog(60);
    for (const char* file : files) {
        SCOPED_TRACE(file);
        CConsoleCapture capture;
        testing::internal::CaptureStderr();
        Registry().Execute((std::string("execute ") + file).c_str(), true);
        testing::internal::GetCapturedStderr();
        size_t executed = 0, warnings = 0;
        for (const std::string& message : capture.Messages()) {
            executed += message.find(std::string("Executed file ^13") + file) != std::string::npos;
            // The warning must begin its message and appear exactly once, at the first file past
            // the cap.
            warnings += message.find("^14Warning: 256 command files run by one execute, not executing ^13") == 0;
        }
        EXPECT_EQ(executed, static_cast<size_t>(REGISTRY_MAX_FILES_PER_RUN));
        EXPECT_EQ(warnings, 1u) << capture.All();
        EXPECT_TRUE(capture.Contains(std::string("not executing ^13") + file + "^15 nor any further one\n"));

        // The cap belongs to one run: the next typed execute starts afresh.
        capture.Clear();
        Registry().Execute("execute after.cfg", true);
        std::vector<std::string> expected = {"after\n", " ^5- ^15Executed file ^13after.cfg^15.\n"};
        EXPECT_EQ(capture.Messages(), expected);
    }
}

TEST_F(RegistryFileTest, FileNameCompletionTakesTheTypedTextLiterally)
{
    CopyHostileFixtures(m_dir, {"tab-completion.txt"});
    // A name of 60 "a"s for the first case's text to run against.
    Write(std::string(60, 'a'), "");
    Write("a*b.cfg", "");
    Write("a?c.cfg", "");
    Write("abc.cfg", "");
    // Each case pairs a typed line with the line Complete must leave. A "*" or "?" in names and in
    // typed text is matched as an ordinary character.
    struct Case {
        std::string typed;
        std::string completed; // the line after Tab
    } cases[] = {
        // As a pattern this backtracks for hours against the name of 60 "a"s.
        {ReadFileText(m_dir + "/tab-completion.txt"), ReadFileText(m_dir + "/tab-completion.txt")},
        {"execute a*", "/execute a*b.cfg"},
        {"execute a?", "/execute a?c.cfg"},
        {"execute ab", "/execute abc.cfg"},
        {"execute *", "execute *"}, // no name begins with "*"
        {"execute tab", "/execute tab-completion.txt"},
    };
    CWatchdog watchdog(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CConsoleCapture capture;
        std::string line = c.typed;
        Registry().Complete(line, 256);
        EXPECT_EQ(line, c.completed);
        // When nothing completes, the console gets only an empty line.
        if (line == c.typed) {
            EXPECT_EQ(capture.All(), "\n");
        }
    }
}
