#include "effectpreview.h"

#include <wx/toplevel.h>

#include "canvasframe.h"
#include "canvasstates.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "frame.h"
#include "gl/statemanager.h"
#include "particle/effectinstance.h"
#include "platform/platform.h"
#include "renderer/renderer.h"
#include "texturepreviewcanvas.h"

namespace {

// Mouse smoothing, shared by every canvas of the class.
int s_mouseRing[EFFECTPREVIEW_MOUSE_RING][2]; // (dx, dy) of recent moves
int s_mouseIndex = 0;                         // where the next move goes
int s_lastX = 0, s_lastY = 0;                 // pointer position of the last move
bool s_firstMotion = true;                    // no position known yet

// Console variables of the preview.
int s_maxFps = EFFECTPREVIEW_DEFAULT_MAX_FPS; // ed_maxFps: frames a second at most while playing
int s_stepRate = TRANSPORT_DEFAULT_RATE;      // ed_stepRate: fixed steps a second of effect time
int s_seed = 0;                               // ed_seed: the random seed of every restart
int s_loopLength = 0;                         // ed_loopLength: ms after which the effect restarts; 0 never

struct PreviewVariable {
    const char* name;
    int* storage;
    int minimum, maximum;
};
const PreviewVariable PREVIEW_VARIABLES[] = {
    {"ed_maxFps", &s_maxFps, 1, 1000},
    {"ed_stepRate", &s_stepRate, 1, TRANSPORT_MAX_RATE},
    {"ed_seed", &s_seed, 0, 2147483647},
    {"ed_loopLength", &s_loopLength, 0, 86400000},
};

wxGLAttributes PreviewAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 8).DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

// The preview whose context is current while the engine reloads graphics.
wxGLCanvas* s_reloadingPreview = nullptr;

void ResetCanvasStates()
{
    CanvasStates_ResetAll(s_reloadingPreview);
}

int FramePeriod()
{
    return 1000 / (s_maxFps > 0 ? s_maxFps : 1);
}

} // namespace

CEffectPreview::CEffectPreview(CMainFrame* frame, CEffectDocument& document)
    : wxGLCanvas(frame, PreviewAttributes(), EFFECTPREVIEW_ID, wxDefaultPosition, wxDefaultSize, 0,
                 "Effect Preview"),
      m_frame(frame),
      m_document(document)
{
    SetMinSize(wxSize(10, 10));
    for (const PreviewVariable& variable : PREVIEW_VARIABLES)
        Registry().AddVariable(variable.name, variable.storage, 'i', variable.minimum, variable.maximum);
    SyncTransportSettings();
    m_transport.Install();
    m_transport.Restart(m_transport.RealNow());

    m_context = new wxGLContext(this);
    if (!m_context->IsOK()) {
        Console().PrintError("Unable to create the preview's OpenGL context.\n");
        delete m_context;
        m_context = nullptr;
    }

    Bind(wxEVT_SIZE, &CEffectPreview::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_MIDDLE_UP, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_MIDDLE_DCLICK, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_MOTION, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &CEffectPreview::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CEffectPreview::OnKey, this);

    m_frames = new CCanvasFrames(this, [this] { Render(); }, EFFECTPREVIEW_ID);
    m_frames->SetTick([this] { OnTimerFrame(); });
    m_frames->SetPeriod(FramePeriod());
    m_frames->SetRunning(m_transport.IsPlaying());
    m_document.AddListener(this);
}

CEffectPreview::~CEffectPreview()
{
    m_document.RemoveListener(this);
    delete m_frames;
    m_frames = nullptr;
    ReleaseGraphics();
    CanvasStates_Unregister(this);
    delete m_context;
    for (const PreviewVariable& variable : PREVIEW_VARIABLES)
        Registry().RemoveVariable(variable.name);
}

void CEffectPreview::OnDefinitionsChanging()
{
    m_scene.ForgetInstance();
}

void CEffectPreview::OnEffectReplaced()
{
    EmitEffect();
}

void CEffectPreview::OnSystemsChanged()
{
    EffectEdited();
}

void CEffectPreview::OnDefinitionEdited(int, CEffectDocumentListener*, bool restart)
{
    if (restart)
        EffectEdited();
}

void CEffectPreview::EffectEdited()
{
    // Paused, an edit shows at the time being looked at; playing, from the start.
    if (!m_transport.IsPlaying() && Seek(m_transport.GetTime()))
        return;
    EmitEffect();
}

void CEffectPreview::ResetMouseSmoothing()
{
    for (auto& entry : s_mouseRing)
        entry[0] = entry[1] = 0;
    s_mouseIndex = 0;
    s_lastX = s_lastY = 0;
    s_firstMotion = true;
}

void CEffectPreview::SetBackgroundMode(int mode)
{
    m_scene.SetBackground(mode);
    RequestFrame();
}

