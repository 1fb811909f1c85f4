// vorlume-cli render: runs an effect file as the editor's preview does and
// writes every frame as a numbered PNG ("frame00000.png", ...), or with
// --sheet one flipbook sheet and its description, with no window and no
// display server. The rendering is the editor's Export (scene/sceneexport.h).
//
// The effect runs on a fixed clock: frame k is drawn at k x 1000 / fps
// milliseconds of effect time (a sheet spreads its frames over the
// duration), whatever the wall clock says, and the C random generator is
// seeded with the --seed value. Together with the software rasterizer that
// makes the same file and options give byte-identical frames, which is what
// the image tests compare against references.
//
// The frame is the editor preview's own (scene/previewscene.h): the
// background, the orbit camera looking at the origin (pitch, yaw, distance),
// the ground grid, the effect started as an instance at time 0 and advanced
// on the fixed clock, the renderer's end of frame; the renderer's offscreen
// target is then read and written.
#include <unistd.h>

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
#include "cli/clilog.h"
#include "core/clocale.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "gui/font.h"
#include "particle/particleeffect.h"
#include "scene/previewscene.h"
#include "scene/sceneexport.h"
#include "platform/offscreencontext.h"
#include "gl/buffermanager.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "texture/image.h"
#include "texture/texturemanager.h"

