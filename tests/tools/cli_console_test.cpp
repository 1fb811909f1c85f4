/*
 * Runs the vorlume-cli console command as a child process, feeding it lines on standard input or
 * through repeated -e options. Each executed line is echoed after '>' and followed by its output.
 * The tests check that order, the start-up and shutdown lines around it, variable range checks,
 * line-length limits and exit codes for bad arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/runprocess.h"
#include "support/testsupport.h"

namespace {

// Prefixes the binary to the arguments and passes input as the child's standard input. The default
// empty string gives it no input lines.
ProcessResult Cli(const std::vector<std::string>& args, const std::string& input = std::string())
{
    std::vector<std::string> argv = {VORLUME_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, input);
}

} // namespace

// An unquoted two-word Echo gets the usage line, while a quoted phrase is one argument. Unknown
// names get the invalid-command message. No '^' may reach standard output.
TEST(CliConsoleTest, RunsStandardInputLikeTypedLines)
{
    ProcessResult r = Cli({"console"}, "Echo hello\nEcho \"a b\"\nEcho a b\nColorTable\nnosuchthing\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(">Echo hello\nhello\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(">Echo \"a b\"\na b\n"), std::string::npos);
    EXPECT_NE(r.out.find(">Echo a b\nUsage: Echo [text]\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n==== Console Color Table ====\n  0) Color: Black\n"), std::string::npos);
    EXPECT_NE(r.out.find(" 19) Color: Sky Blue\n>nosuchthing\n*Invalid Command or Variable.\n"), std::string::npos);
    EXPECT_EQ(r.out.find('^'), std::string::npos) << "caret codes on standard output";
}

// The -e commands run in order after the file system starts and before the shutdown steps. A
// g_mouseSensitivity of 21 is outside 1 to 20, so it is refused and the variable stays 1. r_gamma
// accepts 100.
TEST(CliConsoleTest, StartupAndShutdownOrder)
{
    ProcessResult r = Cli({"console", "-e", "Echo one", "-e", "g_mouseSensitivity 21", "-e", "r_gamma 100"});
    EXPECT_EQ(r.exitCode, 0);
    const char* expected[] = {
        "==== Engine Initialization ====\n", " - Compile Type: Release Build\n", " - SDL Version: ",
        "**** VFS startup ************\n",   "Search path: ",
        ">Echo one\none\n",
        ">g_mouseSensitivity 21\n*Error: g_mouseSensitivity can only be 1 to 20.\ng_mouseSensitivity = \"1\"\n",
        ">r_gamma 100\nr_gamma = \"100\"\n",
        " - Freeing ScriptManager...Done\n - Freeing Console...Done\n - Freeing Registry...Done\n"
        " - Freeing GarbageCollector...Done\n - Freeing SDL...Done\n",
    };
    size_t at = 0;
    for (const char* text : expected) {
        size_t found = r.out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << r.out;
        at = found;
    }
}

// cvarlist is expected to list these five variables consecutively, in this order, after the
// header.
TEST(CliConsoleTest, EngineVariablesFollowTheManagersVariables)
{
    ProcessResult r = Cli({"console", "-e", "cvarlist"});
    size_t list = r.out.find("==== Available Variables ====\n");
    ASSERT_NE(list, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("r_gamma\nr_draw2d\nr_drawParticleBoxes\nr_drawUI\ng_mouseSensitivity\n", list),
              std::string::npos)
        << r.out;
}

// "Echo " plus 1019 characters makes a 1024-character line, which is echoed. The same line with
// "y" appended is 1025 characters and is refused on standard error. With no input at all the
// console still shuts down fully and exits 0.
TEST(CliConsoleTest, LongLinesAndEmptyInput)
{
    std::string line = "Echo " + std::string(1019, 'x');
    ProcessResult r = Cli({"console"}, line + "\n" + line + "y\n");
    EXPECT_NE(r.out.find("\n" + std::string(1019, 'x') + "\n"), std::string::npos);
    EXPECT_NE(r.err.find("Error: Console command exceeds maximum length.\n"), std::string::npos) << r.err;

    ProcessResult empty = Cli({"console"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_NE(empty.out.find(" - Freeing SDL...Done\n"), std::string::npos);
}

// A missing command, an unknown command and an unknown option each give exit code 2.
TEST(CliConsoleTest, BadArgumentsExitWithUsage)
{
    EXPECT_EQ(Cli({}).exitCode, 2);
    EXPECT_EQ(Cli({"nosuchcommand"}).exitCode, 2);
    ProcessResult r = Cli({"--bogus", "console"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: vorlume-cli"), std::string::npos);
}

// --data replaces the search path. "execute" runs the file's lines through the console; the '#'
// line prints nothing and r_gamma ends at 50. A nonexistent folder is reported as an invalid
// search path, and execute then only warns.
TEST(CliConsoleTest, ExecuteRunsCommandFilesFromTheDataFolder)
{
    std::string dir = TestTempDir();
    WriteFileText(dir + "/autoexec.cfg", "# start-up lines\nEcho \"from file\"\nr_gamma 50\n");
    ProcessResult r = Cli({"--data", dir, "console", "-e", "execute autoexec.cfg", "-e", "r_gamma"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Search path: " + dir + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(">execute autoexec.cfg\nfrom file\n - Executed file autoexec.cfg.\n>r_gamma\nr_gamma = \"50\"\n"),
              std::string::npos)
        << r.out;

    ProcessResult missing = Cli({"--data", dir + "/nonexistent", "console", "-e", "execute autoexec.cfg"});
    EXPECT_NE(missing.out.find("Invalid search path: " + dir + "/nonexistent\n"), std::string::npos) << missing.out;
    // The warning is printed as a plain line, so it reaches standard output.
    EXPECT_NE(missing.out.find("Warning: Could not execute file autoexec.cfg"), std::string::npos) << missing.out;
}
