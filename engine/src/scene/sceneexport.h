// Rendering an effect into files: numbered frames ("frame00000.png", ...) or
// one flipbook sheet ("sheet.png" and its description "sheet.json", see
// texture/spritesheet.h). `vorlume-cli render` and the editor's Export both
// come here, so the same settings give the same bytes from either.
//
// The effect runs on a fixed clock installed for the run (the previous clock
// is put back): the C random generator is seeded, the effect is emitted at
// time 0 and frame k is drawn at
//   frames: k x 1000 / fps ms, round(duration x fps) frames (at least 1);
//   sheet:  k x duration (ms) / (columns x rows), columns x rows frames;
// plus, with loop, the warm-up (SceneExport_GetWarmUp), so that a continuous
// effect is in its steady state from the first frame and the flipbook loops
// without the pop of an empty start.
//
// With alpha the scene's background and grid are left out and each frame is
// drawn twice at the same time, over black and over white; the coverage is
// solved from the two (SpriteSheet_SolveAlpha). That works for every blend a
// material may use, where blending alpha into the framebuffer would not: an
// additive sprite's texture alpha says nothing about what it covers. The
// images are 32-bit PNGs, premultiplied or straight.
//
// Frames are drawn at the export's size into the renderer's offscreen target
// and read back from it, never from the host's window: the editor exports at
// any size whatever its canvas measures, and gives the same bytes as the
// command line, whose window has the export's size. The scene's size, view
// settings and camera are put back afterwards, and the host's clock too.
//
// Files are written into a hidden folder inside the output folder and moved
// into place only when every one of them was written; a cancelled or failed
// export removes them, so the output folder never holds a partial result
// (with keepFinished, frames are moved one by one: never a half-written one).
//
// Needs the scene started on the current context; main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scene/previewscene.h"
#include "texture/spritesheet.h"

class CParticleEffect;

#define SCENEEXPORT_MAX_FPS 1000      // frames per second of effect time; more is refused
#define SCENEEXPORT_MAX_FRAMES 100000 // frames of one export; more are refused
#define SCENEEXPORT_MAX_CELLS 1024    // columns or rows of a sheet

struct SceneExportSettings {
    int width = 640;              // of each frame, pixels, 1..PREVIEWSCENE_MAX_SIZE
    int height = 480;
    int fps = 30;                 // frames: frames per second of effect time, 1..SCENEEXPORT_MAX_FPS
    double duration = 2.0;        // seconds of effect time, > 0
    unsigned seed = 0;            // of the C random generator
    int columns = 0;              // a sheet when both are > 0
    int rows = 0;
    ESpriteSheetAlpha alpha = SPRITESHEET_OPAQUE;
    bool loop = false;            // start after the warm-up
    // The camera: the scene's own view, or with useOrbit the orbit (pitch and
    // yaw in degrees, distance from the origin in world units, above 0).
    bool useOrbit = false;
    float orbit[3] = {20.0f, 0.0f, PREVIEWSCENE_EYE_DISTANCE};
    // Frames only: each frame is moved into place as soon as it is written,
    // and a cancel keeps the finished ones (the command line's interrupt).
    // Otherwise a cancel leaves nothing.
    bool keepFinished = false;
};

enum ESceneExportResult {
    SCENEEXPORT_DONE,
    SCENEEXPORT_CANCELLED, // the progress callback said stop
    SCENEEXPORT_FAILED,    // a file could not be written (the reason is on the console)
};

// Called after each frame with the frames done and the total; false cancels.
typedef std::function<bool(int done, int total)> SceneExportProgress;

// Whether the settings can be exported; otherwise false and the reason,
// worded for a user. Needs no GL context (what the driver can draw is only
// known to SceneExport_Run).
bool SceneExport_Check(const SceneExportSettings& settings, std::string& reason);
bool SceneExport_IsSheet(const SceneExportSettings& settings);
int SceneExport_GetFrameCount(const SceneExportSettings& settings);
// Effect time of frame k without the warm-up, ms.
long long SceneExport_GetFrameTime(const SceneExportSettings& settings, int k);
// The warm-up of a loop: the longest particle life among the effect's
// systems (0 for none), rounded up to a whole number of frame steps
// (1000 / fps ms, or a sheet's duration / frames), so the frames of a loop
// are those of a longer run without one. Ms.
long long SceneExport_GetWarmUp(const CParticleEffect& effect, const SceneExportSettings& settings);
// The flipbook's layout for the settings.
SpriteSheetLayout SceneExport_GetLayout(const SceneExportSettings& settings);

// Renders effect through scene into folder (made when missing). written
// receives the paths of the files in place after a success. Fails, leaving
// nothing, when the driver cannot draw frames of the size: without
// framebuffer objects frames are read from the host's window, so they must
// have the scene's present size.
ESceneExportResult SceneExport_Run(CPreviewScene& scene, CParticleEffect& effect, const SceneExportSettings& settings,
                                   const std::string& folder, const SceneExportProgress& progress,
                                   std::vector<std::string>* written = nullptr);

// mkdir -p: every missing folder of an operating-system path; false when one
// cannot be made or is a file.
bool SceneExport_MakeFolders(const std::string& path);