void CEffectPreview::SetMovementMode(int mode)
{
    m_scene.SetMovement(mode);
    RequestFrame();
}

void CEffectPreview::ResetView()
{
    m_leftDown = m_rightDown = m_middleDown = false;
    m_scene.ResetView();
    RequestFrame();
}

void CEffectPreview::SyncTransportSettings()
{
    if (m_transport.GetRate() != s_stepRate)
        m_transport.SetRate(s_stepRate);
    m_transport.SetSeed(static_cast<unsigned>(s_seed));
    m_transport.SetLoopLength(s_loopLength);
}

void CEffectPreview::Restart()
{
    SyncTransportSettings();
    m_transport.Restart(m_transport.RealNow());
    // Live systems take their shaders at creation, and the shader manager
    // starts with the first frame: until then the emission waits for it.
    m_emitPending = !m_initialised;
    if (m_emitPending) {
        ParticleManager().Reset();
        m_scene.ForgetInstance();
        return;
    }
    m_scene.Emit(m_document.GetNumSystems() > 0 ? &m_document.GetEffect() : nullptr);
}

void CEffectPreview::EmitEffect()
{
    Restart();
    TransportChanged();
    RequestFrame();
}

void CEffectPreview::SetPlaying(bool playing)
{
    m_transport.SetPlaying(playing, m_transport.RealNow());
    m_frames->SetRunning(playing);
    TransportChanged();
}

void CEffectPreview::StepForward()
{
    if (m_transport.IsPlaying())
        SetPlaying(false);
    m_transport.Advance();
    TransportChanged();
    RequestFrame();
}

void CEffectPreview::SetSpeed(double speed)
{
    m_transport.SetSpeed(speed, m_transport.RealNow());
    TransportChanged();
}

bool CEffectPreview::Seek(long long timeMs)
{
    if (!m_initialised || !m_context)
        return false;
    const bool playing = m_transport.IsPlaying();
    Restart();
    const long long target = m_transport.StepOf(timeMs);
    // Every step from 0 as a drawn run takes it; the last is left to the frame.
    for (long long k = 0; k < target; ++k) {
        m_scene.Advance();
        m_transport.Advance();
    }
    // Real time counts from here, at the step reached.
    m_transport.SetPlaying(false, m_transport.RealNow());
    m_transport.SetPlaying(playing, m_transport.RealNow());
    TransportChanged();
    RequestFrame();
    return true;
}

void CEffectPreview::TransportChanged()
{
    if (m_transportChanged)
        m_transportChanged();
}

void CEffectPreview::RequestFrame()
{
    // A playing preview draws soon anyway.
    if (!m_transport.IsPlaying())
        Refresh(false);
}

void CEffectPreview::OnTimerFrame()
{
    const wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
    if (!IsShownOnScreen() || (top && top->IsIconized())) {
        // Nothing to see: look again a few times a second, and draw nothing.
        m_frames->SetPeriod(EFFECTPREVIEW_HIDDEN_POLL);
        return;
    }
    m_frames->SetPeriod(FramePeriod());
    if (!m_transport.IsPlaying()) {
        m_frames->SetRunning(false);
        return;
    }
    Render();
}

void CEffectPreview::FirstFrame()
{
    m_initialised = true;
    GetClientSize(&m_width, &m_height);

    m_scene.StartGraphics(m_width, m_height);
    if (m_shadersLoaded)
        m_shadersLoaded();
    CanvasStates_Register(this, m_context, static_cast<uint32_t>(m_scene.GetStateContext()));
    m_frame->SetGlslMenuState(States().Caps().glsl);

    if (m_emitPending)
        Restart();
    // The panels could not draw before the renderer started.
    CTexturePreviewCanvas::RedrawAll();
}

void CEffectPreview::ReleaseGraphics()
{
    // The GL objects belong to this canvas's context: they are released while
    // it is current, before the context goes.
    if (!m_initialised || !m_context || !Renderer::GetInstance().GetInitialized())
        return;
    SetCurrent(*m_context);
    States().SetContext(static_cast<uint32_t>(m_scene.GetStateContext()));
    Engine_ReleaseGraphics();
    m_initialised = false;
}

