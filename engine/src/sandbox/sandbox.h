// Sandbox mode: a small model viewer inside the engine window, driven from
// the console.
//
// It shows one model, or one primitive drawn with a chosen shader, lit by a
// single light, under a free camera that W, S, A and D move at
// SANDBOX_MOVE_SPEED units per second and the mouse turns, with a three-line
// overlay (title, camera position, what is loaded).
//
// Enable installs the mode's update step and render step as the engine's
// frame hooks (core/engine.h), its key handler as the input manager's event
// hook and its camera as the renderer's camera, and switches mouse capture on;
// Disable puts every one of them back. A host that wants the mode visible
// runs the engine's frame hooks every frame and hands its window's events to
// the input manager; the editor does neither, so there the commands load and
// place things but nothing is drawn or steered.
//
// Console commands: Sandbox_Enable, Sandbox_Disable, Sandbox_LoadModel,
// Sandbox_LoadShader, Sandbox_SetPrimitive. The loaded model's one instance
// belongs to the model manager; the sandbox destroys it on every load and on
// Disable. Main thread only.
#pragma once

#include <string>

#include "core/engine.h"
#include "core/inputevent.h"
#include "core/singleton.h"
#include "input/inputmanager.h"
#include "renderer/camera.h"

class CFont;
class CModel;
class CModelInstance;

#define SANDBOX_FONT "fonts/default.font"
#define SANDBOX_MOVE_SPEED 5.0f      // world units per second while a movement key is held
#define SANDBOX_START_DISTANCE 10.0f // camera z on Enable; ShowModel adds the model's radius
#define SANDBOX_MAX_PRIMITIVE 6      // Sandbox_SetPrimitive ignores values outside 0..6 (6 has no primitive)

// The movement keys and their flags.
enum ESandboxMove {
    SANDBOX_FORWARD, // "w"
    SANDBOX_BACK,    // "s"
    SANDBOX_LEFT,    // "a"
    SANDBOX_RIGHT,   // "d"
    SANDBOX_NUM_MOVES
};

class CSandbox : public CSingleton<CSandbox> {
public:
    CSandbox();
    CSandbox(const CSandbox&) = delete;
    CSandbox& operator=(const CSandbox&) = delete;

    // Registers the five commands (engine start-up).
    void RegisterCommands();

    // The command actions. Enable and Disable report (and change nothing)
    // when the mode already is in that state.
    void Enable();
    void Disable();
    // Loads a model file and frames it; enables the mode.
    void ShowModel(const char* name);
    // The current primitive with that shader; enables the mode.
    void ShowShader(const char* name);
    // Chooses the primitive by index text; shows it again when a shader is chosen.
    void SetPrimitive(const char* text);

    // The steps installed while enabled.
    void Update(long long nowMs);
    void Render();
    void KeyEvent(const InputEvent& event);

    bool IsEnabled() const { return m_enabled; }
    Camera& GetCamera() { return m_camera; }
    const std::string& GetInfoLine() const { return m_info; }
    CModel* GetModel() const { return m_model; }
    CModelInstance* GetModelInstance() const { return m_instance; }
    // The shader chosen for primitives, empty for none.
    const std::string& GetShaderName() const { return m_shaderName; }
    int GetPrimitive() const { return m_primitive; }
    bool IsMoving(ESandboxMove move) const { return m_moving[move]; }
    // The view matrix of the last update (world to eye).
    const float* GetViewMatrix() const { return m_view; }

private:
    void DropInstance();

    bool m_enabled = false;
    long long m_lastUpdate = 0;        // clock milliseconds of the last update step
    CFont* m_font = nullptr;           // from the font cache, fetched again on every Enable
    Camera m_camera;
    float m_view[16];                  // world to eye, rebuilt by every update
    std::string m_info;                // the overlay's third line
    CModel* m_model = nullptr;         // owned by the model manager
    CModelInstance* m_instance = nullptr; // owned by the model manager, destroyed by the sandbox
    // Kept by name and found again on each use: a shader reload may replace
    // shaders nobody holds.
    std::string m_shaderName;          // chosen for primitives; empty for none
    int m_primitive = 0;               // 0..SANDBOX_MAX_PRIMITIVE

    // What Enable replaced, put back by Disable.
    bool m_savedCapture = true;
    Camera* m_savedCamera = nullptr;
    EngineRenderHook m_savedRender = nullptr;
    EngineUpdateHook m_savedUpdate = nullptr;
    InputEventHook m_savedEventHook = nullptr;

    bool m_moving[SANDBOX_NUM_MOVES] = {};
};

inline CSandbox& Sandbox()
{
    return CSandbox::GetInstance();
}
