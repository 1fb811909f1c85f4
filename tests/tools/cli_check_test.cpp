#include <gtest/gtest.h>

#include <string>

#include "support/runprocess.h"
#include "support/testsupport.h"

namespace {

std::string Fixture(const char* name)
{
    return std::string(VORLUME_FIXTURES) + "/effects/" + name;
}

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
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    const std::string expected = " - Effect: " + path + ", 4 system(s)\n"
                                 " - System 1: type emitter, particles 50, shader \"particles/smoke\"\n"
                                 " - System 2: type beam, particles 12, shader \"effects/beam\"\n"
                                 " - System 3: type flare, particles 1, shader \"flares/sun\"\n"
                                 " - System 4: type spline_emitter, particles 30, shader \"particles/spark\"\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
}

TEST(CliCheckTest, BrokenFilesShowEveryMessageAndFail)
{
    const std::string counts = Fixture("wrong_counts.fx");
    const std::string unclosed = Fixture("unclosed.fx");
    const std::string missing = Fixture("no_such_effect.fx");
    const std::string good = Fixture("good.fx");
    ProcessResult r = Check({counts, good, unclosed, missing});
    EXPECT_EQ(r.exitCode, 1);

    const std::string expectedErrors[] = {
        "Error: Incorrect number of parameters (" + counts + ", line: 9).\n",
        "Error: Incorrect bracket placement (" + counts + ", line: 10).\n",
        "Error: Incorrect number of parameters.\n",
        "Error: Unknown Command.\n",
        "Error: Unexpected end of file, stage not closed (" + unclosed + ", line: 8).\n",
        "Error: Unable to load effect file " + missing + ".\n",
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
