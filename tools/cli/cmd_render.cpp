// vorlume-cli render: runs an effect file as the editor's preview does and
// writes every frame as a numbered PNG ("frame00000.png", ...), with no
// window and no display server.
//
// The effect runs on a fixed clock: frame k is drawn at k x 1000 / fps
// milliseconds of effect time, whatever the wall clock says, and the C random
// generator is seeded with the --seed value. Together with the software rasterizer that
// makes the same file and options give byte-identical frames, which is what
// the image tests compare against references.
//
// The frame is the preview's: the background, the orbit camera looking at the
// origin (pitch, yaw, distance), the particle manager's update and drawing,
// the renderer's end of frame; the window is then read and written.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "cli/cli.h"
#include "cli/cliscene.h"
#include "core/clocale.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "gui/font.h"
#include "particle/particleeffect.h"
#include "particle/particlemanager.h"
#include "particle/particlesystem.h"
#include "platform/offscreencontext.h"
#include "gl/buffermanager.h"
#include "renderer/camera.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "shader/shaderstage.h"
#include "texture/image.h"
#include "texture/texturemanager.h"

#define RENDER_MAX_FPS 1000       // frames per second of effect time; more is refused
#define RENDER_MAX_FRAMES 100000  // frames one run writes; a longer run is refused

