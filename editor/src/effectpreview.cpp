#include "effectpreview.h"

#include <SDL/SDL.h>

#include <cmath>

#include "canvasframe.h"
#include "canvasstates.h"
#include "core/assert.h"
#include "core/console.h"
#include "core/engine.h"
#include "frame.h"
#include "gui/font.h"
#include "math/mathlib.h"
#include "particle/effectinstance.h"
#include "gl/buffermanager.h"
#include "renderer/camera.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "renderer/screeninfo.h"
#include "gl/statemanager.h"
#include "shader/shadermanager.h"
#include "texture/texturemanager.h"

namespace {

const float PREVIEW_NEAR = 1.0f;
const float PREVIEW_FAR = 10000.0f;
const float PREVIEW_FOV = 60.0f;               // vertical, degrees
const float CAMERA_DISTANCE = 20.0f;           // eye distance from the origin, world units
const int GRID_HALF_CELLS = 10;                // cells from the origin to each edge
const float CHECKER_CELLS_PER_PIXEL = 0.05f;   // one cell per 20 pixels
const float TWO_PI = 6.28318530717958647692f;

// The camera record the renderer reads; its position is the eye the orbit is built around.
Camera s_camera;

// Mouse smoothing, shared by every canvas of the class.
int s_mouseRing[EFFECTPREVIEW_MOUSE_RING][2]; // (dx, dy) of recent moves
int s_mouseIndex = 0;                         // where the next move goes
int s_lastX = 0, s_lastY = 0;                 // pointer position of the last move
bool s_firstMotion = true;                    // no position known yet

wxGLAttributes PreviewAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 8).DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

// m = m x other (a new transform on the right, as GL combines them).
void MultiplyRight(float m[16], const float other[16])
{
    Math().MatrixMultiply(m, m, other);
}

void Translate(float m[16], float x, float y, float z)
{
    float t[16];
    Matrix_Identity(t);
    t[12] = x;
    t[13] = y;
    t[14] = z;
    MultiplyRight(m, t);
}

// Rotation by degrees about one axis (0 x, 1 y, 2 z).
void Rotate(float m[16], int axis, float degrees)
{
    const float radians = degrees * TWO_PI / 360.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    float r[16];
    Matrix_Identity(r);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3; // the plane the rotation turns
    r[a * 4 + a] = c;
    r[a * 4 + b] = s;
    r[b * 4 + a] = -s;
    r[b * 4 + b] = c;
    MultiplyRight(m, r);
}


// The preview whose context is current while the engine reloads graphics.
wxGLCanvas* s_reloadingPreview = nullptr;

void ResetCanvasStates()
{
    CanvasStates_ResetAll(s_reloadingPreview);
}

} // namespace

CEffectPreview::CEffectPreview(CMainFrame* frame, CEffectDocument& document)
    : wxGLCanvas(frame, PreviewAttributes(), EFFECTPREVIEW_ID, wxDefaultPosition, wxDefaultSize, 0,
                 "Effect Preview"),
      m_frame(frame),
      m_document(document)
{
    SetMinSize(wxSize(10, 10));
    s_camera.SetPosition(0.0f, 0.0f, CAMERA_DISTANCE);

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

    m_frames = new CCanvasFrames(this, EFFECTPREVIEW_PERIOD, [this] { Render(); }, EFFECTPREVIEW_ID);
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
}

void CEffectPreview::OnDefinitionsChanging()
{
    m_instance = 0;
}

void CEffectPreview::OnEffectReplaced()
{
    EmitEffect();
}

void CEffectPreview::OnSystemsChanged()
{
    EmitEffect();
}

void CEffectPreview::OnDefinitionEdited(int, CEffectDocumentListener*, bool restart)
{
    if (restart)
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
    m_backgroundMode = mode;
}

void CEffectPreview::SetMovementMode(int mode)
{
    m_movementMode = mode;
}

void CEffectPreview::ResetView()
{
    m_leftDown = m_rightDown = m_middleDown = false;
    s_camera.SetPosition(0.0f, 0.0f, CAMERA_DISTANCE);
    m_pan[0] = m_pan[1] = m_pan[2] = 0.0f;
    m_rotation[0] = 20.0f;
    m_rotation[1] = 0.0f;
    m_rotation[2] = 0.0f;
}

CEffectInstance* CEffectPreview::GetInstance() const
{
    return m_instance ? ParticleManager().FindInstance(m_instance) : nullptr;
}

void CEffectPreview::EmitEffect()
{
    ParticleManager().Reset();
    m_instance = 0;
    // Live systems take their shaders at creation, and the shader manager
    // starts with the first frame: until then the emission waits for it.
    m_emitPending = !m_initialised;
    if (m_emitPending || m_document.GetNumSystems() == 0)
        return;
    m_instance = ParticleManager().StartInstance(&m_document.GetEffect(), m_emitterPosition);
}

