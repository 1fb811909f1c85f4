/*
 * Renders an effect through a CPreviewScene into numbered PNG frames or one sprite sheet, on a
 * clock of its own. SceneExport_Run checks the settings and the driver, makes the output folder
 * and a hidden folder inside it, and records the scene's view in a SavedView. It then installs
 * ExportClock and steps s_exportNow through the warm-up and each frame time, drawing and reading
 * back a frame at each. Files are written into the hidden folder and moved into place at the end,
 * or one by one with keepFinished. A failure or cancel removes whatever the final loop had moved.
 * The helpers before Run derive counts, times, steps and the layout from the settings alone.
 */
#include "scene/sceneexport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/console.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "particle/particleeffect.h"
#include "renderer/renderer.h"
#include "texture/image.h"

namespace {

// Effect time of the frame being drawn: the clock of the whole run.
long long s_exportNow = 0;

// The clock installed for the run: the scene reads exactly the time Run stored in s_exportNow
// before each Advance or DrawFrame.
long long ExportClock()
{
    return s_exportNow;
}

long long DurationMs(const SceneExportSettings& settings)
{
    // Seconds to whole milliseconds, rounded to nearest: 2.0 gives 2000, 0.0334 gives 33.
    return std::llround(settings.duration * 1000.0);
}

// The warm-up advances in the frames' own steps and lasts a whole number of
// them, so the simulation takes the same steps as in a run without warm-up
// that is that much longer.
long long WarmUpStep(const SceneExportSettings& settings)
{
    // A sheet splits the duration evenly over its cells: 2000 ms over 4 x 4 gives 125 ms. The max
    // keeps the step at least 1 when there are more cells than milliseconds, so the warm-up loop
    // always moves forward.
    if (settings.columns > 0 && settings.rows > 0)
        return std::max(1LL, DurationMs(settings) / (static_cast<long long>(settings.columns) * settings.rows));
    // 30 fps gives 33 ms; the inner max keeps an fps of 0 from dividing by zero.
    return std::max(1LL, 1000LL / std::max(settings.fps, 1));
}

// The frame the renderer has just finished, from its offscreen target (the
// attachment the scene was drawn into), or from the window without one.
bool ReadFrame(Image& frame)
{
    const Renderer& renderer = Renderer::GetInstance();
    const GLuint target = renderer.GetFrameBufferObject().GetId();
    StateManager& states = States();
    // With no offscreen target the read comes from the current read buffer, the window's.
    if (!states.Caps().framebufferObject || !target) {
        frame.ReadFrameBuffer();
        return !frame.IsEmpty();
    }
    states.BindFramebuffer(target);
    // The renderer may draw into one of several colour attachments; GetFrameTarget names the one
    // holding the finished frame.
    GL().ReadBuffer(GL_COLOR_ATTACHMENT0_EXT + renderer.GetFrameTarget());
    frame.ReadFrameBuffer();
    // The default framebuffer is bound again so that later drawing is not left aimed at the
    // target.
    states.BindFramebuffer(0);
    return !frame.IsEmpty();
}

// The largest frame side the driver draws into: the offscreen target's
// textures and depth buffer, and the viewport, must all hold it.
int DriverMaxSide()
{
    const GLFunctions& gl = GL();
    GLint texture = 0, renderBuffer = 0, viewport[2] = {0, 0};
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderBuffer);
    gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The smallest limit wins. A driver reporting 0 for one of them gives 0, which CheckDriver
    // treats as no limit.
    return std::min({static_cast<int>(texture), static_cast<int>(renderBuffer), static_cast<int>(viewport[0]),
                     static_cast<int>(viewport[1])});
}

// Whether the scene can draw and read back frames of the settings' size on
// the current context; otherwise false and the reason.
bool CheckDriver(const CPreviewScene& scene, const SceneExportSettings& settings, std::string& reason)
{
    // The same test ReadFrame makes: frames will come from the window, so only the scene's present
    // size can be read back. Run calls this before its Resize.
    if (!States().Caps().framebufferObject || !Renderer::GetInstance().GetFrameBufferObject().GetId()) {
        if (settings.width == scene.GetWidth() && settings.height == scene.GetHeight())
            return true;
        reason = "without framebuffer objects the frames must have the window's size, " +
                 std::to_string(scene.GetWidth()) + "x" + std::to_string(scene.GetHeight());
        return false;
    }
    const int side = DriverMaxSide();
    // Skipped when side is 0.
    if (side > 0 && (settings.width > side || settings.height > side)) {
        reason = "the graphics driver draws frames of at most " + std::to_string(side) + " pixels a side";
        return false;
    }
    return true;
}

