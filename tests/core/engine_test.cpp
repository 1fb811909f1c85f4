/*
 * Drives the engine's start and stop sequence and records each hook and manager destructor call in
 * a shared order list, so the tests can compare whole sequences. The first test sets hooks,
 * initializes, and checks the order of registration and start, the registry contents and a
 * variable range check. It then shuts down without Engine_BeginShutdown and expects a warning plus
 * the freeing report. Other tests cover the warning when shutdown entry points are called out of
 * order, a SIGTERM that only sets a flag which polling turns into the registered quit command,
 * and, in forked children, a second control signal that kills the process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/engine.h"
#include "core/garbagecollector.h"
#include "core/registry.h"
#include "core/singleton.h"
#include "platform/platform.h"
#include "support/testsupport.h"

namespace {

// Shared log that every hook and destructor below appends to; each test that reads it clears it
// first, so the expected vectors list only that test's calls.
std::vector<std::string> s_order;

// Empty manager types whose only role is to log their destruction, showing in which order
// singletons are released at shutdown.
struct CManagerA {
    ~CManagerA() { s_order.push_back("~A"); }
};
struct CManagerB {
    ~CManagerB() { s_order.push_back("~B"); }
};

// Hook bodies only log their name; the engine calls them at registration, start and script
// shutdown.
void RegisterScripts() { s_order.push_back("register scripts"); }
void RegisterRenderer() { s_order.push_back("register renderer"); }
void StartScripts() { s_order.push_back("start scripts"); }
void StartInput() { s_order.push_back("start input"); }
void StopScripts() { s_order.push_back("stop scripts"); }

} // namespace

TEST(EngineTest, StartupOrderAndShutdownWithoutBeginShutdown)
{
    s_order.clear();
    // Frees any console left by earlier tests before the engine sets up its own.
    Console().Free();
    // Hooks are set in the reverse of the expected call order, so the s_order check shows the
    // engine orders them by slot (scripts before renderer, scripts before input), not by when they
    // were set.
    Engine_SetRegistration(ENGINE_REGISTER_RENDERER, RegisterRenderer);
    Engine_SetRegistration(ENGINE_REGISTER_SCRIPTS, RegisterScripts);
    Engine_SetStart(ENGINE_START_INPUT, StartInput);
    Engine_SetStart(ENGINE_START_SCRIPTS, StartScripts);
    Engine_SetScriptShutdown(StopScripts);

    // Stdout stays captured from here until after shutdown, so the range error and the freeing
    // report can both be searched in one string.
    testing::internal::CaptureStdout();
    Engine_Initialize();
    EXPECT_TRUE(Engine().IsStarted());
    EXPECT_EQ(s_order, (std::vector<std::string>{"register scripts", "register renderer", "start scripts",
                                                 "start input"}));
    // The engine's variables come after every manager's.
    const std::vector<RegistryVariable*>& variables = Registry().GetVariables();
    // The last five registered variables are the engine's, from r_gamma to g_mouseSensitivity,
    // because the engine registers after every manager.
    ASSERT_GE(variables.size(), 5u);
    EXPECT_EQ(variables[variables.size() - 5]->name, "r_gamma");
    EXPECT_EQ(variables.back()->name, "g_mouseSensitivity");
    EXPECT_EQ(Registry().GetCommands().front()->name, "execute");
    EXPECT_EQ(GarbageCollector().GetNumCollectors(), 1u);

    // 21 is outside the 1 to 20 range, so the value stays 1 and the error text is looked for in
    // stdout later; 100 for r_gamma is accepted.
    Console().ExecuteLine("g_mouseSensitivity 21", true);
    Console().ExecuteLine("r_gamma 100", true);
    EXPECT_EQ(Engine().Variables().mouseSensitivity, 1);
    EXPECT_EQ(Engine().Variables().gamma, 100);

    // Managers created later are released first.
    CSingleton<CManagerA>::GetInstance();
    CSingleton<CManagerB>::GetInstance();
    // Cleared after creating the singletons so only shutdown-time entries are compared.
    s_order.clear();

    testing::internal::CaptureStderr();
    // Without Engine_BeginShutdown the shutdown still runs in full but writes exactly one warning
    // line to stderr.
    Engine_Shutdown();
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "WARNING: Engine_BeginShutdown NOT called!\n");
    EXPECT_NE(out.find("*Error: g_mouseSensitivity can only be 1 to 20.\n"), std::string::npos);
    EXPECT_NE(out.find(" - Freeing ScriptManager...Done\n - Freeing Console...Done\n - Freeing Registry...Done\n"
                       " - Freeing GarbageCollector...Done\n - Freeing SDL...Done\n"),
              std::string::npos)
        << out;
    // Script shutdown runs first, then singletons go in reverse creation order: B was created
    // after A, so ~B comes before ~A.
    EXPECT_EQ(s_order, (std::vector<std::string>{"stop scripts", "~B", "~A"}));
    EXPECT_FALSE(Console().IsInitialized());
    EXPECT_TRUE(Registry().GetVariables().empty());

    // Hooks are cleared so later tests that initialize the engine do not call these functions and
    // append to s_order.
    Engine_SetRegistration(ENGINE_REGISTER_RENDERER, nullptr);
    Engine_SetRegistration(ENGINE_REGISTER_SCRIPTS, nullptr);
    Engine_SetStart(ENGINE_START_INPUT, nullptr);
    Engine_SetStart(ENGINE_START_SCRIPTS, nullptr);
    Engine_SetScriptShutdown(nullptr);
}

TEST(EngineTest, ShutdownEntryPointsWarnWithoutTheirPredecessors)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // BeginShutdown warns that Engine_Initialize was not called; Shutdown on an engine that never
    // started adds no warning and frees nothing.
    Engine_BeginShutdown();
    Engine_Shutdown(); // not started: nothing to free
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Engine_Initialize NOT called!\n");
    EXPECT_EQ(out.find("Freeing"), std::string::npos);
}

TEST(EngineTest, ControlEventHandsQuitToTheRegistry)
{
    testing::internal::CaptureStdout();
    Engine_Initialize();
    int quits = 0;
    // A captureless lambda converts to a plain function pointer for NewSlot, so the counter is
    // reached through a static pointer rather than a capture.
    static int* s_quits = &quits;
    RegistryCommandDesc desc;
    desc.name = "quit";
    desc.callback = NewSlot(+[]() { ++*s_quits; });
    Registry().AddCommand(desc);

    // No event is pending yet, so polling returns false and runs nothing.
    EXPECT_FALSE(Engine_PollControlEvents());
    std::raise(SIGTERM); // the handler only sets a flag
    EXPECT_EQ(quits, 0);
    // Polling takes the flag, runs quit once and returns true; the next poll finds the flag
    // cleared.
    EXPECT_TRUE(Engine_PollControlEvents());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(Engine_PollControlEvents());

    Engine_BeginShutdown();
    Engine_Shutdown();
    testing::internal::GetCapturedStdout();
}

// A process stuck in a long computation never polls: the first event only
// asks, the second of any kind ends it at once with its own signal.
TEST(EngineTest, ASecondControlEventEndsTheProcessAtOnce)
{
    // Each pair is first signal then second signal; the child must always end with the second.
    const int signals[][2] = {{SIGTERM, SIGTERM}, {SIGINT, SIGTERM}, {SIGHUP, SIGINT}};
    for (const auto& pair : signals) {
        SCOPED_TRACE(std::to_string(pair[0]) + " then " + std::to_string(pair[1]));
        int report[2];
        ASSERT_EQ(0, pipe(report));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child installs the handler and raises the signals itself, so the test process
            // running gtest is never signalled.
            close(report[0]);
            Platform_InstallControlHandler();
            raise(pair[0]);
            // The first signal must leave the process alive with an event pending; 'y' goes
            // through the pipe before the second signal is raised.
            const char alive = Platform_TakeControlEvent() ? 'y' : 'n';
            if (write(report[1], &alive, 1) != 1)
                _exit(3);
            raise(pair[1]);
            _exit(0); // the second event must not let it get here
        }
        // The parent closes its copy of the write end so read returns 0 instead of blocking if the
        // child dies before writing.
        close(report[1]);
        char alive = 0;
        EXPECT_EQ(1, read(report[0], &alive, 1));
        close(report[0]);
        EXPECT_EQ('y', alive) << "the first event ended the process or was not seen";
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // Any normal exit, including _exit(0) or _exit(3), fails here; the child must have been
        // killed by the second signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
        EXPECT_EQ(pair[1], WTERMSIG(status));
    }
}