void CEffectPreview::GetEmitterOffset(uint32_t ticks, float position[3]) const
{
    position[0] = position[1] = position[2] = 0.0f;
    // The angle in double: tick counts run to millions, and a float would lose
    // the fraction of the cycle that places the emitter.
    const double angle = 2.0 * M_PI * static_cast<double>(ticks) * static_cast<double>(m_movementFrequency);
    if (m_movementMode == MOVEMENT_LINE) {
        position[0] = static_cast<float>(std::sin(angle) * m_movementRadius);
    } else if (m_movementMode == MOVEMENT_CIRCLE) {
        position[0] = static_cast<float>(std::sin(angle) * m_movementRadius);
        position[2] = static_cast<float>(std::cos(angle) * m_movementRadius);
    }
}

void CEffectPreview::BuildViewMatrix(float view[16]) const
{
    Matrix_Identity(view);
    const float* eye = s_camera.GetPosition();
    Translate(view, -eye[0], -eye[1], -eye[2]);
    Translate(view, -m_pan[0], -m_pan[1], -m_pan[2]);
    Rotate(view, 0, m_rotation[0]);
    Rotate(view, 1, m_rotation[1]);
    Rotate(view, 2, m_rotation[2]);
}

void CEffectPreview::FirstFrame()
{
    m_initialised = true;
    GetClientSize(&m_width, &m_height);

    GetScreenInfo().bitsPerPixel = 32;
    Renderer::GetInstance().SetResolution(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
    Renderer::GetInstance().Initialize();
    Shaders().LoadAll();
    if (m_shadersLoaded)
        m_shadersLoaded();

    m_stateContext = static_cast<int>(States().CreateContext());
    CanvasStates_Register(this, m_context, static_cast<uint32_t>(m_stateContext));

    // The editor never draws through vertex buffer objects; GLSL is on when present.
    States().Caps().vertexBufferObject = false;
    States().Caps().useVertexBufferObject = false;
    States().Caps().useShaderObjects = true;
    m_frame->SetGlslMenuState(States().Caps().glsl);

    Frustum::GetInstance().SetPerspective(static_cast<unsigned>(m_width), static_cast<unsigned>(m_height),
                                          PREVIEW_NEAR, PREVIEW_FAR, PREVIEW_FOV);
    GL().ClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    CanvasFrame_SetViewport(m_width, m_height);

    if (m_emitPending)
        EmitEffect();
}

void CEffectPreview::ReleaseGraphics()
{
    // The GL objects belong to this canvas's context: they are released while
    // it is current, before the context goes.
    if (!m_initialised || !m_context || !Renderer::GetInstance().GetInitialized())
        return;
    SetCurrent(*m_context);
    States().SetContext(static_cast<uint32_t>(m_stateContext));
    Engine_ReleaseGraphics();
    m_initialised = false;
}

void CEffectPreview::Render(bool swap)
{
    const GLFunctions& gl = GL();
    if (!IsShownOnScreen() || !m_context)
        return;
    SetCurrent(*m_context);
    if (!m_initialised)
        FirstFrame();
    CanvasStates_ResetIfPending(this);
    States().SetContext(static_cast<uint32_t>(m_stateContext));
    Renderer& renderer = Renderer::GetInstance();
    CParticleManager& particles = ParticleManager();

    renderer.BeginFrame();

    if (m_backgroundMode != BACKGROUND_NONE)
        DrawBackground();

    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    Frustum::GetInstance().ApplyProjection();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    renderer.SetCamera(&s_camera);
    float view[16];
    BuildViewMatrix(view);
    View_SetView(view);
    gl.LoadMatrixf(view);

    gl.ShadeModel(GL_SMOOTH);
    States().SetLighting(false);

    if (m_showGrid)
        DrawGrid();

    const uint32_t ticks = SDL_GetTicks();
    particles.Update(ticks);
    // The manager may have dropped the instance: it is looked up by id, never kept.
    CEffectInstance* instance = GetInstance();
    if (particles.GetNumLive() > 0 && instance) {
        float position[3];
        GetEmitterOffset(ticks, position);
        instance->SetPosition(position);
    } else {
        m_instance = 0;
    }
    particles.Render();

    m_frame->SetStatusActiveSystems(particles.GetNumLive());

    renderer.Begin2D();
    particles.Render2D();
    renderer.End2D();
    renderer.EndFrame(false);

    m_frame->SetStatusFps(renderer.GetFrameStats().fps);

    if (swap)
        SwapBuffers();
}

void CEffectPreview::DrawBackground()
{
    States().SetLighting(false);
    States().UseProgram(0);
    States().UnbindAllTextures();
    Renderer::GetInstance().Begin2D();
    switch (m_backgroundMode) {
    case BACKGROUND_CHECKERED:
        DrawCheckered();
        break;
    case BACKGROUND_GRADIENT:
        DrawGradient();
        break;
    default:
        ASSERTMSG(false, "Unrecognized background mode.");
        break;
    }
    Renderer::GetInstance().End2D();
}

void CEffectPreview::DrawCheckered()
{
    const GLFunctions& gl = GL();
    const int columns = static_cast<int>(m_width * CHECKER_CELLS_PER_PIXEL);
    const int rows = static_cast<int>(m_height * CHECKER_CELLS_PER_PIXEL);
    // A canvas under 20 pixels in either direction has no cells (and no cell size).
    if (columns <= 0 || rows <= 0)
        return;
    const float cellWidth = static_cast<float>(m_width) / static_cast<float>(columns);
    const float cellHeight = static_cast<float>(m_height) / static_cast<float>(rows);

    const float size[2] = {cellWidth, cellHeight};
    States().SetTexture2D(false);
    States().SetBlend(false);
    bool first = true;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            if (first)
                gl.Color4f(0.25f, 0.25f, 0.6f, 1.0f);
            else
                gl.Color4f(0.75f, 0.5f, 0.0f, 1.0f);
            const float position[2] = {i * cellWidth, j * cellHeight};
            Renderer::GetInstance().DrawQuad(position, size);
            first = !first;
        }
        if (rows % 2 == 0)
            first = !first;
    }
    States().SetTexture2D(true);
}

