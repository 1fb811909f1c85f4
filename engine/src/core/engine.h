// Engine lifecycle: the host's three entry points and the start-up and
// shutdown order of the managers.
//
// Start-up (Engine_Initialize): console, every manager's command and variable
// registration in a fixed order, the banner, SDL's timer, the random seed, the
// script manager, input and key bindings, the "Slot Callbacks" collector.
// The graphics-side managers are started by the host once it has a window.
// Shutdown: Engine_BeginShutdown, the host stops its managers, then
// Engine_Shutdown frees the core managers and releases every manager
// singleton, newest first.
//
// Subsystems above the core plug their registration, start and shutdown
// functions into the fixed slots below, so the order never changes as
// subsystems arrive. The same holds for releasing and reloading graphics
// resources: hosts call Engine_ReleaseGraphics and Engine_ReloadGraphics
// instead of knowing the order themselves.
#pragma once

#include "core/singleton.h"

// Registration order of Engine RegisterCommands; the engine's own variables follow.
enum EEngineRegistration {
    ENGINE_REGISTER_REGISTRY,
    ENGINE_REGISTER_CONSOLE,
    ENGINE_REGISTER_SCRIPTS,
    ENGINE_REGISTER_KEYBINDINGS,
    ENGINE_REGISTER_MODELS,
    ENGINE_REGISTER_PROGRAMS,
    ENGINE_REGISTER_BUFFERS,
    ENGINE_REGISTER_SOUND,
    ENGINE_REGISTER_SANDBOX,
    ENGINE_REGISTER_STATEMANAGER,
    ENGINE_REGISTER_RENDERER,
    ENGINE_REGISTER_PARTICLES,
    ENGINE_NUM_REGISTRATIONS
};

// Managers the engine itself starts after the registrations, in this order.
enum EEngineStart {
    ENGINE_START_SCRIPTS,
    ENGINE_START_INPUT,
    ENGINE_START_KEYBINDINGS,
    ENGINE_NUM_STARTS
};

typedef void (*EngineFunction)();

// Plugs a manager's registration into its slot (null empties it).
void Engine_SetRegistration(EEngineRegistration slot, EngineFunction function);
// Plugs a manager's start-up into its slot.
void Engine_SetStart(EEngineStart slot, EngineFunction function);
// The script manager's shutdown, run first by Engine_Shutdown.
void Engine_SetScriptShutdown(EngineFunction function);

// Graphics resources, in the order they are released: every holder goes
// before what it holds (live systems hold shaders, fonts hold shaders and
// buffers, shaders hold textures), and the renderer and the state record go
// last. Reloading runs the slots the other way round.
enum EEngineGraphics {
    ENGINE_GRAPHICS_PARTICLES,
    ENGINE_GRAPHICS_FONTS,
    ENGINE_GRAPHICS_MODELS,   // instances hold buffers, meshes hold shaders
    ENGINE_GRAPHICS_SHADERS,
    ENGINE_GRAPHICS_PROGRAMS, // held by GLSL stages: after the shaders
    ENGINE_GRAPHICS_TEXTURES,
    ENGINE_GRAPHICS_BUFFERS,
    ENGINE_GRAPHICS_RENDERER,
    ENGINE_GRAPHICS_STATES,
    ENGINE_NUM_GRAPHICS
};

struct EngineGraphics {
    EngineFunction release = nullptr; // frees what the subsystem holds of the GL context
    EngineFunction reload = nullptr;  // makes the built-ins and loads again; null: loaded on demand
    bool keptOnReload = false;        // lives through a reload (buffers, renderer, state record)
};

// Plugs a subsystem's graphics release and reload into its slot.
void Engine_SetGraphics(EEngineGraphics slot, const EngineGraphics& graphics);
// Releases every graphics resource in slot order, ending with the renderer's
// shutdown: the host's exit, or a GL context about to go. The context must be
// current.
void Engine_ReleaseGraphics();
// Drops what was loaded from files (slots not kept on reload, in slot order),
// runs afterRelease (null: nothing; a host with several GL contexts resets
// their state records there), then reloads in reverse slot order: textures'
// built-ins before the shaders that use them. The context must be current.
void Engine_ReloadGraphics(EngineFunction afterRelease);

void Engine_Initialize();
void Engine_BeginShutdown();
void Engine_Shutdown();

// Console control events (interrupt, terminate, hang-up): the signal handler
// only sets a flag; the main thread calls this to hand "quit" to the registry.
// Returns true when an event had arrived: the host then stops at its next
// chance. A second event does not wait for that: it ends the process at once.
bool Engine_PollControlEvents();

// The engine's console variables.
struct EngineVariables {
    int gamma = 0;                       // r_gamma, 0..100
    unsigned char draw2d = 1;            // r_draw2d
    unsigned char drawParticleBoxes = 0; // r_drawParticleBoxes
    unsigned char drawUI = 1;            // r_drawUI
    int mouseSensitivity = 1;            // g_mouseSensitivity, 1..20
};

// The frame hooks of a host with an engine window: every frame it calls the
// update hook with the clock's reading (milliseconds), then the render hook,
// which draws and ends the frame. The host installs its own scene; a mode
// that takes the window over (the sandbox) installs its steps and puts the
// previous hooks back when it ends. A null hook does nothing.
typedef void (*EngineUpdateHook)(long long nowMs);
typedef void (*EngineRenderHook)();

class CEngine : public CSingleton<CEngine> {
public:
    void Initialize();
    void Shutdown();
    void RegisterCommands();
    bool IsStarted() const { return m_started; }
    EngineVariables& Variables() { return m_variables; }

    // Each setter returns the hook it replaces.
    EngineUpdateHook SetUpdateHook(EngineUpdateHook hook);
    EngineRenderHook SetRenderHook(EngineRenderHook hook);
    EngineUpdateHook GetUpdateHook() const { return m_updateHook; }
    EngineRenderHook GetRenderHook() const { return m_renderHook; }
    // One frame of the host's loop: the update hook, then the render hook.
    void RunFrame(long long nowMs);

private:
    bool m_started = false;
    EngineVariables m_variables;
    EngineUpdateHook m_updateHook = nullptr;
    EngineRenderHook m_renderHook = nullptr;
};

inline CEngine& Engine()
{
    return CEngine::GetInstance();
}
