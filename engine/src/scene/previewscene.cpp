/*
 * Runs a particle-effect preview: StartGraphics sizes the screen record, starts the renderer and
 * shaders, and makes a state-manager context of its own, which DrawFrame and Resize select again
 * before they touch state. The view orbits the origin, built from the camera position, a pan and
 * three rotations. Emit starts one effect instance through the particle manager and keeps only its
 * id. Each DrawFrame draws the chosen background in 2D, then the grid, then advances and draws the
 * particles. Advance moves the instance along a line or circle and clears the id once the manager
 * has no live particles or no such instance.
 */
#include "scene/previewscene.h"

#include <cmath>

#include "core/assert.h"
#include "core/clocale.h"
#include "core/clock.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "math/mathlib.h"
#include "particle/effectinstance.h"
#include "particle/particleeffect.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "renderer/screeninfo.h"
#include "shader/shadermanager.h"

namespace {

// Near plane, far plane and vertical field of view, handed to Frustum::SetPerspective by both
// StartGraphics and Resize.
const float SCENE_NEAR = 1.0f;
const float SCENE_FAR = 10000.0f;
const float SCENE_FOV = 60.0f;                 // vertical, degrees
const int GRID_HALF_CELLS = 10;                // cells from the origin to each edge
// A frame 800 pixels wide gets 40 columns of 20 pixels.
const float CHECKER_CELLS_PER_PIXEL = 0.05f;   // one cell per 20 pixels
const double TWO_PI = 6.28318530717958647692;

// A whole number of pixels within the limit, read in the C locale; false
// unless the whole text is that number.
bool ParsePixels(const std::string& text, int& pixels)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double value = CLocale_ToDouble(text.c_str(), &end);
    // "640" passes; "640.5" fails the floor test, "64x" leaves end at 'x', and "0" falls below 1.
    // The range test runs before the cast to int.
    if (!end || *end != '\0' || !std::isfinite(value) || value < 1 || value > PREVIEWSCENE_MAX_SIZE ||
        value != std::floor(value))
        return false;
    pixels = static_cast<int>(value);
    return true;
}

// m = m x other (a new transform on the right, as GL combines them).
void MultiplyRight(float m[16], const float other[16])
{
    Math().MatrixMultiply(m, m, other);
}

void Translate(float m[16], float x, float y, float z)
{
    float t[16];
    Matrix_Translation(t, x, y, z);
    MultiplyRight(m, t);
}

// Rotation by degrees about one axis (0 x, 1 y, 2 z).
void Rotate(float m[16], int axis, float degrees)
{
    // 90 degrees gives 90 * 2π / 360 = π/2. Matrix_Rotation takes the cosine and sine, not the
    // angle.
    const float radians = degrees * static_cast<float>(TWO_PI) / 360.0f;
    float r[16];
    Matrix_Rotation(r, axis, std::cos(radians), std::sin(radians));
    MultiplyRight(m, r);
}

} // namespace

bool PreviewScene_ParseSize(const std::string& text, int& width, int& height)
{
    // The text is split at its first 'x', so "800x600" gives "800" and "600", while in "800x600x2"
    // the part "600x2" fails. width and height are written only when both parts parse.
    const size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !ParsePixels(text.substr(0, x), w) || !ParsePixels(text.substr(x + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}

CPreviewScene::CPreviewScene()
{
    m_camera.SetPosition(0.0f, 0.0f, PREVIEWSCENE_EYE_DISTANCE);
}

void CPreviewScene::StartGraphics(int width, int height)
{
    m_started = true;
    m_width = width;
    m_height = height;
    Renderer& renderer = Renderer::GetInstance();
    ScreenInfo& screen = GetScreenInfo();
    screen.bitsPerPixel = 32;
    // SetSize turns a zero width or height into 1.
    screen.SetSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    renderer.Initialize();
    Shaders().LoadAll();

    StateManager& states = States();
    // StartGraphics is the only place that makes this context. Everything below changes this
    // context's record.
    m_stateContext = static_cast<int>(states.CreateContext());
    states.SetContext(static_cast<uint32_t>(m_stateContext));
    // A new record knows nothing of what the renderer left in GL: both start
    // from the same known state.
    states.ResetState();
    states.ResetBindings();
    // In this context vertex buffer objects are off and shader objects are on.
    states.Caps().vertexBufferObject = false;
    states.Caps().useVertexBufferObject = false;
    states.Caps().useShaderObjects = true;

    Frustum::GetInstance().SetPerspective(static_cast<unsigned>(width), static_cast<unsigned>(height), SCENE_NEAR,
                                          SCENE_FAR, SCENE_FOV);
    const GLFunctions& gl = GL();
    gl.ClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], 0.0f);
    gl.Viewport(0, 0, width, height);
}