void CEffectPreview::DrawGradient()
{
    const GLFunctions& gl = GL();
    States().SetTexture2D(false);
    States().SetBlend(false);
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    gl.Begin(GL_TRIANGLE_STRIP);
    gl.Color3f(1.0f, 0.0f, 0.0f);
    gl.Vertex2f(0.0f, 0.0f);
    gl.Color3f(1.0f, 1.0f, 0.0f);
    gl.Vertex2f(0.0f, h);
    gl.Color3f(0.0f, 0.0f, 1.0f);
    gl.Vertex2f(w, 0.0f);
    gl.Color3f(0.0f, 1.0f, 0.0f);
    gl.Vertex2f(w, h);
    gl.End();
    States().SetTexture2D(true);
}

void CEffectPreview::DrawGrid()
{
    const GLFunctions& gl = GL();
    const float s = m_gridSpacing;
    const float edge = GRID_HALF_CELLS * s;
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    States().SetCullFace(false);
    States().SetTexture2D(false);
    States().SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    gl.Color4f(0.8f, 0.8f, 0.9f, 0.4f);
    gl.Begin(GL_QUADS);
    for (int i = -GRID_HALF_CELLS; i < GRID_HALF_CELLS; ++i)
        for (int j = -GRID_HALF_CELLS; j < GRID_HALF_CELLS; ++j) {
            const float x = i * s, z = j * s;
            gl.Vertex3f(x, 0.0f, z);
            gl.Vertex3f(x, 0.0f, z + s);
            gl.Vertex3f(x + s, 0.0f, z + s);
            gl.Vertex3f(x + s, 0.0f, z);
        }
    gl.End();

    gl.LineWidth(1.5f);
    gl.Begin(GL_LINES);
    gl.Color4f(0.25f, 0.75f, 0.25f, 0.8f);
    gl.Vertex3f(-edge, 0.0f, 0.0f);
    gl.Vertex3f(edge, 0.0f, 0.0f);
    gl.Vertex3f(0.0f, 0.0f, -edge);
    gl.Vertex3f(0.0f, 0.0f, edge);
    gl.Color4f(0.75f, 0.25f, 0.25f, 0.8f);
    gl.Vertex3f(0.0f, 0.0f, 0.0f);
    gl.Vertex3f(0.0f, 0.5f * s, 0.0f);
    gl.End();

    gl.LineWidth(1.0f);
    States().SetTexture2D(true);
    States().SetBlend(false);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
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
    States().SetContext(static_cast<uint32_t>(m_stateContext));

    // Every canvas's record is reset with its own context current, so each
    // record keeps describing its own context.
    s_reloadingPreview = this;
    Engine_ReloadGraphics(ResetCanvasStates);
    s_reloadingPreview = nullptr;
    if (m_shadersLoaded)
        m_shadersLoaded();

    Renderer::GetInstance().SetResolution(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
    EmitEffect();
}

void CEffectPreview::OnSize(wxSizeEvent& event)
{
    event.Skip();
    GetClientSize(&m_width, &m_height);
    if (!m_context || !IsShownOnScreen())
        return;
    SetCurrent(*m_context);
    Frustum::GetInstance().SetPerspective(static_cast<unsigned>(m_width), static_cast<unsigned>(m_height),
                                          PREVIEW_NEAR, PREVIEW_FAR, PREVIEW_FOV);
    // The renderer's offscreen target follows the window once the renderer runs.
    if (m_initialised) {
        States().SetContext(static_cast<uint32_t>(m_stateContext));
        Renderer::GetInstance().SetResolution(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
    }
    CanvasFrame_SetViewport(m_width, m_height);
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

            if ((event.ShiftDown() && m_leftDown) || m_middleDown) {
                m_pan[2] -= sy;
            } else if ((event.ControlDown() && m_leftDown) || m_rightDown) {
                m_pan[0] -= sx;
                m_pan[1] += sy;
            } else if (m_leftDown) {
                m_rotation[0] += sy;
                m_rotation[1] += sx;
            }
        }
    }

    m_frame->SetStatusCamera(m_pan);
}