namespace {

const char* const RENDER_USAGE =
    "usage: vorlume-cli render FILE.fx --out DIR [--size WxH] [--fps N] [--duration S] [--seed N]\n"
    "                          [--camera PITCH,YAW[,DISTANCE]] [--background grey|checker|gradient|R,G,B]\n"
    "                          [--sheet COLSxROWS] [--alpha premultiplied|straight] [--loop]\n"
    "                          [-e LINE]...   console lines run before the first frame\n"
    "  --sheet  one PNG of COLSxROWS frames spread over the duration, row-major from the top left\n"
    "           (sheet.png), and sheet.json with its frame size, count, fps and layout\n"
    "  --alpha  a transparent background: each frame is drawn over black and over white and the\n"
    "           effect's coverage is solved from the two, for every kind of blending; light that\n"
    "           covers nothing counts with its brightness. RGBA PNGs, the colour premultiplied by\n"
    "           alpha or straight; the background and the grid are left out\n"
    "  --loop   the frames start after the effect's longest particle life, so a continuous\n"
    "           effect is already running and the flipbook loops without a pop\n";

struct RenderOptions {
    SceneExportSettings settings;    // size, fps, duration, seed, sheet, alpha, loop, camera
    int background = BACKGROUND_NONE;
    float clearColor[3] = {0.5f, 0.5f, 0.5f}; // the preview's mid grey
    std::string effect;
    std::string out;
    bool fpsGiven = false;
    bool backgroundGiven = false;
    std::vector<std::string> lines; // console lines (-e), run in order once the renderer is up
};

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
        if (arg == "--loop") {
            options.settings.loop = true;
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
            if (!PreviewScene_ParseSize(value, options.settings.width, options.settings.height)) {
                error = "--size takes WIDTHxHEIGHT, 1 to " + std::to_string(PREVIEWSCENE_MAX_SIZE) + " pixels each";
                return false;
            }
        } else if (arg == "--fps") {
            if (!ParseNumber(value, number) || number < 1 || number > SCENEEXPORT_MAX_FPS ||
                number != std::floor(number)) {
                error = "--fps takes a whole number from 1 to " + std::to_string(SCENEEXPORT_MAX_FPS);
                return false;
            }
            options.settings.fps = static_cast<int>(number);
            options.fpsGiven = true;
        } else if (arg == "--duration") {
            if (!ParseNumber(value, number) || !(number > 0)) {
                error = "--duration takes a number of seconds above 0";
                return false;
            }
            options.settings.duration = number;
        } else if (arg == "--seed") {
            if (!ParseNumber(value, number) || number < 0 || number > 4294967295.0 || number != std::floor(number)) {
                error = "--seed takes a whole number from 0 to 4294967295";
                return false;
            }
            options.settings.seed = static_cast<unsigned>(number);
        } else if (arg == "--camera") {
            if (!ParseList(value, list) || list.size() < 2 || list.size() > 3 || (list.size() == 3 && !(list[2] > 0))) {
                error = "--camera takes PITCH,YAW or PITCH,YAW,DISTANCE (degrees, world units above 0)";
                return false;
            }
            for (size_t k = 0; k < list.size(); ++k)
                options.settings.orbit[k] = static_cast<float>(list[k]);
        } else if (arg == "--sheet") {
            const size_t x = value.find('x');
            double columns = 0, rows = 0;
            if (x == std::string::npos || !ParseNumber(value.substr(0, x), columns) ||
                !ParseNumber(value.substr(x + 1), rows) || columns < 1 || rows < 1 ||
                columns > SCENEEXPORT_MAX_CELLS || rows > SCENEEXPORT_MAX_CELLS || columns != std::floor(columns) ||
                rows != std::floor(rows)) {
                error = "--sheet takes COLUMNSxROWS, 1 to " + std::to_string(SCENEEXPORT_MAX_CELLS) + " each";
                return false;
            }
            options.settings.columns = static_cast<int>(columns);
            options.settings.rows = static_cast<int>(rows);
        } else if (arg == "--alpha") {
            if (value == "premultiplied") {
                options.settings.alpha = SPRITESHEET_PREMULTIPLIED;
            } else if (value == "straight") {
                options.settings.alpha = SPRITESHEET_STRAIGHT;
            } else {
                error = "--alpha takes premultiplied or straight";
                return false;
            }
        } else if (arg == "--background") {
            options.backgroundGiven = true;
            if (value == "grey" || value == "gray") {
                options.background = BACKGROUND_NONE;
            } else if (value == "checker") {
                options.background = BACKGROUND_CHECKERED;
            } else if (value == "gradient") {
                options.background = BACKGROUND_GRADIENT;
            } else if (ParseList(value, list) && list.size() == 3 && list[0] >= 0 && list[0] <= 1 && list[1] >= 0 &&
                       list[1] <= 1 && list[2] >= 0 && list[2] <= 1) {
                options.background = BACKGROUND_NONE;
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
    if (options.fpsGiven && SceneExport_IsSheet(options.settings)) {
        error = "--sheet spreads its frames over --duration; --fps cannot be given with it";
        return false;
    }
    if (options.backgroundGiven && options.settings.alpha != SPRITESHEET_OPAQUE) {
        error = "--alpha renders without a background; --background cannot be given with it";
        return false;
    }
    return SceneExport_Check(options.settings, error);
}

} // namespace

int Cli_Render(const CliOptions& cliOptions, const std::vector<std::string>& args)
{
    RenderOptions options;
    options.settings.useOrbit = true; // the command line's camera is always an orbit, --camera or the default
    std::string error;
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "vorlume-cli render: %s\n%s", error.c_str(), RENDER_USAGE);
        return 2;
    }
    if (!Cli_CanRead(options.effect, error)) {
        std::fprintf(stderr, "vorlume-cli render: cannot read %s: %s\n", options.effect.c_str(), error.c_str());
        return 1;
    }
    if (!SceneExport_MakeFolders(options.out)) {
        std::fprintf(stderr, "vorlume-cli render: cannot make the output folder %s\n", options.out.c_str());
        return 1;
    }

    CCliLog log;
    if (!log.Open(cliOptions))
        return 2;
    if (!Cli_StartEngine(cliOptions)) {
        std::fprintf(stderr, "vorlume-cli render: cannot open the data folder %s\n", cliOptions.dataDir.c_str());
        Cli_StopEngine();
        return 1;
    }
    COffscreenContext context;
    const int width = options.settings.width, height = options.settings.height;
    if (!context.Create(width, height) || !context.MakeCurrent()) {
        Console().PrintError("No OpenGL context for rendering: %s\n", context.Error().c_str());
        Cli_StopEngine();
        return 1;
    }

    Renderer& renderer = Renderer::GetInstance();
    CPreviewScene scene;
    scene.SetBackground(options.background);
    scene.SetClearColor(options.clearColor[0], options.clearColor[1], options.clearColor[2]);
    scene.StartGraphics(width, height);
    // After the scene's start-up, so that a line can switch off what it
    // switched on (r_ext_shaderObjects 0 renders the fixed-function stages).
    for (const std::string& line : options.lines)
        Registry().Execute(line.c_str(), true);

    int status = 0;
    CParticleEffect effect;
    if (!effect.Load(options.effect.c_str()) && effect.GetNumSystems() == 0) {
        Console().PrintError("Nothing to render in %s.\n", options.effect.c_str());
        status = 1;
    }
    const int frames = SceneExport_GetFrameCount(options.settings);
    if (status == 0) {
        log.Result(" ^5- ^15Rendering ^13%i^15 frame(s); an interrupt stops after the current one\n", frames);
        // The progress line is for a person watching a terminal, and only
        // when the log does not run through it.
        const bool showProgress = !log.IsVerbose() && isatty(STDERR_FILENO);
        SceneExportSettings settings = options.settings;
        settings.keepFinished = true;
        const ESceneExportResult result = SceneExport_Run(
            scene, effect, settings, options.out, [&](int done, int total) {
                if (showProgress) {
                    std::fprintf(stderr, "\rframe %i of %i", done, total);
                    std::fflush(stderr);
                }
                // An interrupt stops the run between frames; a second one
                // during a long frame ends the process without waiting for it.
                if (!Engine_PollControlEvents())
                    return true;
                if (showProgress)
                    std::fprintf(stderr, "\n");
                Console().PrintError("Rendering interrupted after %i of %i frame(s).\n", done, total);
                return false;
            });
        if (showProgress && result == SCENEEXPORT_DONE)
            std::fprintf(stderr, "\r\033[K");
        status = result == SCENEEXPORT_DONE ? 0 : 1;
    }
    if (status == 0) {
        if (options.settings.loop)
            log.Result(" ^5- ^15Warm-up before the first frame: ^13%lld^15 ms\n",
                       SceneExport_GetWarmUp(effect, options.settings));
        if (SceneExport_IsSheet(options.settings))
            log.Result("^15Rendered ^13%i^15 frame(s) of ^13%s^15 into ^13%s/sheet.png\n", frames,
                       options.effect.c_str(), options.out.c_str());
        else
            log.Result("^15Rendered ^13%i^15 frame(s) of ^13%s^15 into ^13%s\n", frames, options.effect.c_str(),
                       options.out.c_str());
    }

    renderer.SetCamera(nullptr);
    Engine_ReleaseGraphics();
    context.Destroy();
    Cli_StopEngine();
    return status;
}
