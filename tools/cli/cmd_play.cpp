// vorlume-cli play: an effect in the engine's own window, with the engine's
// console and key bindings.
//
//   vorlume-cli play FILE.fx [--size WxH] [--fullscreen] [-e LINE]...
//
// The window is an SDL 1.2 window with an OpenGL context of SDL's making; the
// renderer swaps it through the swap function installed here. Each frame
// hands the window's events to the input manager, restarts the effect when
// its instance has died, and draws the preview scene (scene/previewscene.h)
// on the engine clock, real time, with the frame-rate panel on.
//
// The frame is the engine's two hooks (core/engine.h), which the window sets
// to its own scene: sandbox mode, started from the console (Sandbox_Enable)
// or by `vorlume-cli sandbox`, installs its own steps there and its key
// handler on the input manager, and puts them back when it ends.
//
// Keys go through the host's console hook (input/hosthook.h): backquote opens
// the console, typed lines run in it, and with the console closed the key
// bindings run. The -e lines run in the console after the first frame, as
// `console` runs them; the console command `quit`, the window's close button
// and an interrupt end the loop. With no display to open a window on, play
// says so and exits with 1.
//
// Sound starts once the window is open and stops before the engine does; a
// machine without an audio device is told so on the console and the effect
// plays silent.
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "gl/glextensions.h"
#include "gui/font.h"
#include "input/hosthook.h"
#include "input/inputmanager.h"
#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "renderer/consoleview.h"
#include "renderer/renderer.h"
#include "sandbox/sandbox.h"
#include "scene/previewscene.h"
#include "sound/soundmanager.h"

#define PLAY_MIN_FRAME_MS 10 // shortest frame; the loop sleeps away the rest, so an idle window leaves the CPU alone

namespace {

const char* const PLAY_USAGE = "usage: vorlume-cli play FILE.fx [--size WxH] [--fullscreen] [-e LINE]...\n";
const char* const PLAY_FONT = "fonts/normal_bold.font"; // the console's text

bool s_quit = false; // set by the quit command and the close button

// The window's own frame: the engine's hooks while no mode has taken the
// window over (sandbox mode installs its own and puts these back).
CPreviewScene* s_scene = nullptr;
CParticleEffect* s_effect = nullptr; // null: nothing to play
EffectInstanceId s_instance = 0;

void WindowUpdate(long long)
{
    if (s_effect && !ParticleManager().IsInstanceAlive(s_instance))
        s_instance = s_scene->Emit(s_effect);
}

void WindowRender()
{
    s_scene->DrawFrame(true);
}

void Cmd_Quit()
{
    s_quit = true;
}

bool SwapWindow()
{
    SDL_GL_SwapBuffers();
    return true;
}

// The file name without its folders, for the window title.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the window with a double-buffered RGBA context with depth and
// stencil, the visual the renderer's offscreen target expects. Error gets
// SDL's reason on failure.
bool OpenWindow(const EngineWindowOptions& options, std::string& error)
{
    // The compatibility library would draw the application into a
    // framebuffer object of its own and scale that into the window at each
    // swap. The renderer binds framebuffer 0 through GLEW's entry points,
    // which the library never sees, so the window would only ever show the
    // library's empty framebuffer: the window is drawn into directly.
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_OPENGL | (options.fullscreen ? SDL_FULLSCREEN : 0);
    if (!SDL_SetVideoMode(options.width, options.height, 0, flags)) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_WM_SetCaption(options.title.c_str(), options.title.c_str());
    return true;
}

// Hands every waiting window event to the input manager; the close button quits.
void PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            s_quit = true;
        else
            InputManager().ProcessEvent(event);
    }
    if (Engine_PollControlEvents())
        s_quit = true;
}

} // namespace

bool Cli_ParseWindowOptions(const std::vector<std::string>& args, EngineWindowOptions& options,
                            std::vector<std::string>& files, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--fullscreen") {
            options.fullscreen = true;
            continue;
        }
        if (arg.empty() || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg != "--size" && arg != "-e") {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "option " + arg + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (arg == "-e") {
            options.lines.push_back(value);
        } else if (!PreviewScene_ParseSize(value, options.width, options.height)) {
            error = "--size takes WIDTHxHEIGHT, 1 to " + std::to_string(PREVIEWSCENE_MAX_SIZE) + " pixels each";
            return false;
        }
    }
    return true;
}