// One frame at the clock's time: 24 bits over the scene's background, or
// 32 bits with the coverage solved from a render over black and one over white.
bool DrawFrame(CPreviewScene& scene, ESpriteSheetAlpha alpha, Image& frame)
{
    if (alpha == SPRITESHEET_OPAQUE) {
        // Opaque: one draw, with the background and grid as the scene has them.
        scene.DrawFrame(false);
        return ReadFrame(frame);
    }
    // The second draw is at the same time: the scene does not advance again.
    Image overBlack, overWhite;
    // The clear colour changed here stays set after the export ends; SavedView puts it back.
    scene.SetClearColor(0.0f, 0.0f, 0.0f);
    scene.DrawFrame(false);
    if (!ReadFrame(overBlack))
        return false;
    scene.SetClearColor(1.0f, 1.0f, 1.0f);
    scene.DrawFrame(false);
    if (!ReadFrame(overWhite))
        return false;
    if (!SpriteSheet_SolveAlpha(overBlack, overWhite, frame))
        return false;
    // The solved colours are treated as premultiplied; a straight export divides the coverage out
    // of them.
    if (alpha == SPRITESHEET_STRAIGHT)
        SpriteSheet_Unpremultiply(frame);
    return true;
}

bool SaveFrame(const Image& frame, const std::string& path)
{
    // 32-bit images (alpha frames, or a sheet built from them) go through the writer that keeps
    // the alpha channel.
    return frame.bitsPerPixel == 32 ? frame.SavePNGWithAlpha(path.c_str(), true) : frame.SavePNG(path.c_str(), true);
}

bool WriteText(const std::string& path, const std::string& text)
{
    // Binary mode, so the bytes land unchanged.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Console().PrintError("Unable to write %s: %s.\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose is checked too, since buffered bytes are only flushed there. A partial file stays in
    // the hidden folder, where Run's final loop removes it.
    if (std::fclose(file) != 0 || !written) {
        Console().PrintError("Unable to write %s.\n", path.c_str());
        return false;
    }
    return true;
}

// The scene's settings that an export changes: its size, its camera, and
// with alpha the background, the grid and the clear colour.
struct SavedView {
    // Records the scene's state when built. The destructor restores it on every way out of Run
    // after the SavedView is made, failure and cancel included.
    explicit SavedView(CPreviewScene& scene)
        : m_scene(scene),
          m_width(scene.GetWidth()),
          m_height(scene.GetHeight()),
          m_background(scene.GetBackground()),
          m_grid(scene.GetShowGrid())
    {
        std::copy(scene.GetClearColor(), scene.GetClearColor() + 3, m_clearColor);
        std::copy(scene.GetPan(), scene.GetPan() + 3, m_pan);
        std::copy(scene.GetRotation(), scene.GetRotation() + 3, m_rotation);
    }
    ~SavedView()
    {
        // Resize runs only on a change, as it rebuilds the perspective, the viewport and the
        // offscreen target.
        if (m_scene.GetWidth() != m_width || m_scene.GetHeight() != m_height)
            m_scene.Resize(m_width, m_height);
        m_scene.SetBackground(m_background);
        m_scene.SetShowGrid(m_grid);
        m_scene.SetClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2]);
        std::copy(m_pan, m_pan + 3, m_scene.GetPan());
        std::copy(m_rotation, m_rotation + 3, m_scene.GetRotation());
    }
    CPreviewScene& m_scene;
    int m_width, m_height;
    int m_background;
    bool m_grid;
    float m_clearColor[3];
    float m_pan[3];
    float m_rotation[3];
};

} // namespace

bool SceneExport_IsSheet(const SceneExportSettings& settings)
{
    // Both must be positive; a zero in either means numbered frames.
    return settings.columns > 0 && settings.rows > 0;
}

int SceneExport_GetFrameCount(const SceneExportSettings& settings)
{
    if (SceneExport_IsSheet(settings))
        return settings.columns * settings.rows;
    // 2.0 s at 30 fps gives 60 frames; 0.01 s at 30 fps rounds to 0, which is raised to 1.
    return std::max(1, static_cast<int>(std::round(settings.duration * settings.fps)));
}

long long SceneExport_GetFrameTime(const SceneExportSettings& settings, int k)
{
    if (SceneExport_IsSheet(settings))
        return static_cast<long long>(k) * DurationMs(settings) / SceneExport_GetFrameCount(settings);
    // At 30 fps, frames 1, 2 and 3 fall at 33, 66 and 100 ms.
    return static_cast<long long>(k) * 1000 / settings.fps;
}

long long SceneExport_GetWarmUp(const CParticleEffect& effect, const SceneExportSettings& settings)
{
    // 0 when the effect has no system with a definition.
    long long longest = 0;
    for (int i = 0; i < effect.GetNumSystems(); ++i) {
        const ParticleEffectSystem* system = effect.GetSystem(i);
        if (system && system->definition)
            longest = std::max(longest, system->definition->GetLongestLifeMs());
    }
    const long long step = WarmUpStep(settings);
    // Rounded up to whole steps: a longest life of 1500 ms with 33 ms steps gives 1532 / 33 = 46
    // steps, 1518 ms.
    return (longest + step - 1) / step * step;
}

