/*
 * Tests the script manager singleton within the test process. Each test mounts a new temporary
 * data folder that holds a scripts directory and the two zip fixtures, initialises the Lua state,
 * and has it shut down afterwards with fatal errors switched back on. Run turns m_fatalErrors off
 * around ExecuteBuffer so failures turn into "^1Error: " console lines, which ErrorLines picks
 * out; with it on, failures go to FatalRecorder instead. Console commands are registered once for
 * the suite and run through the registry, and State, GlobalType and GlobalNumber read the live
 * lua_State directly, so globals and the stack can be checked after a script runs.
 */
#include "script/scriptmanager.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/assert.h"
#include "core/console.h"
#include "core/registry.h"
#include "core/vfs.h"
#include "support/testsupport.h"

namespace {

ScriptManager& Scripts()
{
    return ScriptManager::GetInstance();
}

std::string Fixture(const std::string& name)
{
    return std::string(VORLUME_SOURCE_DIR) + "/tests/script/fixtures/" + name;
}

const char* const ERROR_PREFIX = "^1Error: ";

// Messages are kept in capture order, and only those that start with the prefix count; one that
// contains it further in is skipped.
std::vector<std::string> ErrorLines(const CConsoleCapture& capture)
{
    std::vector<std::string> lines;
    for (const std::string& message : capture.Messages())
        if (message.compare(0, std::strlen(ERROR_PREFIX), ERROR_PREFIX) == 0)
            lines.push_back(message);
    return lines;
}

// The source line of a check in the script manager, as fatal errors quote it.
std::string Source(const char* file)
{
    // The text stops at the colon and leaves out the line number, which is why the checks use find
    // returning 0 instead of equality.
    return std::string("(src/script/") + file + ":";
}

class ScriptTest : public ::testing::Test {
protected:
    // A static flag keeps the registration to the first call, even if the suite's set-up runs
    // again.
    static void SetUpTestSuite()
    {
        TestInitConsole();
        static bool s_registered = false;
        if (!s_registered) {
            Scripts().RegisterCommands();
            s_registered = true;
        }
    }

    void SetUp() override
    {
        FatalRecorder::Reset();
        m_data = TestTempDir();
        // mkdir succeeding shows the temporary folder is new for each test; a scripts directory
        // left over would fail here.
        ASSERT_EQ(0, mkdir((m_data + "/scripts").c_str(), 0777));
        // The zips are copied into the data folder so the file system finds scripts/zipped.lua and
        // scripts/truncated.lua inside them.
        for (const char* archive : {"scripts.zip", "truncated.zip"}) {
            const std::string bytes = ReadFileText(Fixture(archive));
            ASSERT_FALSE(bytes.empty()) << "missing fixture " << archive;
            WriteFileText(m_data + "/" + archive, bytes);
        }
        // Start-up output goes to the captured stdout and is dropped, while the console capture
        // keeps Initialize's own messages for the start-up test.
        testing::internal::CaptureStdout();
        const int started = vfs_startup(m_data.c_str());
        CConsoleCapture capture;
        Scripts().Initialize();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(1, started);
        ASSERT_TRUE(Scripts().IsInitialized());
        // The streamed text is built only when the assertion fails, which is when Texts() has an
        // element to index.
        ASSERT_TRUE(FatalRecorder::Texts().empty()) << FatalRecorder::Texts()[0];
        m_initMessages = capture.Messages();
    }

    void TearDown() override
    {
        Scripts().Shutdown();
        // Turned back on because tests switch it off, and the next test starts by expecting fatal
        // errors on.
        Scripts().m_fatalErrors = true;
        vfs_shutdown();
        // Puts back the C locale that the Console_Print test switches away from.
        std::setlocale(LC_ALL, "C");
        FatalRecorder::Reset();
    }

    void WriteScript(const std::string& path, const std::string& text) { WriteFileText(m_data + "/" + path, text); }

    // Runs text with script errors as console lines; returns what it printed.
    std::string Run(const std::string& text, bool expectSuccess = true)
    {
        // Turned off for this run only and back on whatever the result; a failure mismatch also
        // reports the script text and everything it printed.
        Scripts().m_fatalErrors = false;
        CConsoleCapture capture;
        EXPECT_EQ(expectSuccess, Scripts().ExecuteBuffer(text.c_str())) << text << "\n" << capture.All();
        Scripts().m_fatalErrors = true;
        return capture.All();
    }