int Cli_Play(const CliOptions& cliOptions, const std::vector<std::string>& args)
{
    EngineWindowOptions options;
    std::vector<std::string> files;
    std::string error;
    if (Cli_ParseWindowOptions(args, options, files, error) && files.size() != 1)
        error = files.empty() ? "no effect file given" : "only one effect file can be played";
    if (!error.empty()) {
        std::fprintf(stderr, "vorlume-cli play: %s\n%s", error.c_str(), PLAY_USAGE);
        return 2;
    }
    options.effect = files[0];
    options.title = "Vorlume - " + BaseName(options.effect);
    return Cli_RunEngineWindow(cliOptions, options, "play");
}

int Cli_RunEngineWindow(const CliOptions& cliOptions, const EngineWindowOptions& options, const char* command)
{
    std::string error;
    if (!Cli_StartEngine(cliOptions)) {
        std::fprintf(stderr, "vorlume-cli %s: cannot open the data folder %s\n", command, cliOptions.dataDir.c_str());
        Cli_StopEngine();
        return 1;
    }
    // The effect is read before any window opens: a file with nothing to
    // show ends the run without one.
    CParticleEffect effect;
    if (!options.effect.empty() && !effect.Load(options.effect.c_str()) && effect.GetNumSystems() == 0) {
        Console().PrintError("Nothing to play in %s.\n", options.effect.c_str());
        Cli_StopEngine();
        return 1;
    }
    if (!OpenWindow(options, error)) {
        Console().PrintError("No display to open the engine window on: %s\n", error.c_str());
        Cli_StopEngine();
        return 1;
    }
    const char* glewError = "";
    if (!GLExtensions_Load(&glewError)) {
        Console().PrintError("No OpenGL entry points for the engine window: %s\n", glewError);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Cli_StopEngine();
        return 1;
    }

    // Initialize reports a missing device itself; the effect plays without sound.
    SoundManager& sound = SoundManager::GetInstance();
    sound.Initialize();

    Renderer& renderer = Renderer::GetInstance();
    renderer.SetSwapFunction(SwapWindow);
    GetScreenInfo().fullScreen = options.fullscreen;
    CPreviewScene scene;
    scene.StartGraphics(options.width, options.height);
    renderer.Variables().drawFPS = true;
    ConsoleView_SetFont(GetFont(PLAY_FONT));
    const InputEventHook previousHook = InputManager().SetEventHook(InputHost_ConsoleHook);
    s_quit = false;
    const bool ownQuit = Registry().AddCommand("quit", Cmd_Quit) != nullptr;
    if (!ownQuit)
        Console().PrintWarning("The console's quit command is taken; close the window to quit.\n");

    s_scene = &scene;
    s_effect = options.effect.empty() ? nullptr : &effect;
    s_instance = 0;
    const EngineUpdateHook previousUpdate = Engine().SetUpdateHook(WindowUpdate);
    const EngineRenderHook previousRender = Engine().SetRenderHook(WindowRender);
    bool linesRun = false;
    while (!s_quit) {
        const long long frameStart = Clock_RealTime();
        PumpEvents();
        if (s_quit)
            break;
        Engine().RunFrame(Clock_Now());

        if (!linesRun) {
            linesRun = true;
            for (const std::string& line : options.lines) {
                Console().ExecuteLine(line.c_str(), true);
                if (s_quit || Engine_PollControlEvents())
                    break;
            }
        }
        const long long spent = Clock_RealTime() - frameStart;
        if (!s_quit && spent < PLAY_MIN_FRAME_MS)
            SDL_Delay(static_cast<Uint32>(PLAY_MIN_FRAME_MS - spent));
    }

    // A mode still on gives the window back, and its model instance, before
    // the graphics go.
    if (Sandbox().IsEnabled())
        Sandbox().Disable();
    Engine().SetUpdateHook(previousUpdate);
    Engine().SetRenderHook(previousRender);
    s_scene = nullptr;
    s_effect = nullptr;
    InputManager().SetEventHook(previousHook);
    if (ownQuit)
        Registry().RemoveCommand("quit");
    ConsoleView_SetFont(nullptr);
    renderer.SetCamera(nullptr);
    Engine_ReleaseGraphics();
    renderer.SetSwapFunction(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sound.Shutdown();
    Cli_StopEngine();
    return 0;
}
