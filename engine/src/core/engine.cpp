/*
 * Implements the engine lifecycle around fixed slot arrays that subsystems fill before start-up.
 * CEngine::Initialize sets up the console, then runs the registration slots in order. It then
 * prints the banner, starts SDL's timer, seeds rand and runs the start slots in order. Shutdown
 * frees the script manager, console, registry, collector and SDL, printing progress straight to
 * stdout. Engine_Initialize, Engine_BeginShutdown and Engine_Shutdown must be called in that
 * order. Each later one warns on stderr when its predecessor was skipped, and Engine_Shutdown
 * clears both flags so the cycle can run again.
 */
#include "core/engine.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/console.h"
#include "core/garbagecollector.h"
#include "core/registry.h"
#include "core/sigslot.h"
#include "platform/platform.h"

// Creates the engine singleton during static initialisation, before main.
[[maybe_unused]] static const bool s_created = (CEngine::GetInstance(), true);

namespace {

// Being static, every slot starts null, and null slots are skipped.
EngineFunction s_registrations[ENGINE_NUM_REGISTRATIONS];
EngineFunction s_starts[ENGINE_NUM_STARTS];
EngineFunction s_scriptShutdown;

bool s_initializeCalled = false;
bool s_beginShutdownCalled = false;
bool s_fatalState = false; // start-up gave up after a fatal error; never set in this engine

void RegisterRegistry()
{
    Registry().RegisterCommands();
}

void RegisterConsole()
{
    Console().RegisterCommands();
}

} // namespace

void Engine_SetRegistration(EEngineRegistration slot, EngineFunction function)
{
    // A slot out of range is ignored without a message.
    if (slot >= 0 && slot < ENGINE_NUM_REGISTRATIONS)
        s_registrations[slot] = function;
}

void Engine_SetStart(EEngineStart slot, EngineFunction function)
{
    if (slot >= 0 && slot < ENGINE_NUM_STARTS)
        s_starts[slot] = function;
}

void Engine_SetScriptShutdown(EngineFunction function)
{
    s_scriptShutdown = function;
}

void CEngine::RegisterCommands()
{
    // The registry and console defaults fill their slots only when nothing was plugged there, so a
    // host's own function wins.
    if (!s_registrations[ENGINE_REGISTER_REGISTRY])
        s_registrations[ENGINE_REGISTER_REGISTRY] = RegisterRegistry;
    if (!s_registrations[ENGINE_REGISTER_CONSOLE])
        s_registrations[ENGINE_REGISTER_CONSOLE] = RegisterConsole;
    for (EngineFunction registration : s_registrations)
        if (registration)
            registration();

    // Booleans carry a range the registry ignores.
    Registry().AddVariable("r_gamma", &m_variables.gamma, 'i', 0, 100);
    Registry().AddVariable("r_draw2d", &m_variables.draw2d, 'b', -100000, 100000);
    Registry().AddVariable("r_drawParticleBoxes", &m_variables.drawParticleBoxes, 'b', -100000, 100000);
    Registry().AddVariable("r_drawUI", &m_variables.drawUI, 'b', -100000, 100000);
    Registry().AddVariable("g_mouseSensitivity", &m_variables.mouseSensitivity, 'i', 1, 20);
}

void CEngine::Initialize()
{
    // The console's view size follows the 640 x 480 screen of start-up.
    const int screenWidth = 640, screenHeight = 480;
    Console().Initialize(65535, 255, static_cast<int>(screenHeight * 0.05), static_cast<int>(screenWidth * 0.1), 32);

    RegisterCommands();

    const SDL_version* sdl = SDL_Linked_Version();
    Console().Print("^6==== Engine Initialization ====\n");
    Console().Print(" ^5- ^15Compile Time: ^13%s - %s\n", __TIME__, __DATE__);
    Console().Print(" ^5- ^15Compile Type: ^13%s\n", "Release Build");
    Console().Print(" ^5- ^15SDL Version: ^13%d.%d.%d\n", sdl->major, sdl->minor, sdl->patch);

    SDL_Init(SDL_INIT_TIMER);
    // The seed has one-second resolution, so two starts in the same second share a rand sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    for (EngineFunction start : s_starts)
        if (start)
            start();

    GarbageCollector().AddCollector(Slot_CollectDeferred, "Slot Callbacks");
    m_started = true;
}

void CEngine::Shutdown()
{
    // Without a completed Initialize nothing is freed, and m_started false at the end makes a
    // second call do nothing.
    if (!m_started)
        return;
    // The console is going away: these lines go straight to standard output.
    std::printf(" - Freeing ScriptManager...");
    // The script manager goes first, while the console and registry it may use still exist.
    if (s_scriptShutdown)
        s_scriptShutdown();
    std::printf("Done\n");
    std::printf(" - Freeing Console...");
    Console().Free();
    std::printf("Done\n");
    std::printf(" - Freeing Registry...");
    Registry().Free();
    std::printf("Done\n");
    std::printf(" - Freeing GarbageCollector...");
    GarbageCollector().Shutdown();
    std::printf("Done\n");
    std::printf(" - Freeing SDL...");
    SDL_Quit();
    std::printf("Done\n");
    std::fflush(stdout);
    m_started = false;
}

EngineUpdateHook CEngine::SetUpdateHook(EngineUpdateHook hook)
{
    const EngineUpdateHook previous = m_updateHook;
    m_updateHook = hook;
    return previous;
}

EngineRenderHook CEngine::SetRenderHook(EngineRenderHook hook)
{
    const EngineRenderHook previous = m_renderHook;
    m_renderHook = hook;
    return previous;
}

// A null hook is skipped, so with no hooks a frame does nothing.
void CEngine::RunFrame(long long nowMs)
{
    if (m_updateHook)
        m_updateHook(nowMs);
    if (m_renderHook)
        m_renderHook();
}

void Engine_Initialize()
{
    s_initializeCalled = true;
    // The control handler is installed before start-up, so an interrupt during Initialize is
    // already caught.
    Platform_InstallControlHandler();
    Engine().Initialize();
}

void Engine_BeginShutdown()
{
    if (!s_initializeCalled)
        std::fprintf(stderr, "WARNING: Engine_Initialize NOT called!\n");
    s_beginShutdownCalled = true;
    if (s_fatalState) {
        Console().SetImmediateDraw(false);
        Console().PrintError("Unexpected shutdown. Logging to %s\n", "error.log");
        Console().SaveBuffer("error.log");
        ShowFatalMessageBox(FatalError_GetText(), "Fatal Engine Error");
    }
}

void Engine_Shutdown()
{
    if (!s_beginShutdownCalled)
        std::fprintf(stderr, "WARNING: Engine_BeginShutdown NOT called!\n");
    Engine().Shutdown();
    // Manager singletons are released only after the engine's own teardown.
    ManagerList_ReleaseAll();
    s_initializeCalled = false;
    s_beginShutdownCalled = false;
}

bool Engine_PollControlEvents()
{
    if (!Platform_TakeControlEvent())
        return false;
    Console().PrintWarning("Interrupted: stopping at the next chance; interrupt again to end at once.\n");
    // quit runs without echo, so it is neither printed as input nor added to the history.
    Registry().Execute("quit", false);
    return true;
}