    // Runs a console line; capture is cleared first.
    void Execute(const char* line, CConsoleCapture& capture)
    {
        capture.Clear();
        Registry().Execute(line, false);
    }

    lua_State* State() { return Scripts().GetLuaState(); }

    // The global is pushed, its type read and the value popped, so the stack height is unchanged;
    // a global that does not exist reads as LUA_TNIL.
    int GlobalType(const char* name)
    {
        lua_getglobal(State(), name);
        const int type = lua_type(State(), -1);
        lua_pop(State(), 1);
        return type;
    }

    // A non-number records a failure and still returns lua_tonumber's result, which is 0, so the
    // caller's own comparison fails as well.
    double GlobalNumber(const char* name)
    {
        lua_getglobal(State(), name);
        EXPECT_EQ(LUA_TNUMBER, lua_type(State(), -1)) << name;
        const double value = lua_tonumber(State(), -1);
        lua_pop(State(), 1);
        return value;
    }

    std::string m_data;
    std::vector<std::string> m_initMessages;
};

} // namespace

// --- Start-up ------------------------------------------------------------------

TEST_F(ScriptTest, InitializePrintsItsHeaderAndVersionAndLeavesAnEmptyStack)
{
    // These are the two messages Initialize printed in SetUp, and nothing else.
    EXPECT_EQ(m_initMessages,
              (std::vector<std::string>{"\n^6==== Initializing ScriptManager ====\n", " ^5- ^15LUA Version: ^13Lua 5.1\n"}));
    EXPECT_EQ(0, lua_gettop(State()));
}

TEST_F(ScriptTest, OnlyTheEngineLibrariesAreOpen)
{
    // nil means the name is missing from the globals: io, os, debug, package and require are
    // expected closed, the four tables open, and the engine's four functions defined.
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"io", LUA_TNIL},         {"os", LUA_TNIL},          {"debug", LUA_TNIL},
        {"package", LUA_TNIL},    {"require", LUA_TNIL},     {"string", LUA_TTABLE},
        {"math", LUA_TTABLE},     {"table", LUA_TTABLE},     {"coroutine", LUA_TTABLE},
        {"Console_Print", LUA_TFUNCTION}, {"_ALERT", LUA_TFUNCTION}, {"__error_handler", LUA_TFUNCTION},
        {"__script_execute", LUA_TFUNCTION},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, GlobalType(c.name)) << c.name;
    // math.rsqrt having type "function" shows the engine added its own routine to the math table.
    EXPECT_EQ("table function function", Run("Console_Print(type(math), ' ', type(math.rsqrt), ' ', "
                                             "type(table.insert))"));
}

TEST_F(ScriptTest, InitializeTwiceIsAnAssertionAndKeepsTheState)
{
    // A global set before the second Initialize has to survive it, which shows the existing state
    // was not replaced.
    Run("kept = 7");
    CConsoleCapture capture;
    Scripts().Initialize();
    ASSERT_EQ(1u, FatalRecorder::Texts().size());
    EXPECT_EQ(0u, FatalRecorder::Texts()[0].find("Fatal Engine Error:\nAssert Failed:\n!m_initialized " +
                                                 Source("scriptmanager")))
        << FatalRecorder::Texts()[0];
    // Initialize stopped at the assertion, before printing its header.
    EXPECT_FALSE(capture.Contains("Initializing ScriptManager"));
    EXPECT_EQ(7.0, GlobalNumber("kept"));
}

