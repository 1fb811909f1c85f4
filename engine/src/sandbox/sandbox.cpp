#include "sandbox/sandbox.h"

#include <SDL/SDL_keysym.h>

#include <cmath>
#include <cstdlib>

#include "core/clock.h"
#include "core/console.h"
#include "core/registry.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"
#include "gui/font.h"
#include "input/keybindings.h"
#include "math/mathlib.h"
#include "model/bonemodel.h"
#include "model/modelloader.h"
#include "model/modelmanager.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "renderer/screeninfo.h"
#include "shader/shadermanager.h"

namespace {

const float LIGHT_POSITION[4] = {100.0f, 100.0f, 100.0f, 1.0f};
const float LIGHT_AMBIENT[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float MATERIAL_SPECULAR[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float MATERIAL_SHININESS = 50.0f;
const float LIGHT_POINT_SIZE = 8.0f; // the light's marker, pixels
const float POINT_SIZE = 2.0f;       // the engine's usual point size, put back after the marker
const float TEXT_CELL = 12.0f;       // overlay cell width and line height, pixels
const float TITLE_COLOR[3] = {0.5f, 1.0f, 0.5f};
const float MOVE_EPSILON = 0.000001f; // a movement vector this small is no movement

// The key codes of the movement keys, by ESandboxMove.
const int MOVE_KEYS[SANDBOX_NUM_MOVES] = {SDLK_w, SDLK_s, SDLK_a, SDLK_d};

int MoveOfKey(int key)
{
    for (int move = 0; move < SANDBOX_NUM_MOVES; ++move)
        if (MOVE_KEYS[move] == key)
            return move;
    return -1;
}

void Cmd_Enable()
{
    Sandbox().Enable();
}

void Cmd_Disable()
{
    Sandbox().Disable();
}

void Cmd_LoadModel()
{
    Sandbox().ShowModel(Registry().GetParam(1));
}

void Cmd_LoadShader()
{
    Sandbox().ShowShader(Registry().GetParam(1));
}

void Cmd_SetPrimitive()
{
    Sandbox().SetPrimitive(Registry().GetParam(1));
}

void UpdateStep(long long nowMs)
{
    Sandbox().Update(nowMs);
}

void RenderStep()
{
    Sandbox().Render();
}

void KeyHandler(const InputEvent& event)
{
    Sandbox().KeyEvent(event);
}

void RegisterSandbox()
{
    Sandbox().RegisterCommands();
}

void AddCommand(const char* name, void (*function)(), const char* param, int completion)
{
    RegistryCommandDesc desc;
    desc.name = name;
    desc.callback = NewSlot(function);
    if (param) {
        desc.numParams = 1;
        desc.params[0] = {param, completion, false};
    }
    if (!Registry().AddCommand(desc))
        delete desc.callback;
}

[[maybe_unused]] const bool s_created =
    (CSandbox::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_SANDBOX, RegisterSandbox), true);

} // namespace

CSandbox::CSandbox()
{
    Matrix_Identity(m_view);
}

void CSandbox::RegisterCommands()
{
    AddCommand("Sandbox_Enable", Cmd_Enable, nullptr, COMPLETION_NONE);
    AddCommand("Sandbox_Disable", Cmd_Disable, nullptr, COMPLETION_NONE);
    AddCommand("Sandbox_LoadModel", Cmd_LoadModel, "model_file", COMPLETION_FILES);
    AddCommand("Sandbox_LoadShader", Cmd_LoadShader, "shader_name", COMPLETION_NONE);
    AddCommand("Sandbox_SetPrimitive", Cmd_SetPrimitive, "primitive (0-2)", COMPLETION_NONE);
}

void CSandbox::Enable()
{
    if (m_enabled) {
        Console().PrintError("Sandbox already enabled.\n");
        return;
    }
    m_font = GetFont(SANDBOX_FONT);

    Renderer& renderer = Renderer::GetInstance();
    CInputManager& input = InputManager();
    m_savedRender = Engine().SetRenderHook(RenderStep);
    m_savedUpdate = Engine().SetUpdateHook(UpdateStep);
    m_savedEventHook = input.SetEventHook(KeyHandler);
    m_savedCamera = renderer.GetCamera();
    renderer.SetCamera(&m_camera);

    m_info = "^13(Nothing Loaded)";
    m_savedCapture = input.GetMouseCapture();
    input.SetMouseCapture(true);
    // A key held when the mode last ended was never released to it, and the
    // pointer's travel before now is not a turn of this camera.
    for (bool& moving : m_moving)
        moving = false;
    input.UseMouseMotion();
    m_lastUpdate = Clock_Now();
    m_enabled = true;

    m_camera = Camera();
    m_camera.SetPosition(0.0f, 0.0f, SANDBOX_START_DISTANCE);

    Console().Print("\n^6==== Sandbox Mode Enabled ====\n");
    Console().Print("^15Sandbox mode has been enabled.\nFor a list of sandbox functions type ^13/sandbox_help\n");
}

void CSandbox::Disable()
{
    if (!m_enabled) {
        Console().PrintError("Sandbox not enabled.\n");
        return;
    }
    m_enabled = false;
    DropInstance();
    Engine().SetRenderHook(m_savedRender);
    Engine().SetUpdateHook(m_savedUpdate);
    InputManager().SetEventHook(m_savedEventHook);
    InputManager().SetMouseCapture(m_savedCapture);
    Renderer::GetInstance().SetCamera(m_savedCamera);
}

void CSandbox::DropInstance()
{
    if (m_instance)
        Models().DestroyModelInstance(m_instance);
    m_instance = nullptr;
    m_model = nullptr;
}

void CSandbox::ShowModel(const char* name)
{
    DropInstance();
    CModel* model = Models().LoadModel(name);
    if (!model) {
        Console().PrintError("Unable to load sandbox model: %s\n", name);
        return;
    }
    m_model = model;
    // The manager keeps names in lower case: the stored name, not the typed
    // one, finds the model again.
    const float zero[3] = {0.0f, 0.0f, 0.0f}, one[3] = {1.0f, 1.0f, 1.0f};
    m_instance = Models().CreateModelInstance(model->m_name.c_str(), zero, zero, one);
    if (!m_instance)
        return;
    // Enable places the camera at its start: the framing comes after it.
    if (!m_enabled)
        Enable();
    m_camera = Camera();
    m_camera.SetPosition(0.0f, 0.0f, model->m_bounds.radius + SANDBOX_START_DISTANCE);
    m_info = std::string("^15Model: ^13") + name;
}

void CSandbox::ShowShader(const char* name)
{
    DropInstance();
    Shader* shader = Shaders().FindShader(name);
    if (!shader) {
        Console().PrintError("Unable to load sandbox shader: %s\n", name);
        return;
    }
    m_shaderName = name;
    const char* primitive = GetPrimitiveName(m_primitive);
    if (!primitive) {
        Console().PrintError("Unable to load model primitive for sandbox mode!\n");
        return;
    }
    CModel* model = Models().LoadModel(primitive);
    if (model) {
        m_model = model;
        // Primitive models are shared: every user of this primitive now
        // draws with the shader.
        if (!model->m_meshes.empty())
            model->m_meshes[0]->SetShader(shader);
        const float zero[3] = {0.0f, 0.0f, 0.0f}, one[3] = {1.0f, 1.0f, 1.0f};
        m_instance = Models().CreateModelInstance(model->m_name.c_str(), zero, zero, one);
    }
    if (!m_enabled)
        Enable();
    m_info = std::string("^15Shader: ^13") + name;
}

void CSandbox::SetPrimitive(const char* text)
{
    const int index = std::atoi(text ? text : "");
    if (index < 0 || index > SANDBOX_MAX_PRIMITIVE)
        return;
    m_primitive = index;
    if (m_enabled && !m_shaderName.empty()) {
        const std::string name = m_shaderName; // ShowShader stores it again
        ShowShader(name.c_str());
    }
}

void CSandbox::KeyEvent(const InputEvent& event)
{
    CEngineConsole& console = Console();
    const bool pressed = event.type == INPUTEVENT_KEY_PRESSED;
    if (pressed && event.key == SDLK_BACKQUOTE) {
        console.Toggle();
        return;
    }
    // Read before the console sees the key: escape closes the console, and
    // that same key must not go on to leave the mode.
    const bool consoleVisible = console.IsVisible();
    if (consoleVisible) {
        if (pressed)
            console.KeyEvent(event);
        return;
    }
    const int move = MoveOfKey(event.key);
    if (pressed) {
        if (event.key == SDLK_ESCAPE)
            Disable();
        else if (move >= 0)
            m_moving[move] = true;
        else
            KeyBindings().HandleEvent(event);
    } else if (event.type == INPUTEVENT_KEY_RELEASED) {
        if (move >= 0)
            m_moving[move] = false;
        else
            KeyBindings().HandleEvent(event);
    } else {
        KeyBindings().HandleEvent(event);
    }
}

void CSandbox::Update(long long nowMs)
{
    const float dt = static_cast<float>(nowMs - m_lastUpdate) * 0.001f;

    CInputManager& input = InputManager();
    m_camera.Rotate(static_cast<float>(input.GetMouseMotion(1)), static_cast<float>(input.GetMouseMotion(0)), 0.0f);
    // Used up whether or not the pointer goes back to the centre, so a
    // motion is never turned by twice.
    input.UseMouseMotion();
    if (input.GetMouseCapture() && !Console().IsVisible() && input.HasInputFocus() && input.IsInitialized()) {
        const ScreenInfo& screen = GetScreenInfo();
        input.WarpMouse(static_cast<int>(screen.halfWidth), static_cast<int>(screen.halfHeight));
    }

    float step[3] = {0.0f, 0.0f, 0.0f};
    step[2] = (m_moving[SANDBOX_BACK] ? 1.0f : 0.0f) - (m_moving[SANDBOX_FORWARD] ? 1.0f : 0.0f);
    step[0] = (m_moving[SANDBOX_RIGHT] ? 1.0f : 0.0f) - (m_moving[SANDBOX_LEFT] ? 1.0f : 0.0f);
    if (std::fabs(step[0]) > MOVE_EPSILON || std::fabs(step[1]) > MOVE_EPSILON || std::fabs(step[2]) > MOVE_EPSILON) {
        const float distance = dt * SANDBOX_MOVE_SPEED;
        m_camera.Move(step[0] * distance, step[1] * distance, step[2] * distance);
    }

    // The view record derives the inverse view and the clip matrix; the
    // frustum's planes then cull what this view cannot see.
    m_camera.GetViewMatrix(m_view);
    View_SetView(m_view);
    Frustum::GetInstance().ExtractPlanes();
    m_lastUpdate = nowMs;
}

void CSandbox::Render()
{
    const GLFunctions& gl = GL();
    Renderer& renderer = Renderer::GetInstance();
    StateManager& states = States();

    renderer.BeginFrame();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    // Light 0 is placed under the identity matrix: it sits at (100, 100, 100)
    // of the eye and moves with the camera. Nothing else in the engine uses
    // light 0 or the material, so they have no state-manager record.
    gl.Lightfv(GL_LIGHT0, GL_POSITION, LIGHT_POSITION);
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, LIGHT_AMBIENT);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, MATERIAL_SPECULAR);
    gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, MATERIAL_SHININESS);
    gl.ShadeModel(GL_SMOOTH);
    gl.Enable(GL_LIGHT0);

    gl.LoadMatrixf(m_view);
    // The marker is drawn unlit: under lighting its colour would be the
    // material's, not green.
    states.SetLighting(false);
    states.SetTexture2D(false);
    gl.PointSize(LIGHT_POINT_SIZE);
    gl.Color3f(0.0f, 1.0f, 0.0f);
    gl.Begin(GL_POINTS);
    gl.Vertex3f(LIGHT_POSITION[0], LIGHT_POSITION[1], LIGHT_POSITION[2]);
    gl.End();
    gl.PointSize(POINT_SIZE);
    states.SetTexture2D(true);
    states.SetLighting(true);

    if (m_instance)
        DrawInstance(*m_instance);
    renderer.RenderQueue();

    states.BindArrayBuffer(0);
    states.UseProgram(0);
    states.SetLighting(false);

    renderer.Begin2D();
    const float* position = m_camera.GetPosition();
    gl.Color3fv(TITLE_COLOR);
    DrawText(m_font, 0.0f, 0.0f, TEXT_CELL, TEXT_CELL, "Sandbox Mode");
    gl.Color3f(1.0f, 1.0f, 1.0f);
    DrawText(m_font, 0.0f, TEXT_CELL, TEXT_CELL, TEXT_CELL, "POS: ^13%.2f %.2f %.2f", position[0], position[1],
             position[2]);
    DrawText(m_font, 0.0f, 2 * TEXT_CELL, TEXT_CELL, TEXT_CELL, "%s", m_info.c_str());
    renderer.End2D();
    renderer.EndFrame(true);
}

// Linked in by the engine library's users (see CMakeLists.txt), so the
// registration above runs in every program that links the sandbox.
extern "C" const int vorlume_sandbox_module;
extern "C" const int vorlume_sandbox_module = 1;