SpriteSheetLayout SceneExport_GetLayout(const SceneExportSettings& settings)
{
    SpriteSheetLayout layout;
    layout.frameWidth = settings.width;
    layout.frameHeight = settings.height;
    // A frames export still yields a layout of at least one cell each way.
    layout.columns = std::max(settings.columns, 1);
    layout.rows = std::max(settings.rows, 1);
    layout.frameCount = SceneExport_GetFrameCount(settings);
    // Frames per second of the flipbook: 16 cells over 2 s gives 8.
    layout.fps = settings.duration > 0 ? layout.frameCount / settings.duration : 0;
    layout.loop = settings.loop;
    layout.alpha = settings.alpha;
    return layout;
}

bool SceneExport_Check(const SceneExportSettings& settings, std::string& reason)
{
    if (settings.width < 1 || settings.height < 1 || settings.width > PREVIEWSCENE_MAX_SIZE ||
        settings.height > PREVIEWSCENE_MAX_SIZE) {
        reason = "the frame size must be 1 to " + std::to_string(PREVIEWSCENE_MAX_SIZE) + " pixels each way";
        return false;
    }
    // NaN fails !(x > 0), and isfinite rejects infinities in every component, angles included.
    if (settings.useOrbit && (!(settings.orbit[2] > 0) || !std::isfinite(settings.orbit[0]) ||
                              !std::isfinite(settings.orbit[1]) || !std::isfinite(settings.orbit[2]))) {
        reason = "the camera's distance must be above 0";
        return false;
    }
    // Written as !(duration > 0) so NaN is refused as well.
    if (!(settings.duration > 0) || !std::isfinite(settings.duration)) {
        reason = "the duration must be above 0 seconds";
        return false;
    }
    if (SceneExport_IsSheet(settings)) {
        // Bounding each side first keeps columns x rows within int, at most 1024 x 1024 = 1048576.
        if (settings.columns > SCENEEXPORT_MAX_CELLS || settings.rows > SCENEEXPORT_MAX_CELLS) {
            reason = "a sheet has at most " + std::to_string(SCENEEXPORT_MAX_CELLS) + " columns and rows";
            return false;
        }
        return SpriteSheet_CheckLayout(SceneExport_GetLayout(settings), reason);
    }
    if (settings.fps < 1 || settings.fps > SCENEEXPORT_MAX_FPS) {
        reason = "the frame rate must be 1 to " + std::to_string(SCENEEXPORT_MAX_FPS);
        return false;
    }
    // Checked in double before any int cast, using the same rounding as GetFrameCount, so a huge
    // product cannot overflow.
    if (std::round(settings.duration * settings.fps) > SCENEEXPORT_MAX_FRAMES) {
        reason = "more than " + std::to_string(SCENEEXPORT_MAX_FRAMES) + " frames asked for";
        return false;
    }
    return true;
}

bool SceneExport_MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Each prefix ending before a '/' is visited, plus the whole path (i == size). "out/a/b" tries
    // "out", "out/a", "out/a/b". Starting at 1 skips the empty prefix of an absolute path.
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
        // EEXIST is accepted when the folder appears between the stat and the mkdir.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