void CPreviewScene::Resize(int width, int height)
{
    m_width = width;
    m_height = height;
    Frustum::GetInstance().SetPerspective(static_cast<unsigned>(width), static_cast<unsigned>(height), SCENE_NEAR,
                                          SCENE_FAR, SCENE_FOV);
    // The renderer's offscreen target follows the frame once the renderer runs.
    if (m_started) {
        // Select the scene's context before SetResolution, so the renderer's state changes go into
        // this record.
        States().SetContext(static_cast<uint32_t>(m_stateContext));
        Renderer::GetInstance().SetResolution(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
    // The viewport follows the size even before StartGraphics has run.
    GL().Viewport(0, 0, width, height);
}

void CPreviewScene::SetClearColor(float r, float g, float b)
{
    m_clearColor[0] = r;
    m_clearColor[1] = g;
    m_clearColor[2] = b;
    if (m_started)
        GL().ClearColor(r, g, b, 0.0f);
}

void CPreviewScene::SetOrbit(float pitch, float yaw, float distance)
{
    m_rotation[0] = pitch;
    m_rotation[1] = yaw;
    m_rotation[2] = 0.0f;
    m_pan[0] = m_pan[1] = 0.0f;
    // The view translates by the eye's z and then by the pan's z. Storing distance minus the eye
    // distance makes the total translation along z exactly -distance.
    m_pan[2] = distance - PREVIEWSCENE_EYE_DISTANCE;
}

void CPreviewScene::ResetView()
{
    m_camera.SetPosition(0.0f, 0.0f, PREVIEWSCENE_EYE_DISTANCE);
    m_pan[0] = m_pan[1] = m_pan[2] = 0.0f;
    m_rotation[0] = 20.0f;
    m_rotation[1] = 0.0f;
    m_rotation[2] = 0.0f;
}

EffectInstanceId CPreviewScene::Emit(CParticleEffect* effect)
{
    CParticleManager& particles = ParticleManager();
    // Reset clears the whole manager. Clearing m_advanced lets the next Advance update even within
    // the same millisecond.
    particles.Reset();
    m_advanced = false;
    m_instance = 0;
    // A null effect, or one without systems, leaves the id at 0, which means no instance.
    if (effect && effect->GetNumSystems() > 0) {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        m_instance = particles.StartInstance(effect, origin);
    }
    return m_instance;
}

CEffectInstance* CPreviewScene::GetInstance() const
{
    return m_instance ? ParticleManager().FindInstance(m_instance) : nullptr;
}

void CPreviewScene::BuildViewMatrix(float view[16]) const
{
    Matrix_Identity(view);
    const float* eye = m_camera.GetPosition();
    // The translations come first and the rotations sit on their right. The rotations therefore
    // turn the world about its origin before the eye offset, so the scene orbits the origin.
    Translate(view, -eye[0], -eye[1], -eye[2]);
    Translate(view, -m_pan[0], -m_pan[1], -m_pan[2]);
    Rotate(view, 0, m_rotation[0]);
    Rotate(view, 1, m_rotation[1]);
    Rotate(view, 2, m_rotation[2]);
}

void CPreviewScene::GetEmitterOffset(long long timeMs, float position[3]) const
{
    position[0] = position[1] = position[2] = 0.0f;
    // The angle in double: times run to millions of milliseconds, and a float
    // would lose the fraction of the cycle that places the emitter.
    const double angle = TWO_PI * static_cast<double>(timeMs) * static_cast<double>(m_movementFrequency);
    if (m_movement == MOVEMENT_LINE) {
        // The angle is in cycles per millisecond. With a frequency of 0.001 and t = 250, the angle
        // is π/2, so the line gives x = radius and the circle gives (radius, 0, 0).
        position[0] = static_cast<float>(std::sin(angle) * m_movementRadius);
    } else if (m_movement == MOVEMENT_CIRCLE) {
        position[0] = static_cast<float>(std::sin(angle) * m_movementRadius);
        position[2] = static_cast<float>(std::cos(angle) * m_movementRadius);
    }
}

void CPreviewScene::SetView()
{
    Renderer::GetInstance().SetCamera(&m_camera);
    float view[16];
    BuildViewMatrix(view);
    View_SetView(view);
}

void CPreviewScene::Advance()
{
    const long long now = Clock_Now();
    // The guard allows at most one particle update per clock millisecond, however often frames are
    // drawn.
    if (m_advanced && now == m_advancedTo)
        return;
    SetView();
    CParticleManager& particles = ParticleManager();
    particles.Update(now);
    m_advanced = true;
    m_advancedTo = now;
    // The manager may have dropped the instance: it is looked up by id, never kept.
    CEffectInstance* instance = GetInstance();
    // Once no particle is live, or the id no longer finds an instance, the id is dropped and
    // GetInstance returns null from then on.
    if (particles.GetNumLive() > 0 && instance) {
        float position[3];
        GetEmitterOffset(now, position);
        instance->SetPosition(position);
    } else {
        m_instance = 0;
    }
}

void CPreviewScene::DrawFrame(bool swap)
{
    ASSERT_RETURN(m_started);
    const GLFunctions& gl = GL();
    Renderer& renderer = Renderer::GetInstance();
    StateManager& states = States();
    // Selected first, so every state change in the frame goes into the scene's own record.
    states.SetContext(static_cast<uint32_t>(m_stateContext));
    renderer.BeginFrame();

    // The background is drawn in 2D before the projection and modelview are set for the 3D part.
    if (m_background != BACKGROUND_NONE)
        DrawBackground();

    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    Frustum::GetInstance().ApplyProjection();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    SetView();
    // This loads the view record that SetView just filled from BuildViewMatrix.
    gl.LoadMatrixf(View_Get().view);
    gl.ShadeModel(GL_SMOOTH);
    states.SetLighting(false);

    if (m_showGrid)
        DrawGrid();

    // Particles are updated after the grid is drawn, then drawn in 3D and afterwards in their 2D
    // pass.
    Advance();
    CParticleManager& particles = ParticleManager();
    particles.Render();
    renderer.Begin2D();
    particles.Render2D();
    renderer.End2D();
    renderer.EndFrame(swap);
}

void CPreviewScene::DrawBackground()
{
    StateManager& states = States();
    states.SetLighting(false);
    states.UseProgram(0);
    // With no program and no textures bound, the cells and the gradient show their vertex colours
    // only.
    states.UnbindAllTextures();
    Renderer::GetInstance().Begin2D();
    switch (m_background) {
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

void CPreviewScene::DrawCheckered()
{
    const GLFunctions& gl = GL();
    // For 810 x 470, this gives 40 columns and 23 rows. The cells are stretched to 20.25 x 20.43
    // so that together they fill the frame exactly.
    const int columns = static_cast<int>(m_width * CHECKER_CELLS_PER_PIXEL);
    const int rows = static_cast<int>(m_height * CHECKER_CELLS_PER_PIXEL);
    // A frame under 20 pixels in either direction has no cells (and no cell size).
    if (columns <= 0 || rows <= 0)
        return;
    const float cellWidth = static_cast<float>(m_width) / static_cast<float>(columns);
    const float cellHeight = static_cast<float>(m_height) / static_cast<float>(rows);

    const float size[2] = {cellWidth, cellHeight};
    StateManager& states = States();
    states.SetTexture2D(false);
    states.SetBlend(false);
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
        // With an even row count, a column ends on the colour it began with. The extra flip makes
        // the next column start on the other colour, so neighbouring cells never match. With odd
        // rows, the flip inside the loop already does this.
        if (rows % 2 == 0)
            first = !first;
    }
    states.SetTexture2D(true);
}

void CPreviewScene::DrawGradient()
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    states.SetTexture2D(false);
    states.SetBlend(false);
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    // The strip covers the frame with corner colours red (0,0), yellow (0,h), blue (w,0) and green
    // (w,h).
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
    states.SetTexture2D(true);
}

void CPreviewScene::DrawGrid()
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    const float s = m_gridSpacing;
    const float edge = GRID_HALF_CELLS * s;
    // Line mode draws each quad as an outline. The 20 x 20 cells span -edge to edge on the y = 0
    // plane.
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    states.SetCullFace(false);
    states.SetTexture2D(false);
    states.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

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
    // Green lines mark the x and z axes through the origin. A red line half a cell tall marks +y.
    gl.Color4f(0.25f, 0.75f, 0.25f, 0.8f);
    gl.Vertex3f(-edge, 0.0f, 0.0f);
    gl.Vertex3f(edge, 0.0f, 0.0f);
    gl.Vertex3f(0.0f, 0.0f, -edge);
    gl.Vertex3f(0.0f, 0.0f, edge);
    gl.Color4f(0.75f, 0.25f, 0.25f, 0.8f);
    gl.Vertex3f(0.0f, 0.0f, 0.0f);
    gl.Vertex3f(0.0f, 0.5f * s, 0.0f);
    gl.End();

    // Line width, texturing, blending and fill mode are put back for whatever draws next.
    gl.LineWidth(1.0f);
    states.SetTexture2D(true);
    states.SetBlend(false);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
