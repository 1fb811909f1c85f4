/*
 * Parses window sizes and starts and draws the scene shared by the command-line hosts.
 * CliScene_StartGraphics runs once on a current GL context and returns a state context.
 * CliScene_DrawFrame takes that context back at each frame, draws the chosen background in 2D
 * pixel coordinates, places the orbit camera, then advances and draws the particle manager. The
 * checker and gradient helpers switch texturing off while they draw and turn it back on when done.
 */
#include "cli/cliscene.h"

#include <algorithm>
#include <cmath>

#include "core/clocale.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "particle/particlemanager.h"
#include "renderer/camera.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "shader/shadermanager.h"

namespace {

// A whole number of pixels within the limit, read in the C locale; false
// unless the whole text is that number.
bool ParsePixels(const std::string& text, int& pixels)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double value = CLocale_ToDouble(text.c_str(), &end);
    // The whole text must be the number: "640" passes; "640px" stops at 'p', "12.5" is not whole,
    // "0" is below 1 and "inf" is not finite.
    if (!end || *end != '\0' || !std::isfinite(value) || value < 1 || value > CLISCENE_MAX_SIZE ||
        value != std::floor(value))
        return false;
    pixels = static_cast<int>(value);
    return true;
}

// The preview's checkered background, in 2D pixel coordinates.
void DrawChecker(Renderer& renderer, int width, int height)
{
    const GLFunctions& gl = GL();
    // Cells are about 5% of each side, at least one: 480 pixels give 24 columns of 20; 10 pixels
    // give 0, raised to 1 column of 10. Dividing by the count makes the cells fill the window
    // exactly.
    const int columns = std::max(1, static_cast<int>(width * 0.05));
    const int rows = std::max(1, static_cast<int>(height * 0.05));
    const float size[2] = {static_cast<float>(width) / columns, static_cast<float>(height) / rows};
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
            const float position[2] = {i * size[0], j * size[1]};
            renderer.DrawQuad(position, size);
            first = !first;
        }
        // With an even row count, a column ends on the colour opposite its start. Rows=2 toggles
        // twice, so the next column would repeat the same pattern as stripes; flipping offsets it.
        // With odd rows it is already offset.
        if (rows % 2 == 0)
            first = !first;
    }
    states.SetTexture2D(true);
}

// The preview's gradient: red top left, yellow bottom left, blue top right, green bottom right.
void DrawGradient(int width, int height)
{
    const GLFunctions& gl = GL();
    StateManager& states = States();
    states.SetTexture2D(false);
    states.SetBlend(false);
    // Four vertices in strip order make two triangles over the whole window, with the corner
    // colours blended between them.
    gl.Begin(GL_TRIANGLE_STRIP);
    gl.Color3f(1, 0, 0);
    gl.Vertex2f(0, 0);
    gl.Color3f(1, 1, 0);
    gl.Vertex2f(0, static_cast<float>(height));
    gl.Color3f(0, 0, 1);
    gl.Vertex2f(static_cast<float>(width), 0);
    gl.Color3f(0, 1, 0);
    gl.Vertex2f(static_cast<float>(width), static_cast<float>(height));
    gl.End();
    states.SetTexture2D(true);
}

} // namespace

bool CliScene_ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    int w = 0, h = 0;
    // Splits at the first 'x', so "640x480x2" leaves "480x2" and fails. Both sides must parse
    // before either output is written.
    if (x == std::string::npos || !ParsePixels(text.substr(0, x), w) || !ParsePixels(text.substr(x + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}

uint32_t CliScene_StartGraphics(const CliSceneView& view)
{
    Renderer& renderer = Renderer::GetInstance();
    ScreenInfo& screen = GetScreenInfo();
    screen.bitsPerPixel = 32;
    screen.SetSize(static_cast<uint32_t>(view.width), static_cast<uint32_t>(view.height));
    Frustum::GetInstance().SetPerspective(screen.width, screen.height, 1.0f, 10000.0f, RENDERER_FOV);
    renderer.Initialize();
    Shaders().LoadAll();
    StateManager& states = States();
    const uint32_t stateContext = states.CreateContext();
    states.SetContext(stateContext);
    states.ResetState();
    states.ResetBindings();
    // No vertex buffer objects, so vertex arrays stay in client memory; shader objects are
    // enabled.
    states.Caps().vertexBufferObject = false;
    states.Caps().useVertexBufferObject = false;
    states.Caps().useShaderObjects = true;
    const GLFunctions& gl = GL();
    gl.ClearColor(view.clearColor[0], view.clearColor[1], view.clearColor[2], 0.0f);
    gl.Viewport(0, 0, view.width, view.height);
    return stateContext;
}

void CliScene_DrawFrame(const CliSceneView& view, uint32_t stateContext, Camera& camera, long long nowMs)
{
    const GLFunctions& gl = GL();
    Renderer& renderer = Renderer::GetInstance();
    StateManager& states = States();
    // The state context from CliScene_StartGraphics is made current before any state is set.
    states.SetContext(stateContext);
    renderer.BeginFrame();
    // A plain background draws nothing, so the clear colour shows. Otherwise lighting, the program
    // and the textures are switched off so the 2D fill shows its vertex colours.
    if (view.background != BACKGROUND_PLAIN) {
        states.SetLighting(false);
        states.UseProgram(0);
        states.UnbindAllTextures();
        renderer.Begin2D();
        if (view.background == BACKGROUND_CHECKER)
            DrawChecker(renderer, view.width, view.height);
        else
            DrawGradient(view.width, view.height);
        renderer.End2D();
    }

    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    Frustum::GetInstance().ApplyProjection();
    gl.MatrixMode(GL_MODELVIEW);
    // The orbit camera: back by the distance, then pitch and yaw about the origin.
    renderer.SetCamera(&camera);
    // The distance is a move along -z; pitch and yaw come from camera[0] and camera[1]. The
    // default {20, 0, 20} gives 20 units back, pitched 20 degrees.
    const float back[3] = {0.0f, 0.0f, -view.camera[2]};
    const float angles[3] = {view.camera[0], view.camera[1], 0.0f};
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    float matrix[16];
    Renderer_BuildModelMatrix(back, angles, unit, matrix);
    View_SetView(matrix);
    gl.LoadMatrixf(matrix);
    gl.ShadeModel(GL_SMOOTH);
    states.SetLighting(false);

    // Particles are advanced to nowMs before drawing; their 2D parts are drawn afterwards, in
    // pixel coordinates.
    ParticleManager().Update(nowMs);
    ParticleManager().Render();
    renderer.Begin2D();
    ParticleManager().Render2D();
    renderer.End2D();
}
