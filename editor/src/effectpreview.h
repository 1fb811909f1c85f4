// CEffectPreview: the OpenGL canvas in the centre of the main frame.
//
// It owns the editor's GL context and starts the engine's GL side on its
// first frame. Every paint renders one frame, and so does a timer that fires
// 1 ms after the previous timer frame ended (as fast as the event loop allows
// while leaving it time for the toolkit's own drawing): background (none, checkered, gradient),
// the ground grid on y = 0, and the particle manager's live systems, seen
// through an orbit camera that circles the world origin at distance 20:
//   view = T(-eye) x T(-pan) x Rx(pitch) x Ry(yaw) x Rz(roll), eye (0, 0, 20)
// The mouse rotates (left: one degree per smoothed pixel), pans (right, or
// control with left) and dollies (middle, or shift with left); motion is
// smoothed over the last EFFECTPREVIEW_MOUSE_RING moves with weights 1/2,
// 1/4, ... counted from the newest ring position. The emitter can travel on a
// line or a circle (radius 20, one cycle per second of the tick count).
//
// The canvas writes three status fields of the main frame: the camera pan
// after every mouse event, the live system count and the frame rate every frame.
//
// It runs the document's effect: a new effect, a change of the systems and
// every property edit start the effect again as a fresh instance; curve edits
// show in the running systems, which read their definitions as they go.
//
// The preview owns the GL side of the engine: its first frame starts the
// renderer and loads the shaders; its destruction releases particles, fonts,
// shaders, textures and vertex buffers and shuts the renderer down while its
// context is still current.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/glcanvas.h>
#include <wx/timer.h>

#include "effectdocument.h"
#include "particle/particlemanager.h"

class CCanvasFrames;
class CEffectInstance;
class CMainFrame;

#define EFFECTPREVIEW_ID 12000      // window id and timer id
#define EFFECTPREVIEW_PERIOD 1      // ms from the end of one timer frame to the next
#define EFFECTPREVIEW_MOUSE_RING 10 // mouse moves in the smoothing ring

enum EBackgroundMode {
    BACKGROUND_NONE = 0,      // the grey clear colour
    BACKGROUND_CHECKERED = 1, // cells of about 20 pixels in two colours
    BACKGROUND_GRADIENT = 2,  // red, yellow, blue, green corners
};

enum EMovementMode {
    MOVEMENT_NONE = 0,
    MOVEMENT_LINE = 1,   // x = sin(a) * radius
    MOVEMENT_CIRCLE = 2, // x = sin(a) * radius, z = cos(a) * radius
};

class CEffectPreview : public wxGLCanvas, private CEffectDocumentListener {
public:
    // frame: the parent, whose status fields the preview writes.
    CEffectPreview(CMainFrame* frame, CEffectDocument& document);
    ~CEffectPreview() override;

    // Called after every load of the shaders (the first frame's, each reload).
    void SetShadersLoadedHandler(std::function<void()> handler) { m_shadersLoaded = std::move(handler); }

    void SetBackgroundMode(int mode);
    void SetMovementMode(int mode);
    // Pitch 20, yaw 0, roll 0, pan 0, all buttons released.
    void ResetView();
    // Restarts the document's effect as a fresh instance in the particle
    // manager; before the first frame has started the shader manager, the
    // first frame does it.
    void EmitEffect();
    // Reloads fonts, shaders, textures and programs and resets the GL state
    // of every canvas; then emits again.
    void ReloadResources();
    // One frame, when the canvas is on screen. Tests read the back buffer
    // before it is swapped (swap false).
    void Render(bool swap = true);

    wxGLContext* GetContext() const { return m_context; }
    bool IsInitialised() const { return m_initialised; }
    int GetStateContext() const { return m_stateContext; }
    int GetBackgroundMode() const { return m_backgroundMode; }
    int GetMovementMode() const { return m_movementMode; }
    const float* GetPan() const { return m_pan; }
    const float* GetRotation() const { return m_rotation; }
    int GetViewWidth() const { return m_width; }
    int GetViewHeight() const { return m_height; }
    // The instance of the last EmitEffect while the particle manager keeps it, else null.
    CEffectInstance* GetInstance() const;
    bool IsLeftDown() const { return m_leftDown; }
    bool IsRightDown() const { return m_rightDown; }
    bool IsMiddleDown() const { return m_middleDown; }

    // Where the movement puts the emitter at tick count ticks (milliseconds).
    void GetEmitterOffset(uint32_t ticks, float position[3]) const;
    // The view matrix (column-major) for the current pan and rotation.
    void BuildViewMatrix(float view[16]) const;
    // Forgets the instance (the particle manager dropped it).
    void ForgetInstance() { m_instance = 0; }

    // The smoothing ring and last pointer position are shared by all canvases
    // of this class; this starts them afresh (ring zero, first motion pending).
    static void ResetMouseSmoothing();

private:
    // CEffectDocumentListener
    void OnDefinitionsChanging() override;
    void OnEffectReplaced() override;
    void OnSystemsChanged() override;
    void OnDefinitionEdited(int index, CEffectDocumentListener* source, bool restart) override;

    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);

    void FirstFrame();
    void DrawBackground();
    void DrawCheckered();
    void DrawGradient();
    void DrawGrid();
    void ReleaseGraphics();

    CMainFrame* m_frame;            // the parent
    CEffectDocument& m_document;
    std::function<void()> m_shadersLoaded; // may be empty
    CCanvasFrames* m_frames;        // owned; paints and the timer (id EFFECTPREVIEW_ID, EFFECTPREVIEW_PERIOD)
    bool m_initialised = false;     // the first frame has started the engine's GL side
    bool m_leftDown = false;
    bool m_rightDown = false;
    bool m_middleDown = false;
    int m_stateContext = -1;        // state manager record; -1 before the first frame
    int m_width = 640;              // client size, pixels
    int m_height = 480;
    float m_emitterPosition[3] = {0.0f, 0.0f, 0.0f}; // where EmitEffect starts the effect
    // The instance started by the last EmitEffect, by its id: the particle
    // manager owns and deletes instances, and an id never dangles.
    EffectInstanceId m_instance = 0;
    bool m_showGrid = true;
    float m_gridSpacing = 10.0f;    // world units
    float m_pan[3] = {0.0f, 0.0f, 0.0f};              // world units
    float m_rotation[3] = {20.0f, 0.0f, 0.0f};        // degrees about x, y, z
    int m_backgroundMode = BACKGROUND_NONE;
    int m_movementMode = MOVEMENT_NONE;
    float m_movementFrequency = 0.001f; // cycles per millisecond
    float m_movementRadius = 20.0f;     // world units
    wxGLContext* m_context = nullptr;   // owned; shared by the editor's other canvases
    bool m_emitPending = false;         // EmitEffect came before the first frame
};