ESceneExportResult SceneExport_Run(CPreviewScene& scene, CParticleEffect& effect, const SceneExportSettings& settings,
                                   const std::string& folder, const SceneExportProgress& progress,
                                   std::vector<std::string>* written)
{
    // Cleared first; afterwards it receives only files that remain in the output folder.
    if (written)
        written->clear();
    std::string reason;
    // Both checks come before any file or scene change; the driver is checked against the scene's
    // size before the Resize.
    if (!SceneExport_Check(settings, reason) || !CheckDriver(scene, settings, reason)) {
        Console().PrintError("Unable to export: %s.\n", reason.c_str());
        return SCENEEXPORT_FAILED;
    }
    if (!SceneExport_MakeFolders(folder)) {
        Console().PrintError("Unable to make the folder %s.\n", folder.c_str());
        return SCENEEXPORT_FAILED;
    }
    std::string hidden = folder + "/.export-XXXXXX";
    // mkdtemp replaces the XXXXXX in the string's own buffer, so hidden then names the created
    // folder.
    if (!mkdtemp(&hidden[0])) {
        Console().PrintError("Unable to write into %s: %s.\n", folder.c_str(), std::strerror(errno));
        return SCENEEXPORT_FAILED;
    }

    const bool isSheet = SceneExport_IsSheet(settings);
    const int count = SceneExport_GetFrameCount(settings);
    CSpriteSheet sheet;
    if (isSheet)
        sheet.Create(SceneExport_GetLayout(settings));

    SavedView saved(scene);
    if (settings.width != scene.GetWidth() || settings.height != scene.GetHeight())
        scene.Resize(settings.width, settings.height);
    if (settings.useOrbit)
        scene.SetOrbit(settings.orbit[0], settings.orbit[1], settings.orbit[2]);
    if (settings.alpha != SPRITESHEET_OPAQUE) {
        scene.SetBackground(BACKGROUND_NONE);
        scene.SetShowGrid(false);
    }
    const ClockFunction previousClock = Clock_Install(ExportClock);
    s_exportNow = 0;
    // Seeded before Emit so that the emission's random draws follow the seed too.
    std::srand(settings.seed);
    scene.Emit(&effect);
    const long long warmUp = settings.loop ? SceneExport_GetWarmUp(effect, settings) : 0;
    const long long step = WarmUpStep(settings);
    // Emit happened at 0, so the warm-up starts one step later and stops short of warmUp. With
    // 1518 and 33 it advances at 33 up to 1485, and frame 0 is drawn at 1518.
    for (long long t = step; t < warmUp; t += step) {
        s_exportNow = t;
        scene.Advance();
    }

    std::vector<std::string> names; // in the hidden folder, then in place
    ESceneExportResult result = SCENEEXPORT_DONE;
    // The result in the condition stops the loop after a cancel.
    for (int k = 0; k < count && result == SCENEEXPORT_DONE; ++k) {
        s_exportNow = warmUp + SceneExport_GetFrameTime(settings, k);
        Image frame;
        if (!DrawFrame(scene, settings.alpha, frame)) {
            Console().PrintError("Unable to read frame %i back.\n", k);
            result = SCENEEXPORT_FAILED;
            break;
        }
        if (isSheet) {
            sheet.Place(k, frame);
        } else {
            char name[32];
            // Five digits cover every frame index up to SCENEEXPORT_MAX_FRAMES - 1.
            std::snprintf(name, sizeof(name), "frame%05i.png", k);
            if (!SaveFrame(frame, hidden + "/" + name)) {
                result = SCENEEXPORT_FAILED;
            } else if (settings.keepFinished) {
                const std::string to = folder + "/" + name;
                if (std::rename((hidden + "/" + name).c_str(), to.c_str()) != 0) {
                    Console().PrintError("Unable to move %s into %s: %s.\n", name, folder.c_str(),
                                         std::strerror(errno));
                    result = SCENEEXPORT_FAILED;
                } else if (written) {
                    written->push_back(to);
                }
            }
            // Names kept here are frames still in the hidden folder, left for the final loop to
            // move or delete.
            if (!settings.keepFinished || result != SCENEEXPORT_DONE)
                names.push_back(name);
        }
        // Called only after a frame has been stored successfully; false cancels.
        if (result == SCENEEXPORT_DONE && progress && !progress(k + 1, count))
            result = SCENEEXPORT_CANCELLED;
    }
    // The host's clock is back before any file writing, which reads no clock.
    Clock_Install(previousClock);

    if (result == SCENEEXPORT_DONE && isSheet) {
        // Names are listed before saving, so a failed save's partial files are deleted by the loop
        // below.
        names.push_back("sheet.png");
        names.push_back("sheet.json");
        if (!SaveFrame(sheet.GetImage(), hidden + "/sheet.png") ||
            !WriteText(hidden + "/sheet.json", SpriteSheet_DescribeJson(sheet.GetLayout(), "sheet.png")))
            result = SCENEEXPORT_FAILED;
    }
    std::vector<std::string> moved; // by this loop: taken back when a later move fails
    for (const std::string& name : names) {
        const std::string from = hidden + "/" + name;
        const std::string to = folder + "/" + name;
        // Once the result is no longer DONE, each remaining file is deleted from the hidden folder
        // instead of moved.
        if (result == SCENEEXPORT_DONE && std::rename(from.c_str(), to.c_str()) == 0) {
            moved.push_back(to);
            continue;
        }
        if (result == SCENEEXPORT_DONE) {
            Console().PrintError("Unable to move %s into %s: %s.\n", name.c_str(), folder.c_str(),
                                 std::strerror(errno));
            result = SCENEEXPORT_FAILED;
        }
        std::remove(from.c_str());
    }
    // Only this loop's moves are undone; frames moved one by one under keepFinished stay, together
    // with their paths in written.
    if (result != SCENEEXPORT_DONE) {
        for (const std::string& path : moved)
            std::remove(path.c_str());
        moved.clear();
    }
    if (written)
        written->insert(written->end(), moved.begin(), moved.end());
    // rmdir succeeds only on an empty folder; by now every name has been moved or deleted.
    rmdir(hidden.c_str());
    return result;
}
