// Scripts through vorlume-cli: the engine's own start-up opens the
// interpreter, the console runs Script_Execute, and the shutdown closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/runprocess.h"
#include "support/testsupport.h"

namespace {

// Starts the vorlume-cli binary as a child process and checks its exit code, its standard error
// and the order of texts in its standard output. Cli puts the executable path in front of the
// arguments and passes them to RunProcess; ExpectInOrder searches for each text from the end of
// the previous match, so the texts must appear in order, with any other output allowed between
// them.
ProcessResult Cli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VORLUME_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

// Fails unless every text appears in output, each after the one before.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = output.find(text, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << text << "\n" << output;
        // Continuing from the end of the match stops a text that appears twice from matching the
        // earlier copy again.
        at = found + text.size();
    }
}

} // namespace

TEST(ScriptCliTest, TheSampleScriptRunsFromTheDataFolder)
{
    ProcessResult r = Cli({"console", "-e", "Script_Execute scripts/hello.lua"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("", r.err);
    ExpectInOrder(r.out, {"==== Engine Initialization ====\n", "\n==== Initializing ScriptManager ====\n",
                          " - LUA Version: Lua 5.1\n", "**** VFS startup", ">Script_Execute scripts/hello.lua\n",
                          "Hello from Lua 5.1!\n", "1 + 2 + ... + 10 = 55\n", " - Freeing ScriptManager...Done\n"});
}

TEST(ScriptCliTest, ShutdownClosesTheInterpreterWhenItSaysSo)
{
    // A value whose finaliser prints when the interpreter closes.
    const std::string data = TestTempDir();
    WriteFileText(data + "/closing.lua", "local proxy = newproxy(true)\n"
                                         "getmetatable(proxy).__gc = function() Console_Print('state closed\\n') end\n"
                                         "keep = proxy\n"
                                         "Console_Print('armed\\n')\n");
    // Script_PrintStack between the two scripts shows the finished script left the Lua stack
    // empty; the missing script's error goes to standard error while the run still exits with 0.
    ProcessResult r = Cli({"--data", data, "console", "-e", "Script_Execute closing.lua", "-e", "Script_PrintStack",
                           "-e", "Script_Execute missing.lua"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    // The finaliser's text lands between "Freeing ScriptManager..." and "Done", so shutdown closes
    // the interpreter, running __gc, before the console is freed.
    ExpectInOrder(r.out, {"armed\n", "==== LUA Stack - 0 item(s) ====\n",
                          " - Freeing ScriptManager...state closed\nDone\n - Freeing Console...Done\n"});
    EXPECT_EQ("Error: Unable to execute script missing.lua\n", r.err);
}