TEST_F(ScriptTest, EveryOperationBeforeInitializeIsAFatalErrorAndRefused)
{
    // Shutting down first means every call meets an uninitialised manager; TearDown then calls
    // Shutdown a second time.
    Scripts().Shutdown();
    WriteScript("scripts/ok.lua", "Console_Print('ran')\n");
    struct Case {
        const char* what;
        // Each call returns whether it did anything: GetLuaState counts as doing something when it
        // returns a state, and the two console commands always give false, their refusal being
        // checked through the capture.
        bool (*call)();
    } cases[] = {
        {"ExecuteBuffer", [] { return Scripts().ExecuteBuffer("Console_Print('ran')"); }},
        {"ExecuteFile", [] { return Scripts().ExecuteFile("scripts/ok.lua"); }},
        {"GetLuaState", [] { return Scripts().GetLuaState() != nullptr; }},
        {"Script_PrintStack", [] { Registry().Execute("Script_PrintStack", false); return false; }},
        {"Script_PrintGCInfo", [] { Registry().Execute("Script_PrintGCInfo", false); return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so exactly one fatal text is expected per call.
        FatalRecorder::Reset();
        CConsoleCapture capture;
        EXPECT_FALSE(c.call());
        ASSERT_EQ(1u, FatalRecorder::Texts().size());
        EXPECT_EQ(0u, FatalRecorder::Texts()[0].find("Fatal Engine Error:\nScriptManager not initialized. " +
                                                     Source("scriptmanager")))
            << FatalRecorder::Texts()[0];
        EXPECT_FALSE(capture.Contains("ran"));
        EXPECT_FALSE(capture.Contains("LUA Stack"));
    }
    // Script_Execute runs with fatal errors off, but an engine without its
    // interpreter is fatal all the same; the command still says what it could not do.
    FatalRecorder::Reset();
    CConsoleCapture capture;
    Execute("Script_Execute scripts/ok.lua", capture);
    EXPECT_EQ(1u, FatalRecorder::Texts().size());
    EXPECT_EQ(ErrorLines(capture), std::vector<std::string>{"^1Error: Unable to execute script scripts/ok.lua\n"});
    EXPECT_TRUE(Scripts().m_fatalErrors);
}

// --- Console_Print ---------------------------------------------------------------

TEST_F(ScriptTest, ConsolePrintConvertsStringsAndNumbersInEveryLocale)
{
    // nil, booleans, tables and functions print nothing, while numbers use Lua 5.1's %.14g, so
    // 2^53 shows as 9.007199254741e+15; percent signs pass through as plain text.
    const struct {
        const char* script;
        const char* printed;
    } cases[] = {
        {"Console_Print(1, 'a', nil, true)", "1a"},
        {"Console_Print()", ""},
        {"Console_Print({}, print, false, 'x')", "x"},
        {"Console_Print('a\\n', 'b')", "a\nb"},
        {"Console_Print(1.5, ' ', -0.25, ' ', 1e100)", "1.5 -0.25 1e+100"},
        {"Console_Print(2^53)", "9.007199254741e+15"},
        {"x = 0.5 Console_Print(x * 3)", "1.5"},
        {"Console_Print(tostring(0.125), ' ', string.format('%.2f', 2.5))", "0.125 2.50"},
        {"Console_Print('100%d %s %n')", "100%d %s %n"},
    };
    // The German locale writes decimals with a comma, so identical output under it shows numbers
    // are converted without the locale's separator.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ASSERT_NE(nullptr, std::setlocale(LC_ALL, locale)) << "test locale missing (LOCPATH)";
        for (const auto& c : cases)
            EXPECT_EQ(c.printed, Run(c.script)) << locale << ": " << c.script;
    }
}

TEST_F(ScriptTest, PrintingAHundredThousandCharactersKeepsACutText)
{
    // One message of exactly capacity characters is kept, and the console's own text ends up one
    // character shorter, all of it x.
    const unsigned capacity = Console().GetCapacity();
    CConsoleCapture capture;
    // The console's echo of the long text is captured and dropped.
    testing::internal::CaptureStdout();
    Run("Console_Print(string.rep('x', 100000))");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, capture.Messages().size());
    const std::string& message = capture.Messages()[0];
    EXPECT_EQ(capacity, message.size());
    EXPECT_EQ(std::string::npos, message.find_first_not_of('x'));
    EXPECT_EQ(capacity - 1, static_cast<unsigned>(Console().GetLength()));
    EXPECT_EQ(std::string::npos, std::string(Console().GetText()).find_first_not_of('x'));
}