namespace {

const char* const RENDER_USAGE =
    "usage: vorlume-cli render FILE.fx --out DIR [--size WxH] [--fps N] [--duration S] [--seed N]\n"
    "                          [--camera PITCH,YAW[,DISTANCE]] [--background grey|checker|gradient|R,G,B]\n"
    "                          [-e LINE]...   console lines run before the first frame\n";

// The view (size, camera, background) is the shared scene's.
struct RenderOptions : CliSceneView {
    std::string effect;
    std::string out;
    int fps = 30;
    double duration = 2.0;          // seconds of effect time
    unsigned seed = 0;
    std::vector<std::string> lines; // console lines (-e), run in order once the renderer is up
};

// Effect time of the frame being drawn, for the shader stages' animation.
long long s_nowMs = 0;

long long FixedClock()
{
    return s_nowMs;
}

// Numbers of the command line, read in the C locale; false unless the whole
// text is one number.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = CLocale_ToDouble(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

bool ParseList(const std::string& text, std::vector<double>& values)
{
    values.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        double value = 0;
        if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), value))
            return false;
        values.push_back(value);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool ParseOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] != '-') {
            if (!options.effect.empty()) {
                error = "only one effect file can be rendered";
                return false;
            }
            options.effect = arg;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "option " + arg + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        double number = 0;
        std::vector<double> list;
        if (arg == "-e") {
            options.lines.push_back(value);
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--size") {
            if (!CliScene_ParseSize(value, options.width, options.height)) {
                error = "--size takes WIDTHxHEIGHT, 1 to " + std::to_string(CLISCENE_MAX_SIZE) + " pixels each";
                return false;
            }
        } else if (arg == "--fps") {
            if (!ParseNumber(value, number) || number < 1 || number > RENDER_MAX_FPS || number != std::floor(number)) {
                error = "--fps takes a whole number from 1 to " + std::to_string(RENDER_MAX_FPS);
                return false;
            }
            options.fps = static_cast<int>(number);
        } else if (arg == "--duration") {
            if (!ParseNumber(value, number) || !(number > 0)) {
                error = "--duration takes a number of seconds above 0";
                return false;
            }
            options.duration = number;
        } else if (arg == "--seed") {
            if (!ParseNumber(value, number) || number < 0 || number > 4294967295.0 || number != std::floor(number)) {
                error = "--seed takes a whole number from 0 to 4294967295";
                return false;
            }
            options.seed = static_cast<unsigned>(number);
        } else if (arg == "--camera") {
            if (!ParseList(value, list) || list.size() < 2 || list.size() > 3 || (list.size() == 3 && !(list[2] > 0))) {
                error = "--camera takes PITCH,YAW or PITCH,YAW,DISTANCE (degrees, world units above 0)";
                return false;
            }
            for (size_t k = 0; k < list.size(); ++k)
                options.camera[k] = static_cast<float>(list[k]);
        } else if (arg == "--background") {
            if (value == "grey" || value == "gray") {
                options.background = BACKGROUND_PLAIN;
            } else if (value == "checker") {
                options.background = BACKGROUND_CHECKER;
            } else if (value == "gradient") {
                options.background = BACKGROUND_GRADIENT;
            } else if (ParseList(value, list) && list.size() == 3 && list[0] >= 0 && list[0] <= 1 && list[1] >= 0 &&
                       list[1] <= 1 && list[2] >= 0 && list[2] <= 1) {
                options.background = BACKGROUND_PLAIN;
                for (int k = 0; k < 3; ++k)
                    options.clearColor[k] = static_cast<float>(list[k]);
            } else {
                error = "--background takes grey, checker, gradient or R,G,B (0 to 1 each)";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (options.effect.empty()) {
        error = "no effect file given";
        return false;
    }
    if (options.out.empty()) {
        error = "--out DIR is required";
        return false;
    }
    const double frames = std::round(options.duration * options.fps);
    if (frames > RENDER_MAX_FRAMES) {
        error = "more than " + std::to_string(RENDER_MAX_FRAMES) + " frames asked for";
        return false;
    }
    return true;
}

// mkdir -p: every missing folder of the path.
bool MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        struct stat info;
        if (stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return false;
            continue;
        }
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

int Cli_Render(const CliOptions& cliOptions, const std::vector<std::string>& args)
{
    RenderOptions options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "vorlume-cli render: %s\n%s", error.c_str(), RENDER_USAGE);
        return 2;
    }
    if (!MakeFolders(options.out)) {
        std::fprintf(stderr, "vorlume-cli render: cannot make the output folder %s\n", options.out.c_str());
        return 1;
    }

    if (!Cli_StartEngine(cliOptions)) {
        std::fprintf(stderr, "vorlume-cli render: cannot open the data folder %s\n", cliOptions.dataDir.c_str());
        Cli_StopEngine();
        return 1;
    }
    COffscreenContext context;
    if (!context.Create(options.width, options.height) || !context.MakeCurrent()) {
        Console().PrintError("No OpenGL context for rendering: %s\n", context.Error().c_str());
        Cli_StopEngine();
        return 1;
    }

    Renderer& renderer = Renderer::GetInstance();
    const uint32_t stateContext = CliScene_StartGraphics(options);
    // After the scene's start-up, so that a line can switch off what it
    // switched on (r_ext_shaderObjects 0 renders the fixed-function stages).
    for (const std::string& line : options.lines)
        Registry().Execute(line.c_str(), true);

    // Effect time, not wall time, from here on.
    ShaderStage_SetClock(FixedClock);
    std::srand(options.seed);

    int status = 0;
    CParticleEffect effect;
    if (!effect.Load(options.effect.c_str()) && effect.GetNumSystems() == 0) {
        Console().PrintError("Nothing to render in %s.\n", options.effect.c_str());
        status = 1;
    }
    Camera camera;
    camera.SetPosition(0.0f, 0.0f, options.camera[2]);
    const int frames = std::max(1, static_cast<int>(std::round(options.duration * options.fps)));
    if (status == 0) {
        // Every system starts at effect time 0. An effect instance would take
        // its start time from the wall clock; with nothing to move, the
        // manager alone can hold the systems.
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        CParticleManager& particles = ParticleManager();
        particles.Reset();
        for (int i = 0; i < effect.GetNumSystems(); ++i) {
            CParticleSystem* system = effect.CreateInstance(i, origin, 0.0f);
            if (system)
                particles.Add(system);
        }
        Console().Print(" ^5- ^15Rendering ^13%i^15 frame(s); an interrupt stops after the current one\n", frames);
        for (int k = 0; k < frames && status == 0; ++k) {
            // An interrupt stops the run between frames; a second one during
            // a long frame ends the process without waiting for it.
            if (Engine_PollControlEvents()) {
                Console().PrintError("Rendering interrupted after %i of %i frame(s).\n", k, frames);
                status = 1;
                break;
            }
            s_nowMs = static_cast<long long>(k) * 1000 / options.fps;
            CliScene_DrawFrame(options, stateContext, camera, s_nowMs);
            renderer.EndFrame(false);
            Image image;
            image.ReadFrameBuffer();
            char name[32];
            std::snprintf(name, sizeof(name), "/frame%05i.png", k);
            if (!image.SavePNG((options.out + name).c_str(), true))
                status = 1;
        }
    }
    if (status == 0)
        Console().Print("^15Rendered ^13%i^15 frame(s) of ^13%s^15 into ^13%s\n", frames, options.effect.c_str(),
                        options.out.c_str());

    ShaderStage_SetClock(nullptr);
    renderer.SetCamera(nullptr);
    Engine_ReleaseGraphics();
    context.Destroy();
    Cli_StopEngine();
    return status;
}