void CEffectPreview::Render(bool swap)
{
    if (!IsShownOnScreen() || !m_context)
        return;
    SetCurrent(*m_context);
    if (!m_initialised)
        FirstFrame();
    CanvasStates_ResetIfPending(this);
    States().SetContext(static_cast<uint32_t>(m_scene.GetStateContext()));
    SyncTransportSettings();

    // The steps real time has made due: each advances the particles, the
    // last is drawn.
    const int due = m_transport.StepsDue(m_transport.RealNow());
    if (due < 0) {
        Restart(); // the loop's end
    } else {
        for (int i = 0; i < due; ++i) {
            if (i > 0)
                m_scene.Advance();
            m_transport.Advance();
        }
    }
    m_scene.DrawFrame(false);
    ++m_framesDrawn;
    // Shader thumbnails move with the clock this frame has moved.
    CTexturePreviewCanvas::RedrawAnimated();

    CParticleManager& particles = ParticleManager();
    m_frame->SetStatusActiveSystems(particles.GetNumLive());
    m_frame->SetStatusFps(Renderer::GetInstance().GetFrameStats().fps);
    TransportChanged();

    if (swap)
        SwapBuffers();
    if (m_framesDrawn == 1) {
        // The start-up figure of the idle benchmark, and a hint for a slow start.
        const long long age = Platform_GetProcessAgeMs();
        if (age >= 0)
            Console().Print(" - First frame drawn %lld ms after the start\n", age);
    }
}

void CEffectPreview::ReloadResources()
{
    if (!IsShownOnScreen() || !m_context)
        return;
    if (!m_initialised) {
        // Nothing is loaded before the first frame, which loads everything.
        EmitEffect();
        return;
    }
    SetCurrent(*m_context);
    States().SetContext(static_cast<uint32_t>(m_scene.GetStateContext()));

    // Every canvas's record is reset with its own context current, so each
    // record keeps describing its own context.
    s_reloadingPreview = this;
    Engine_ReloadGraphics(ResetCanvasStates);
    s_reloadingPreview = nullptr;
    if (m_shadersLoaded)
        m_shadersLoaded();

    Renderer::GetInstance().SetResolution(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
    EmitEffect();
    CTexturePreviewCanvas::RedrawAll();
}

void CEffectPreview::OnSize(wxSizeEvent& event)
{
    event.Skip();
    GetClientSize(&m_width, &m_height);
    if (!m_context || !IsShownOnScreen())
        return;
    SetCurrent(*m_context);
    if (m_initialised)
        States().SetContext(static_cast<uint32_t>(m_scene.GetStateContext()));
    m_scene.Resize(m_width, m_height);
    RequestFrame();
}

void CEffectPreview::OnKey(wxKeyEvent& event)
{
    // The canvas only hears keys while it has the focus, never while a text
    // field is typed into.
    const int key = event.GetKeyCode();
    if (event.HasAnyModifiers()) {
        event.Skip();
    } else if (key == WXK_SPACE) {
        TogglePlaying();
    } else if (key == '.' || key == WXK_NUMPAD_DECIMAL) {
        StepForward();
    } else {
        event.Skip();
    }
}

void CEffectPreview::OnMouse(wxMouseEvent& event)
{
    const int x = event.GetX(), y = event.GetY();
    const wxEventType type = event.GetEventType();

    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
        if (type == wxEVT_LEFT_DOWN) {
            m_leftDown = true;
            event.Skip(); // focus and the toolkit's own handling
        } else if (type == wxEVT_RIGHT_DOWN) {
            m_rightDown = true;
        } else {
            m_middleDown = true;
        }
        for (auto& entry : s_mouseRing)
            entry[0] = entry[1] = 0;
    } else if (type == wxEVT_LEFT_UP) {
        m_leftDown = false;
    } else if (type == wxEVT_RIGHT_UP) {
        m_rightDown = false;
    } else if (type == wxEVT_MIDDLE_UP) {
        m_middleDown = false;
    } else if (type == wxEVT_MOTION) {
        if (s_firstMotion) {
            s_lastX = x;
            s_lastY = y;
            s_firstMotion = false;
        } else {
            s_mouseRing[s_mouseIndex][0] = x - s_lastX;
            s_mouseRing[s_mouseIndex][1] = y - s_lastY;
            s_lastX = x;
            s_lastY = y;
            float sx = 0.0f, sy = 0.0f, weight = 0.5f;
            for (int k = 0; k < EFFECTPREVIEW_MOUSE_RING; ++k) {
                const int* entry = s_mouseRing[(s_mouseIndex + k) % EFFECTPREVIEW_MOUSE_RING];
                sx += entry[0] * weight;
                sy += entry[1] * weight;
                weight *= 0.5f;
            }
            s_mouseIndex = (s_mouseIndex + 1) % EFFECTPREVIEW_MOUSE_RING;

            float* pan = m_scene.GetPan();
            float* rotation = m_scene.GetRotation();
            if ((event.ShiftDown() && m_leftDown) || m_middleDown) {
                pan[2] -= sy;
            } else if ((event.ControlDown() && m_leftDown) || m_rightDown) {
                pan[0] -= sx;
                pan[1] += sy;
            } else if (m_leftDown) {
                rotation[0] += sy;
                rotation[1] += sx;
            }
            if (m_leftDown || m_rightDown || m_middleDown)
                RequestFrame();
        }
    }

    m_frame->SetStatusCamera(m_scene.GetPan());
}