TEST_F(ScriptTest, HugeErrorMessagesAreCutInEveryReport)
{
    const std::string huge(100000, 'y');
    const struct {
        const char* what;
        std::string script;
        // runs is true only for the direct __error_handler call, which reports the error but
        // leaves the buffer successful.
        bool runs;
    } cases[] = {
        {"runtime error", "error(string.rep('y', 100000))", false},
        {"syntax error quoting the line", "x = 1 '" + huge + "'", false},
        {"unfinished string", "x = '" + huge + "\n", false},
        {"stack trace", "__error_handler(string.rep('y', 100000), string.rep('y', 100000))", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The console's echo of these is long: keep it out of the test log.
        CConsoleCapture capture;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Scripts().m_fatalErrors = false;
        // Each script runs twice: first with errors as console lines, then as a fatal error after
        // FatalRecorder is cleared, so the second run's single fatal text can be checked on its
        // own.
        const bool asLines = Scripts().ExecuteBuffer(c.script.c_str());
        FatalRecorder::Reset();
        Scripts().m_fatalErrors = true;
        const bool asFatal = Scripts().ExecuteBuffer(c.script.c_str());
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();

        // As console lines: no message is longer than the console holds.
        EXPECT_EQ(c.runs, asLines);
        ASSERT_FALSE(capture.Messages().empty());
        for (const std::string& message : capture.Messages())
            EXPECT_LE(message.size(), Console().GetCapacity());
        // A run of 1000 y characters still present shows the message was cut, not dropped.
        EXPECT_NE(std::string::npos, capture.All().find(std::string(1000, 'y')));
        // As fatal errors: the message box gets the cut text.
        EXPECT_EQ(c.runs, asFatal);
        ASSERT_EQ(1u, FatalRecorder::Texts().size());
        // The fatal text stays under FATALERROR_MAX_MESSAGE plus 32 characters of heading.
        EXPECT_LT(FatalRecorder::Texts()[0].size(), static_cast<size_t>(FATALERROR_MAX_MESSAGE + 32));
        EXPECT_NE(std::string::npos, FatalRecorder::Texts()[0].find(std::string(500, 'y')));
    }
}

// --- Script_PrintStack and Script_PrintGCInfo ---------------------------------------

TEST_F(ScriptTest, PrintStackListsTheTopFirstAndLeavesTheStackAlone)
{
    CConsoleCapture capture;
    Execute("Script_PrintStack", capture);
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"\n^6==== LUA Stack - 0 item(s) ====\n", "^15Pos Type     Value\n",
                                        "^5--- -------- ------------------------^15\n", "\n"}));

    // Six values are pushed straight onto the state from C; the listing numbers them from 0 at the
    // top, so the last false pushed is 0 and the first true is 5.
    lua_State* state = State();
    lua_pushboolean(state, 1);
    lua_pushnumber(state, 2.5);
    lua_pushstring(state, "text");
    lua_newtable(state);
    lua_pushnil(state);
    lua_pushboolean(state, 0);
    Execute("Script_PrintStack", capture);
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"\n^6==== LUA Stack - 6 item(s) ====\n", "^15Pos Type     Value\n",
                                        "^5--- -------- ------------------------^15\n",
                                        "0    boolean  false\n", "1    nil      <cannot display>\n",
                                        "2    table    <cannot display>\n", "3    string   `text'\n",
                                        "4    number   2.5\n", "5    boolean  true\n", "\n"}));
    ASSERT_EQ(6, lua_gettop(state));
    EXPECT_EQ(LUA_TNUMBER, lua_type(state, 2)); // not turned into a string by the listing
    // Pops the six values again.
    lua_settop(state, 0);
}

TEST_F(ScriptTest, PrintGCInfoShowsTheMemoryInUseAndWhereTheNextCycleStarts)
{
    // Twenty thousand strings push memory past 100 KB, so both figures are well above zero.
    Run("big = {} for i = 1, 20000 do big[i] = tostring(i) end");
    lua_State* state = State();
    // LUA_GCCOUNT reports the memory in use in kilobytes, the unit the command prints.
    const int count = lua_gc(state, LUA_GCCOUNT, 0);
    ASSERT_GT(count, 100);
    CConsoleCapture capture;
    Execute("Script_PrintGCInfo", capture);
    ASSERT_EQ(3u, capture.Messages().size());
    EXPECT_EQ("\n^6==== LUA Garbage Collector Info ====\n", capture.Messages()[0]);
    // At the default pause of 200 a cycle starts at twice the memory in use.
    EXPECT_EQ(" ^5- ^15GC Threshold: ^13" + std::to_string(count * 2) + " KBytes\n", capture.Messages()[1]);
    // For example, 400 KB in use gives a threshold line of 800 KBytes and a count line of 400.
    EXPECT_EQ(" ^5- ^15GC Count: ^13" + std::to_string(count) + " KBytes\n", capture.Messages()[2]);
    // Reading the pause put it back.
    EXPECT_EQ(200, lua_gc(state, LUA_GCSETPAUSE, 200));
}

// --- Script_Execute ------------------------------------------------------------------

