// vorlume-cli render refuses bad command lines before it touches OpenGL or
// the output folder.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/runprocess.h"
#include "support/testsupport.h"

// Each case runs render with one bad argument list and expects exit code 2, the reason after the
// "vorlume-cli render: " prefix, the usage line on standard error, and still no folder at out.
TEST(CliRenderTest, BadCommandLinesAreRefusedWithTheReason)
{
    // Out lies in a fresh temporary folder that the test never creates, so its absence after a run
    // shows the command stopped before making it; cases that pass it as --out get past the "--out
    // DIR is required" check to the option under test.
    const std::string out = TestTempDir() + "/frames";
    struct Case {
        std::vector<std::string> args;
        // The reason is matched as a substring, so a case may give only the start of a longer
        // message: "--size takes WIDTHxHEIGHT" also matches the fuller text that names the 1 to
        // 4096 range.
        const char* reason;
    } cases[] = {
        {{}, "no effect file given"},
        {{"a.fx"}, "--out DIR is required"},
        {{"a.fx", "b.fx", "--out", out}, "only one effect file can be rendered"},
        {{"a.fx", "--out"}, "option --out needs a value"},
        {{"a.fx", "--out", out, "--size", "0x10"}, "--size takes WIDTHxHEIGHT"},
        {{"a.fx", "--out", out, "--size", "64"}, "--size takes WIDTHxHEIGHT"},
        {{"a.fx", "--out", out, "--size", "64x48.5"}, "--size takes WIDTHxHEIGHT"},
        {{"a.fx", "--out", out, "--size", "5000x10"}, "--size takes WIDTHxHEIGHT"},
        {{"a.fx", "--out", out, "--fps", "0"}, "--fps takes a whole number"},
        {{"a.fx", "--out", out, "--fps", "2,5"}, "--fps takes a whole number"},
        {{"a.fx", "--out", out, "--duration", "-1"}, "--duration takes a number of seconds above 0"},
        {{"a.fx", "--out", out, "--duration", "1e9"}, "more than 100000 frames asked for"},
        {{"a.fx", "--out", out, "--seed", "-3"}, "--seed takes a whole number"},
        {{"a.fx", "--out", out, "--camera", "10"}, "--camera takes PITCH,YAW"},
        {{"a.fx", "--out", out, "--camera", "10,20,0"}, "--camera takes PITCH,YAW"},
        {{"a.fx", "--out", out, "--background", "purple"}, "--background takes grey, checker, gradient or R,G,B"},
        {{"a.fx", "--out", out, "--background", "1,0,2"}, "--background takes grey, checker, gradient or R,G,B"},
        {{"a.fx", "--out", out, "--frobnicate", "1"}, "unknown option --frobnicate"},
        {{"a.fx", "--out", out, "--sheet", "4"}, "--sheet takes COLUMNSxROWS, 1 to 1024 each"},
        {{"a.fx", "--out", out, "--sheet", "0x4"}, "--sheet takes COLUMNSxROWS"},
        {{"a.fx", "--out", out, "--sheet", "2x1.5"}, "--sheet takes COLUMNSxROWS"},
        {{"a.fx", "--out", out, "--sheet", "1025x1"}, "--sheet takes COLUMNSxROWS"},
        {{"a.fx", "--out", out, "--sheet", "4x4", "--size", "4096x4096"}, "a sheet of 16384x16384 pixels is larger than 16384 a side"},
        {{"a.fx", "--out", out, "--sheet", "4x4", "--fps", "10"}, "--sheet spreads its frames over --duration; --fps cannot be given with it"},
        {{"a.fx", "--out", out, "--alpha", "yes"}, "--alpha takes premultiplied or straight"},
        {{"a.fx", "--out", out, "--alpha", "straight", "--background", "checker"},
         "--alpha renders without a background; --background cannot be given with it"},
        // --loop takes no value: the option after it is read as an option.
        {{"a.fx", "--loop", "--out"}, "option --out needs a value"},
    };
    for (const Case& c : cases) {
        // No --data option is given, so every refusal has to come from the arguments alone.
        std::vector<std::string> argv = {VORLUME_CLI, "render"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Labels any failure below with the case's reason; otherwise nothing in the loop's output
        // tells which case failed.
        SCOPED_TRACE(c.reason);
        const ProcessResult r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(std::string("vorlume-cli render: ") + c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: vorlume-cli render FILE.fx --out DIR"), std::string::npos) << r.err;
        struct stat info;
        // A nonzero stat result means nothing exists at out; because this is checked after every
        // case and the folder would stay, one run that made it fails its own case and every case
        // after it.
        EXPECT_NE(stat(out.c_str(), &info), 0) << "the output folder was made";
    }
}

// Runs the console subcommand on an empty temporary data folder, reading two variables, setting
// one out of range and calling ScreenshotPNG.
TEST(CliRenderTest, TheRendererRegistersItsVariablesWithTheEngine)
{
    // Registered at start-up through the engine's renderer slot, before any
    // GL context exists.
    const std::string data = TestTempDir();
    // The -e lines run in order; "r_screenHeight 2000" is above the 1200 limit, so it is refused
    // and the variable keeps 480.
    const ProcessResult r = RunProcess({VORLUME_CLI, "--data", data, "console", "-e", "r_screenWidth", "-e",
                                        "r_drawVerticies", "-e", "r_screenHeight 2000", "-e", "ScreenshotPNG"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(">r_screenWidth\nr_screenWidth = \"640\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(">r_drawVerticies\nr_drawVerticies = \"0\"\n"), std::string::npos) << r.out;
    // Matched without the echoed command line, only the value the variable ends up with.
    EXPECT_NE(r.out.find("r_screenHeight = \"480\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("r_screenHeight can only be 480 to 1200."), std::string::npos) << r.out;
    // A known command: without a renderer it reports why nothing was written.
    EXPECT_EQ(r.out.find("Invalid Command"), std::string::npos) << r.out;
    // This message is expected on standard error, while the variable values are read from standard
    // output.
    EXPECT_NE(r.err.find("Renderer is not initialized!"), std::string::npos) << r.err;
    struct stat info;
    // The data folder starts empty, so a screenshots folder here could only have been made by
    // ScreenshotPNG despite having no renderer.
    EXPECT_NE(stat((data + "/screenshots").c_str(), &info), 0) << "a screenshot folder was made";
}
