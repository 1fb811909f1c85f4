// CEffectPreview: the OpenGL canvas in the centre of the main frame.
//
// It owns the editor's GL context and starts the engine's GL side on its
// first frame. The picture is the preview scene's (scene/previewscene.h),
// the one `vorlume-cli render` draws too: background, ground grid, the
// particle manager's live systems under an orbit camera, the moving emitter.
// The mouse rotates (left: one degree per smoothed pixel), pans (right, or
// control with left) and dollies (middle, or shift with left); motion is
// smoothed over the last EFFECTPREVIEW_MOUSE_RING moves with weights 1/2,
// 1/4, ... counted from the newest ring position.
//
// Time is the transport's (transport.h), installed as the engine's clock
// while the preview exists: every frame takes the fixed steps that real time
// scaled by the speed has made due, advancing the particles through each and
// drawing the last. Seeking replays the steps from a restart, so a time shows
// the same picture however it was reached. Space plays and pauses and "."
// steps while the canvas has the keyboard focus.
//
// Frames are paced: while playing the timer draws at most ed_maxFps frames a
// second; while paused it stops (a paint, a camera move or a transport
// command draws the one frame that changes); while the window is minimised or
// the canvas hidden it only looks, a few times a second, whether it is back.
// After each frame the animated panel canvases (shader squares) follow the
// clock the frame moved; the first frame logs how long after the process's
// start it was drawn.
//
// The canvas writes status fields of the main frame: the camera pan after
// every mouse event; the live system count, the frame rate, the runtime
// counters and the transport's time every frame.
//
// It runs the document's effect: a new effect, a change of the systems and
// every property edit start the effect again from time 0 (paused: replay it
// to the time shown); curve edits show in the running systems, which read
// their definitions as they go.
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
#include "scene/previewscene.h"
#include "transport.h"

class CCanvasFrames;
class CEffectInstance;
class CMainFrame;

#define EFFECTPREVIEW_ID 12000         // window id and timer id
#define EFFECTPREVIEW_MOUSE_RING 10    // mouse moves in the smoothing ring
#define EFFECTPREVIEW_DEFAULT_MAX_FPS 60 // ed_maxFps: frames a second at most while playing
#define EFFECTPREVIEW_HIDDEN_POLL 250  // ms between looks while minimised or hidden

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
    // Restarts the document's effect from time 0 as a fresh instance in the
    // particle manager; before the first frame has started the shader
    // manager, the first frame does it.
    void EmitEffect();
    // Reloads fonts, shaders, textures and programs and resets the GL state
    // of every canvas; then emits again.
    void ReloadResources();
    // One frame, when the canvas is on screen. Tests read the back buffer
    // before it is swapped (swap false).
    void Render(bool swap = true);

    // --- Transport -----------------------------------------------------
    CTransport& GetTransport() { return m_transport; }
    void SetPlaying(bool playing);
    void TogglePlaying() { SetPlaying(!m_transport.IsPlaying()); }
    // One step forward; a playing preview pauses first.
    void StepForward();
    // Clamped to 0.1x..4x.
    void SetSpeed(double speed);
    // Replays the effect from a restart up to the step at timeMs; the
    // transport stays playing or paused. False before the first frame.
    bool Seek(long long timeMs);
    // Called after every frame and transport change, for the controls that show the time.
    void SetTransportChangedHandler(std::function<void()> handler) { m_transportChanged = std::move(handler); }

    wxGLContext* GetContext() const { return m_context; }
    bool IsInitialised() const { return m_initialised; }
    int GetStateContext() const { return m_scene.GetStateContext(); }
    int GetBackgroundMode() const { return m_scene.GetBackground(); }
    int GetMovementMode() const { return m_scene.GetMovement(); }
    const float* GetPan() const { return m_scene.GetPan(); }
    const float* GetRotation() const { return m_scene.GetRotation(); }
    int GetViewWidth() const { return m_width; }
    int GetViewHeight() const { return m_height; }
    CPreviewScene& GetScene() { return m_scene; }
    // The instance of the last EmitEffect while the particle manager keeps it, else null.
    CEffectInstance* GetInstance() const { return m_scene.GetInstance(); }
    bool IsLeftDown() const { return m_leftDown; }
    bool IsRightDown() const { return m_rightDown; }
    bool IsMiddleDown() const { return m_middleDown; }
    // Frames drawn so far (tests see whether the timer draws).
    long long GetFramesDrawn() const { return m_framesDrawn; }

    // Where the movement puts the emitter at timeMs.
    void GetEmitterOffset(long long timeMs, float position[3]) const { m_scene.GetEmitterOffset(timeMs, position); }
    // The view matrix (column-major) for the current pan and rotation.
    void BuildViewMatrix(float view[16]) const { m_scene.BuildViewMatrix(view); }
    // Forgets the instance (the particle manager dropped it).
    void ForgetInstance() { m_scene.ForgetInstance(); }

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
    void OnKey(wxKeyEvent& event);
    // The timer's frame: paced, stopped while paused, polling while unseen.
    void OnTimerFrame();
    // The transport follows the console variables (rate, seed, loop).
    void SyncTransportSettings();
    // A change of the systems or of a property that restarts them.
    void EffectEdited();
    // Restart and start the effect again, without drawing.
    void Restart();
    // Something changed the picture while paused: one frame, through a paint.
    void RequestFrame();
    void TransportChanged();

    void FirstFrame();
    void ReleaseGraphics();

    CMainFrame* m_frame;            // the parent
    CEffectDocument& m_document;
    std::function<void()> m_shadersLoaded;    // may be empty
    std::function<void()> m_transportChanged; // may be empty
    CCanvasFrames* m_frames;        // owned; paints and the timer (id EFFECTPREVIEW_ID)
    bool m_initialised = false;     // the first frame has started the engine's GL side
    bool m_leftDown = false;
    bool m_rightDown = false;
    bool m_middleDown = false;
    int m_width = 640;              // client size, pixels
    int m_height = 480;
    CPreviewScene m_scene;          // camera, background, movement, grid, the effect's instance
    CTransport m_transport;         // the engine's clock while the preview exists
    long long m_framesDrawn = 0;
    wxGLContext* m_context = nullptr;   // owned; shared by the editor's other canvases
    bool m_emitPending = false;         // EmitEffect came before the first frame
};