TEST_F(ScriptTest, ScriptExecuteReportsAsErrorLinesAndRestoresFatalErrors)
{
    WriteScript("scripts/ok.lua", "Console_Print('ok ran\\n')\n");
    WriteScript("scripts/empty.lua", "");
    WriteScript("scripts/syntax.lua", "x = = 1\n");
    WriteScript("scripts/runtime.lua", "before = 1\nlocal t = nil\nt.x = 1\nafter = 1\n");
    // A missing or empty file gives only the command's own line, while a syntax or runtime failure
    // gives the alert, then ExecuteFile's line, then the command's.
    const struct {
        const char* line;
        std::vector<std::string> errors;
        const char* printed; // part of the output, or null
    } cases[] = {
        {"Script_Execute scripts/ok.lua", {}, "ok ran\n"},
        {"Script_Execute scripts/nosuch.lua", {"^1Error: Unable to execute script scripts/nosuch.lua\n"}, nullptr},
        {"Script_Execute scripts/empty.lua", {"^1Error: Unable to execute script scripts/empty.lua\n"}, nullptr},
        {"Script_Execute scripts/syntax.lua",
         {"^1Error: \nScripting error occurred.\n\nDescription:\n[string \"scripts/syntax.lua\"]:1: unexpected "
          "symbol near '='\n",
          "^1Error: Unable to execute script file scripts/syntax.lua\n",
          "^1Error: Unable to execute script scripts/syntax.lua\n"},
         nullptr},
        {"Script_Execute scripts/runtime.lua",
         {"^1Error: \nScripting error occurred.\n\nDescription:\n[string \"scripts/runtime.lua\"]:3: attempt to "
          "index local 't' (a nil value)\n",
          "^1Error: Unable to execute script file scripts/runtime.lua\n",
          "^1Error: Unable to execute script scripts/runtime.lua\n"},
         nullptr},
    };
    // Whichever value m_fatalErrors starts with, the error lines are the same, no fatal text is
    // recorded, and the command puts the starting value back.
    for (bool fatalBefore : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            Scripts().m_fatalErrors = fatalBefore;
            CConsoleCapture capture;
            Execute(c.line, capture);
            EXPECT_EQ(c.errors, ErrorLines(capture));
            if (c.printed) {
                EXPECT_TRUE(capture.Contains(c.printed)) << capture.All();
            }
            EXPECT_TRUE(FatalRecorder::Texts().empty());
            EXPECT_EQ(fatalBefore, Scripts().m_fatalErrors);
        }
    }
    // What ran before the error stays defined; the state lives on.
    EXPECT_EQ(1.0, GlobalNumber("before"));
    EXPECT_EQ(LUA_TNIL, GlobalType("after"));
    EXPECT_EQ("still here", Run("Console_Print('still here')"));
}

TEST_F(ScriptTest, ScriptExecuteWantsExactlyOneFile)
{
    CConsoleCapture capture;
    // With no argument the command prints its usage and records no fatal error.
    Execute("Script_Execute", capture);
    EXPECT_EQ(capture.All(), "^15Usage: ^6Script_Execute^5 (script_file)^15\n");
    EXPECT_TRUE(FatalRecorder::Texts().empty());

    // Two files make three parameters, counting the command name, which trips the command's
    // assertion of exactly two.
    Execute("Script_Execute one.lua two.lua", capture);
    ASSERT_EQ(1u, FatalRecorder::Texts().size());
    EXPECT_EQ(0u, FatalRecorder::Texts()[0].find("Fatal Engine Error:\nAssert Failed:\nRegistry().GetNumParams() == 2 " +
                                                 Source("scriptcommands")))
        << FatalRecorder::Texts()[0];
    EXPECT_TRUE(Scripts().m_fatalErrors);
}

TEST_F(ScriptTest, FatalErrorsOnReportTheFirstFailureAsAFatalError)
{
    CConsoleCapture capture;
    // With fatal errors on, the first failure becomes a single fatal text and no error line; a
    // buffer's chunk is named stringChunk.
    EXPECT_FALSE(Scripts().ExecuteBuffer("defined = 1 error('stop')"));
    ASSERT_EQ(1u, FatalRecorder::Texts().size()); // later fatal errors of the run show nothing
    EXPECT_EQ("Fatal Engine Error:\nScripting error occurred.\n\nDescription:\n[string \"stringChunk\"]:1: stop\n",
              FatalRecorder::Texts()[0]);
    EXPECT_TRUE(ErrorLines(capture).empty());
    // The assignment made before error('stop') stays in the state.
    EXPECT_EQ(1.0, GlobalNumber("defined"));

    FatalRecorder::Reset();
    WriteScript("scripts/bad.lua", "x = = 1\n");
    EXPECT_FALSE(Scripts().ExecuteFile("scripts/bad.lua"));
    ASSERT_EQ(1u, FatalRecorder::Texts().size());
    // A file's chunk is named by its path.
    EXPECT_NE(std::string::npos, FatalRecorder::Texts()[0].find("[string \"scripts/bad.lua\"]:1:"));
}

