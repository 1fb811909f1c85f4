// CPreviewScene: the picture of an effect as the editor's preview shows it,
// drawn the same way by every host (the editor's preview canvas,
// `vorlume-cli render` and `vorlume-cli play`), so that a reference image of
// one host checks what the others show.
//
// A frame: the renderer's BeginFrame; the background (the grey clear colour,
// checkered cells of about 20 pixels, or a four-colour gradient); the orbit
// camera looking at the world origin,
//   view = T(-eye) x T(-pan) x Rx(pitch) x Ry(yaw) x Rz(roll), eye (0, 0, 20);
// the ground grid on y = 0; the particle manager advanced to the clock's time
// (core/clock.h) with the emitter moved along its path; the particle manager's
// drawing; and the renderer's EndFrame with its overlays (console, statistics).
//
// Time is the clock's, never an argument: the host decides what time it is by
// the clock it installs. The manager is advanced once per distinct reading, so
// a frame drawn again at the same time (a paused preview repainting) shows
// the same particles, and Advance lets a host take fixed steps between two
// drawn frames without drawing them.
//
// The emitter travels with the clock: none, a line (x = sin(a) x radius) or a
// circle (x = sin(a) x radius, z = cos(a) x radius), a = 2 pi x t x frequency,
// one cycle a second on a radius of 20 world units.
//
// StartGraphics and the drawing need the host's GL context current; the view
// settings and Advance need none. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "particle/particlemanager.h"
#include "renderer/camera.h"

class CEffectInstance;
class CParticleEffect;

#define PREVIEWSCENE_MAX_SIZE 4096     // pixels per side of a host's frame; larger sizes are refused
#define PREVIEWSCENE_EYE_DISTANCE 20.0f // the camera record's eye, world units from the origin

enum EBackgroundMode {
    BACKGROUND_NONE = 0,      // the clear colour
    BACKGROUND_CHECKERED = 1, // cells of about 20 pixels in two colours
    BACKGROUND_GRADIENT = 2,  // red, yellow, blue, green corners
};

enum EMovementMode {
    MOVEMENT_NONE = 0,
    MOVEMENT_LINE = 1,   // x = sin(a) * radius
    MOVEMENT_CIRCLE = 2, // x = sin(a) * radius, z = cos(a) * radius
};

// Reads "WIDTHxHEIGHT" (whole numbers, 1..PREVIEWSCENE_MAX_SIZE each); false
// and nothing changed otherwise.
bool PreviewScene_ParseSize(const std::string& text, int& width, int& height);

class CPreviewScene {
public:
    CPreviewScene();

    // The graphics start of a host's first frame, on the current context:
    // the screen size and depth, the renderer, the shaders, a state context of
    // its own (made current and synchronised with GL), client-memory vertex
    // arrays (no vertex buffer objects), GLSL when present, the perspective
    // (60 degrees, near 1, far 10000), the clear colour and the viewport.
    void StartGraphics(int width, int height);
    bool IsStarted() const { return m_started; }
    // The state manager record of StartGraphics; -1 before it.
    int GetStateContext() const { return m_stateContext; }
    // A new frame size: the perspective, the viewport, and once started the
    // renderer's offscreen target.
    void Resize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Restarts the effect: the particle manager is reset and, when the effect
    // has systems, a fresh instance starts at the origin at the clock's time.
    // Returns its id (0 for none).
    EffectInstanceId Emit(CParticleEffect* effect);
    // The instance of the last Emit while the particle manager keeps it, else null.
    CEffectInstance* GetInstance() const;
    void ForgetInstance() { m_instance = 0; }

    // Advances the particle manager to the clock's time and moves the
    // emitter; nothing when the manager has already been advanced to it since
    // the last Emit. The view is set first, as the systems read it.
    void Advance();
    // One frame at the clock's time, up to and including the renderer's
    // EndFrame (swap: the renderer swaps the window).
    void DrawFrame(bool swap);

    // View settings.
    void SetBackground(int mode) { m_background = mode; }
    int GetBackground() const { return m_background; }
    void SetClearColor(float r, float g, float b);
    const float* GetClearColor() const { return m_clearColor; }
    void SetMovement(int mode) { m_movement = mode; }
    int GetMovement() const { return m_movement; }
    void SetShowGrid(bool show) { m_showGrid = show; }
    bool GetShowGrid() const { return m_showGrid; }
    // The orbit as angles and a distance from the origin: rotation (pitch,
    // yaw, 0) and a pan along z that puts the eye at that distance.
    void SetOrbit(float pitch, float yaw, float distance);
    // Pitch 20, yaw 0, roll 0, pan 0.
    void ResetView();
    float* GetPan() { return m_pan; }
    const float* GetPan() const { return m_pan; }
    float* GetRotation() { return m_rotation; }
    const float* GetRotation() const { return m_rotation; }
    Camera& GetCamera() { return m_camera; }

    // The view matrix (column-major) for the current pan and rotation.
    void BuildViewMatrix(float view[16]) const;
    // Where the movement puts the emitter at timeMs.
    void GetEmitterOffset(long long timeMs, float position[3]) const;

private:
    void SetView();
    void DrawBackground();
    void DrawCheckered();
    void DrawGradient();
    void DrawGrid();

    bool m_started = false;
    int m_stateContext = -1;
    int m_width = 640;
    int m_height = 480;
    Camera m_camera;                               // the record the renderer reads; eye (0, 0, 20)
    EffectInstanceId m_instance = 0;               // by id: the manager owns instances
    bool m_advanced = false;                       // the manager has been advanced since the last Emit ...
    long long m_advancedTo = 0;                    // ... to this time, ms
    bool m_showGrid = true;
    float m_gridSpacing = 10.0f;                   // world units
    float m_pan[3] = {0.0f, 0.0f, 0.0f};           // world units
    float m_rotation[3] = {20.0f, 0.0f, 0.0f};     // degrees about x, y, z
    int m_background = BACKGROUND_NONE;
    float m_clearColor[3] = {0.5f, 0.5f, 0.5f};    // mid grey
    int m_movement = MOVEMENT_NONE;
    float m_movementFrequency = 0.001f;            // cycles per millisecond
    float m_movementRadius = 20.0f;                // world units
};
