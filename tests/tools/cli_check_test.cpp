/*
 * Runs the vorlume-cli binary as a child process with the check command and effect fixtures, then
 * compares its exit code, standard output and standard error. The tests expect exit code 0 when
 * every file passes, 1 when any file fails or cannot be read, and 2 for bad usage or refused
 * options. Per-file results go to standard output and errors to standard error. The engine's
 * start-up and shutdown log appears only with -v or --verbose, or in the file named by --log.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/runprocess.h"
#include "support/testsupport.h"

namespace {

// Builds the path of a file in the fixtures' effects folder. The file need not exist.
std::string Fixture(const char* name)
{
    return std::string(VORLUME_FIXTURES) + "/effects/" + name;
}

// The argument list is the binary, "check", then the files in the order given. An empty list is
// expected to produce the usage message and exit code 2.
ProcessResult Check(const std::vector<std::string>& files)
{
    std::vector<std::string> argv = {VORLUME_CLI, "check"};
    argv.insert(argv.end(), files.begin(), files.end());
    return RunProcess(argv);
}

} // namespace

TEST(CliCheckTest, GoodFileListsItsSystems)
{
    const std::string path = Fixture("good.fx");
    ProcessResult r = Check({path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The results and nothing else: no banner, no file system, no shutdown steps.
    const std::string expected = " - Effect: " + path + ", 4 system(s)\n"
                                 " - System 1: type emitter, particles 50, shader \"particles/smoke\"\n"
                                 " - System 2: type beam, particles 12, shader \"effects/beam\"\n"
                                 " - System 3: type flare, particles 1, shader \"flares/sun\"\n"
                                 " - System 4: type spline_emitter, particles 30, shader \"particles/spark\"\n";
    EXPECT_EQ(r.out, expected);
}

// Unreadable inputs are reported on standard error with the system's reason, and nothing at all is
// written to standard output.
TEST(CliCheckTest, AnUnreadableInputFailsWithOneLineBeforeTheEngineStarts)
{
    const std::string folder = TestTempDir();
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {Fixture("no_such_effect.fx"), "No such file or directory"},
        {folder, "is a directory"},
    };
    for (const Case& c : cases) {
        ProcessResult r = Check({c.path});
        EXPECT_EQ(r.exitCode, 1) << c.path;
        EXPECT_EQ(r.err, "vorlume-cli check: cannot read " + c.path + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "") << "the engine started";
    }
}

// Both spellings of the verbose flag put the log on standard output, with each result line
// appearing exactly once and after its effect line. --log sends the log to a file and leaves
// standard output holding only results.
TEST(CliCheckTest, VerboseShowsTheLogAndLogWritesItToAFile)
{
    const std::string good = Fixture("good.fx");
    const std::string counts = Fixture("wrong_counts.fx");
    const std::string systemLine = " - System 1: type emitter, particles 50, shader \"particles/smoke\"\n";

    for (const char* flag : {"-v", "--verbose"}) {
        ProcessResult r = RunProcess({VORLUME_CLI, flag, "check", good});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("==== Engine Initialization ===="), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" - Freeing SDL...Done"), std::string::npos) << r.out;
        // Each result once, in the log's order.
        const size_t first = r.out.find(systemLine);
        ASSERT_NE(first, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(systemLine, first + 1), std::string::npos) << r.out;
        EXPECT_LT(r.out.find(" - Effect: " + good), first);
    }

    const std::string logPath = TestTempDir() + "/check.log";
    ProcessResult logged = RunProcess({VORLUME_CLI, "--log", logPath, "check", good, counts});
    EXPECT_EQ(logged.exitCode, 1);
    EXPECT_EQ(logged.out.find("Engine Initialization"), std::string::npos) << logged.out;
    EXPECT_NE(logged.out.find(systemLine), std::string::npos) << logged.out;
    EXPECT_NE(logged.err.find("Error: Incorrect bracket placement (" + counts + ", line: 10).\n"), std::string::npos);
    const std::string log = ReadFileText(logPath);
    // The whole log in its order: start-up, results, errors, shutdown.
    const std::string inOrder[] = {"==== Engine Initialization ====", "Search path: ", " - Effect: " + good,
                                   systemLine, "Error: Incorrect bracket placement (" + counts,
                                   "Error: 1 of 2 effect file(s) failed the check.", " - Freeing SDL...Done"};
    // Each search starts where the previous text was found, so the list must appear in this order.
    // Every text has to appear in the log.
    size_t at = 0;
    for (const std::string& text : inOrder) {
        const size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << log;
        at = found;
    }

    // Each of these command lines is refused with exit code 2 and nothing on standard output. They
    // are: a log path that is a directory, -v given with --log, and --log given for console.
    struct Refused {
        std::vector<std::string> argv;
        const char* reason;
    } refused[] = {
        {{VORLUME_CLI, "--log", TestTempDir(), "check", good}, "vorlume-cli: cannot write the log "},
        {{VORLUME_CLI, "-v", "--log", logPath, "check", good}, "give one of them"},
        {{VORLUME_CLI, "--log", logPath, "console", "-e", "Echo hi"}, "--log is for check and render"},
    };
    for (const Refused& c : refused) {
        ProcessResult r = RunProcess(c.argv);
        EXPECT_EQ(r.exitCode, 2) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.reason;
    }
}

// Mixes two broken files, a good one and a missing one. The missing file is reported first
// although it is given last. Some parser errors carry no file and line. The summary counts 3
// failures out of 4 files.
TEST(CliCheckTest, BrokenFilesShowEveryMessageAndFail)
{
    const std::string counts = Fixture("wrong_counts.fx");
    const std::string unclosed = Fixture("unclosed.fx");
    const std::string missing = Fixture("no_such_effect.fx");
    const std::string good = Fixture("good.fx");
    ProcessResult r = Check({counts, good, unclosed, missing});
    EXPECT_EQ(r.exitCode, 1);

    const std::string expectedErrors[] = {
        // The file that cannot be read is named before the others are loaded.
        "vorlume-cli check: cannot read " + missing + ": No such file or directory\n",
        "Error: Incorrect number of parameters (" + counts + ", line: 9).\n",
        "Error: Incorrect bracket placement (" + counts + ", line: 10).\n",
        "Error: Incorrect number of parameters.\n",
        "Error: Unknown Command.\n",
        "Error: Unexpected end of file, stage not closed (" + unclosed + ", line: 8).\n",
        "Error: 3 of 4 effect file(s) failed the check.\n",
    };
    size_t at = 0;
    for (const std::string& text : expectedErrors) {
        size_t found = r.err.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << r.err;
        at = found;
    }
    // The systems that could be read are still listed, the good file's among them.
    EXPECT_NE(r.out.find(" - Effect: " + counts + ", 1 system(s)\n - System 1: type emitter, particles 0, shader \"\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" - Effect: " + good + ", 4 system(s)\n"), std::string::npos);
    EXPECT_EQ(r.out.find(" - Effect: " + missing), std::string::npos);
}

// Each broken fixture alone must give exit code 1. The two valid ones together must give 0, and no
// files at all must give usage with exit code 2.
TEST(CliCheckTest, EachFailureAloneFails)
{
    for (const char* file : {"seventeen.fx", "bad_splines.fx", "unknown_class.fx", "no_such_effect.fx"}) {
        ProcessResult r = Check({Fixture(file)});
        EXPECT_EQ(r.exitCode, 1) << file << "\n" << r.err;
    }
    EXPECT_EQ(Check({Fixture("defaults.fx"), Fixture("good_crlf.fx")}).exitCode, 0);
    ProcessResult usage = Check({});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("usage: vorlume-cli check FILE.fx..."), std::string::npos);
}