TEST_F(ScriptTest, ExecuteBufferReportsTheAlertThenItsOwnLine)
{
    CConsoleCapture capture;
    // A failed buffer prints the alert's report and then ExecuteBuffer's own line.
    Run("x = = 1", false);
    EXPECT_EQ(ErrorLines(capture), (std::vector<std::string>{
                                       "^1Error: \nScripting error occurred.\n\nDescription:\n[string "
                                       "\"stringChunk\"]:1: unexpected symbol near '='\n",
                                       "^1Error: Unable to execute script buffer\n"}));
    capture.Clear();
    Run("error({})", false);
    // An error value that is not a string is described by this fixed text, not by its contents.
    EXPECT_EQ(ErrorLines(capture)[0],
              "^1Error: \nScripting error occurred.\n\nDescription:\n(error object is not a string)\n");
}

TEST_F(ScriptTest, AScriptMayReplaceTheAlertAndABrokenOneIsStillReported)
{
    // A working _ALERT prints its own text instead of the built-in report; a failing or nil _ALERT
    // falls back to the built-in report, carrying the alert's own error in the failing case.
    const struct {
        const char* alert;
        const char* reported; // text of the alert report, or null for none
        const char* printed;  // printed by the script's own alert, or null
    } cases[] = {
        {"_ALERT = function(m) Console_Print('custom: ', m, '\\n') end", nullptr,
         "custom: [string \"stringChunk\"]:1: boom\n"},
        {"_ALERT = function(m) error('alert broke') end", "[string \"stringChunk\"]:1: alert broke", nullptr},
        {"_ALERT = nil", "[string \"stringChunk\"]:1: boom", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        // Each case's _ALERT stays in the state, so every case sets its own before raising the
        // error.
        Run(c.alert);
        CConsoleCapture capture;
        Run("error('boom')", false);
        std::vector<std::string> errors = ErrorLines(capture);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ("^1Error: Unable to execute script buffer\n", errors.back());
        if (c.reported) {
            ASSERT_EQ(2u, errors.size());
            EXPECT_EQ("^1Error: \nScripting error occurred.\n\nDescription:\n" + std::string(c.reported) + "\n",
                      errors[0]);
        } else {
            EXPECT_EQ(1u, errors.size());
        }
        if (c.printed) {
            EXPECT_TRUE(capture.Contains(c.printed)) << capture.All();
        }
    }
}

// --- __script_execute ------------------------------------------------------------------

TEST_F(ScriptTest, ScriptExecuteFunctionRunsNestedFilesAndAnswersOneOrZero)
{
    // inner counts its own runs so the test can tell how many cases really executed it.
    WriteScript("scripts/inner.lua", "inner = (inner or 0) + 1 Console_Print('inner ran\\n')\n");
    WriteScript("scripts/broken.lua", "x = = 1\n");
    const std::string invalid = "^1Error: \nScripting error occurred.\n\nDescription:\n[string \"stringChunk\"]:1: "
                                "Invalid function argument.\n";
    const std::string buffer = "^1Error: Unable to execute script buffer\n";
    const struct {
        const char* call;
        int result; // -1: the call raises an error
        std::vector<std::string> errors;
    } cases[] = {
        {"__script_execute(42)", -1, {invalid, buffer}},
        {"__script_execute()", -1, {invalid, buffer}},
        {"__script_execute('scripts/inner.lua', 42)", -1, {invalid, buffer}},
        {"__script_execute('scripts/nosuch.lua')", 0, {}},
        {"__script_execute('scripts/inner.lua')", 1, {}},
        {"__script_execute(42, 'scripts/inner.lua')", 1, {}}, // the last argument is the path
        {"__script_execute('scripts/broken.lua')",
         0,
         {"^1Error: \nScripting error occurred.\n\nDescription:\n[string \"scripts/broken.lua\"]:1: unexpected "
          "symbol near '='\n",
          "^1Error: Unable to execute script file scripts/broken.lua\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // result is cleared first so a call that raises leaves it nil.
        Run("result = nil");
        CConsoleCapture capture;
        // A call that raises fails the whole buffer, so Run expects failure only for those cases.
        Run(std::string("result = ") + c.call, c.result >= 0);
        EXPECT_EQ(c.errors, ErrorLines(capture));
        if (c.result >= 0) {
            EXPECT_EQ(c.result, GlobalNumber("result"));
        } else {
            EXPECT_EQ(LUA_TNIL, GlobalType("result"));
        }
    }
    // Two cases ran inner.lua: the plain call and the one with a number before the path.
    EXPECT_EQ(2.0, GlobalNumber("inner"));
    // A protected call sees the bare message: no script position to prefix.
    EXPECT_EQ("false Invalid function argument.", Run("local ok, m = pcall(__script_execute, 42) "
                                                      "Console_Print(tostring(ok), ' ', m)"));
}

TEST_F(ScriptTest, ScriptsLargerThanOneReadBlockRunWhole)
{
    std::string text = "total = 0\n";
    // Three read blocks plus 100 characters make ExecuteFile read several whole blocks and a
    // partial last one.
    while (text.size() < 3 * SCRIPTMANAGER_READ_BLOCK + 100)
        text += "total = total + 1 -- padding padding padding\n";
    // The newlines counted before the last line is appended, less the first line's, equal the
    // number of additions to total.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
    // The last line has no newline, so the test shows the text at the end of the partial block
    // runs too.
    text += "finished = true";
    WriteScript("scripts/big.lua", text);
    EXPECT_TRUE(Scripts().ExecuteFile("scripts/big.lua"));
    EXPECT_EQ(lines, GlobalNumber("total"));
    EXPECT_EQ(LUA_TBOOLEAN, GlobalType("finished"));
}

// --- Archives --------------------------------------------------------------------------

TEST_F(ScriptTest, ScriptsRunFromInsideAnArchive)
{
    CConsoleCapture capture;
    Execute("Script_Execute scripts/zipped.lua", capture);
    EXPECT_TRUE(ErrorLines(capture).empty()) << capture.All();
    // The capture has to be exactly these three lines, with no error lines among them.
    EXPECT_EQ("zipped script ran\ninner script ran\ninner returned 1\n", capture.All());
    EXPECT_EQ(1.0, GlobalNumber("zipped_inner"));
}

TEST_F(ScriptTest, ATruncatedArchiveEntryIsAnErrorAndNothingOfItRuns)
{
    const int length = vfs_filelength("scripts/truncated.lua");
    ASSERT_EQ(7492, length); // 200 lines written by make-fixtures.sh
    // The same read failure, 0 of 7492 bytes, appears through the console command, through
    // __script_execute and as a fatal error.
    const std::string unreadable = "Unable to read script file scripts/truncated.lua (0 of 7492 bytes read)\n";

    CConsoleCapture capture;
    Execute("Script_Execute scripts/truncated.lua", capture);
    EXPECT_EQ(ErrorLines(capture), (std::vector<std::string>{ERROR_PREFIX + unreadable,
                                                            "^1Error: Unable to execute script "
                                                            "scripts/truncated.lua\n"}));
    // Nothing from the entry ran.
    EXPECT_FALSE(capture.Contains("truncated line"));

    capture.Clear();
    Run("result = __script_execute('scripts/truncated.lua')");
    // __script_execute answers 0 and reports only the read failure, without the command's extra
    // line.
    EXPECT_EQ(0.0, GlobalNumber("result"));
    EXPECT_EQ(ErrorLines(capture), std::vector<std::string>{ERROR_PREFIX + unreadable});

    EXPECT_FALSE(Scripts().ExecuteFile("scripts/truncated.lua"));
    ASSERT_EQ(1u, FatalRecorder::Texts().size());
    // With fatal errors on, the read failure itself is the fatal text.
    EXPECT_EQ("Fatal Engine Error:\n" + unreadable, FatalRecorder::Texts()[0]);
}

// --- The engine's math routines ------------------------------------------------------------

TEST_F(ScriptTest, SqrtAndRSqrtAreSinglePrecision)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* call;
        double expected;
    } cases[] = {
        {"math.sqrt(16)", 4.0},
        {"math.rsqrt(4)", 0.5},
        {"math.sqrt('16')", 4.0},
        {"math.sqrt(2)", static_cast<double>(std::sqrt(2.0f))},
        {"math.rsqrt(2)", static_cast<double>(1.0f / std::sqrt(2.0f))},
        {"math.sqrt(0.1)", static_cast<double>(std::sqrt(0.1f))},
        {"math.rsqrt(0)", inf},
        {"math.sqrt(1e300)", inf},
        {"math.rsqrt(1e-300)", inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        Run(std::string("value = ") + c.call);
        EXPECT_EQ(c.expected, GlobalNumber("value"));
    }
    // Single precision, not the double the library would give.
    Run("value = math.sqrt(2)");
    // The result differs from the double square root of 2, so it went through float.
    EXPECT_NE(std::sqrt(2.0), GlobalNumber("value"));
    Run("value = math.sqrt(-1)");
    EXPECT_TRUE(std::isnan(GlobalNumber("value")));

    CConsoleCapture capture;
    Run("math.rsqrt('four')", false);
    // rsqrt checks that its argument is a number and raises the standard bad-argument error when
    // it is not.
    EXPECT_TRUE(capture.Contains("bad argument #1 to 'rsqrt' (number expected, got string)")) << capture.All();
}

// --- The stack-trace reporter ------------------------------------------------------------

TEST_F(ScriptTest, ErrorHandlerReportsEachStringArgumentWithItsPlace)
{
    // The handler's heading differs from the "Scripting error occurred." heading that the alert
    // prints.
    const std::string header = "^1Error: \nLUA script error occurred.\n\nDescription:\n";
    // Each string argument gets its own report, and number 3 is reported because it counts as a
    // string, while tables are skipped; an error raised inside error() first names that C
    // function, and with no string argument an empty report is still printed.
    const struct {
        const char* script;
        std::string report;
    } cases[] = {
        {"__error_handler('boom')", "Script Error: boom\n - Source: stringChunk\n - Function: ? (Line: 1)\n"},
        {"\n\nfunction named()\n __error_handler('in named', {}, 3)\nend\nnamed()",
         "Script Error: in named\n - Source: stringChunk\n - Function: named (Line: 4)\n"
         "Script Error: 3\n - Source: stringChunk\n - Function: named (Line: 4)\n"},
        {"xpcall(function() error('deep') end, __error_handler)",
         "Script Error: [string \"stringChunk\"]:1: deep\n - Error occurred in C function. Stack tracing...\n"
         " - C Function: error\n - Source: stringChunk\n - Function: ? (Line: 1)\n"},
        {"__error_handler({}, nil)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        CConsoleCapture capture;
        Run(c.script);
        EXPECT_EQ(ErrorLines(capture), std::vector<std::string>{header + c.report + "\n"});
    }

    // With fatal errors on, the handler's report becomes a fatal text saying the engine is
    // shutting down, yet the buffer still succeeds.
    EXPECT_TRUE(Scripts().ExecuteBuffer("__error_handler('fatal boom')"));
    ASSERT_EQ(1u, FatalRecorder::Texts().size());
    EXPECT_EQ("Fatal Engine Error:\nScripting error occurred, shutting down.\n\nDescription:\nScript Error: fatal "
              "boom\n - Source: stringChunk\n - Function: ? (Line: 1)\n\n",
              FatalRecorder::Texts()[0]);
}

// An error outside every protected call can only come from a caller that
// drives the state itself; the process then ends, but never silently.
class ScriptDeathTest : public ScriptTest {};

TEST_F(ScriptDeathTest, AnUnprotectedErrorEndsTheProcessWithAReport)
{
    // The threadsafe style runs each death-test child from a fresh start of the test binary, so it
    // goes through SetUp again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // lua_call outside any protected call lets the error escape every handler; each child is
    // expected to report it and exit with EXIT_FAILURE.
    const auto unprotectedError = [] {
        lua_State* state = Scripts().GetLuaState();
        luaL_loadstring(state, "error('unprotected boom')");
        lua_call(state, 0, 0);
    };
    // As a console error line.
    EXPECT_EXIT(
        {
            Scripts().m_fatalErrors = false;
            unprotectedError();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "LUA script error occurred.*unprotected boom");
    // As the first fatal error: through the message box (standard error here).
    EXPECT_EXIT(
        {
            SetFatalMessageBoxHandler(nullptr);
            unprotectedError();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "Scripting error occurred, shutting down.*unprotected boom");
    // After an earlier fatal error the message box stays shut: standard error still says why.
    EXPECT_EXIT(
        {
            FatalError(1, "an earlier fatal error\n");
            unprotectedError();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "Scripting error occurred, shutting down.*unprotected boom");
}
