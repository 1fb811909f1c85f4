// The input manager: the engine's input devices and the input state that its
// interactive modes share.
//
// Initialize (engine start-up, right after the script manager) turns on the
// translation of key presses into characters, puts the pointer at (0, 0),
// starts SDL's joystick subsystem, opens the first INPUTMANAGER_MAX_JOYSTICKS
// joysticks and reports them. Shutdown closes them again and stops the
// joystick subsystem; the engine runs it from the garbage collector's last
// pass, so the joysticks are closed before SDL quits (a second Shutdown, from
// the destructor, finds nothing left to close).
//
// Hosts hand their window's SDL events to ProcessEvent, which turns them into
// InputEvent records (core/inputevent.h) for the event hook and keeps the
// pointer motion. The hook is whatever the active mode installed (a mode puts
// the previous hook back when it ends); with no hook the records are dropped.
//
// Pointer motion is the distance of the pointer from where WarpMouse last
// put it, times g_mouseSensitivity (the engine's variable, 1..20): a mode
// that recentres the pointer every update reads the motion of one update, and
// the motion event that a warp itself causes adds nothing.
//
// Every joystick call and the pointer warp go through InputDeviceCalls, so
// tests can attach pads that do not exist. Main thread only.
#pragma once

#include <cstdint>

#include "core/inputevent.h"
#include "core/singleton.h"

typedef struct _SDL_Joystick SDL_Joystick;
union SDL_Event;

#define INPUTMANAGER_MAX_JOYSTICKS 4       // joysticks opened and kept; later ones are counted, never opened
#define INPUTMANAGER_DIRECTION_STICKS 2    // sticks per joystick that report directions
#define INPUTMANAGER_AXIS_STICKS 3         // sticks per joystick whose axis values are kept
#define INPUTMANAGER_STICK_THRESHOLD 16384 // axis value (of +-32767) past which a stick points that way
#define INPUTMANAGER_JOYSTICK_BUTTON 38    // joystick control of button 0; button b is 38 + b
#define INPUTMANAGER_NO_DIRECTION (-1)

// Stick directions, the joystick controls 0..7 of InputEvent.
enum EStickDirection {
    STICK_UP,
    STICK_DOWN,
    STICK_LEFT,
    STICK_RIGHT,
    STICK_UPLEFT,
    STICK_UPRIGHT,
    STICK_DOWNLEFT,
    STICK_DOWNRIGHT,
    STICK_NUM_DIRECTIONS
};

// One opened joystick, in SDL's numbering.
struct InputJoystick {
    SDL_Joystick* device = nullptr;
    int axes = 0;    // >= 0
    int sticks = 0;  // axes / 2; may exceed the sticks kept below
    int buttons = 0; // >= 0
    int stickDirection[INPUTMANAGER_DIRECTION_STICKS] = {INPUTMANAGER_NO_DIRECTION, INPUTMANAGER_NO_DIRECTION};
    int32_t stickAxes[INPUTMANAGER_AXIS_STICKS][2] = {}; // axes 2k and 2k + 1 of stick k, -32768..32767
};

// The device calls of the input manager; SDL's by default.
struct InputDeviceCalls {
    bool (*startJoysticks)();                 // SDL_InitSubSystem(SDL_INIT_JOYSTICK) succeeded
    void (*stopJoysticks)();                  // SDL_QuitSubSystem(SDL_INIT_JOYSTICK)
    void (*enableJoystickEvents)();           // SDL_JoystickEventState(SDL_ENABLE)
    int (*numJoysticks)();
    SDL_Joystick* (*open)(int index);         // null when it cannot be opened
    bool (*isOpen)(int index);
    void (*close)(SDL_Joystick* joystick);
    int (*numAxes)(SDL_Joystick* joystick);
    int (*numButtons)(SDL_Joystick* joystick);
    int (*getButton)(SDL_Joystick* joystick, int button);
    int (*getAxis)(SDL_Joystick* joystick, int axis);
    void (*warpMouse)(int x, int y);
};

// Installs device calls (null: SDL's) and returns the ones they replace. The
// table is copied.
InputDeviceCalls InputManager_SetDeviceCalls(const InputDeviceCalls* calls);

typedef void (*InputEventHook)(const InputEvent& event);

class CInputManager : public CSingleton<CInputManager> {
public:
    CInputManager();
    ~CInputManager();
    CInputManager(const CInputManager&) = delete;
    CInputManager& operator=(const CInputManager&) = delete;

    void Initialize();
    // Closes every joystick SDL still reports open, stops the joystick
    // subsystem and forgets the joysticks. Safe to call again.
    void Shutdown();
    bool IsInitialized() const { return m_initialized; }

    // Moves the pointer to (x, y) of the window and resets the motion. Before
    // Initialize it is a fatal error and the pointer stays.
    void WarpMouse(int x, int y);

    // Turns one SDL event into records for the hook: keys, mouse buttons,
    // joystick buttons and stick directions (a stick that changes direction
    // releases the old one first); pointer motion and input focus change the
    // state below. Events of joysticks that were not opened are dropped.
    void ProcessEvent(const SDL_Event& event);
    // Hands one record to the hook; nothing without a hook.
    void DeliverEvent(const InputEvent& event);
    // The pointer is now at (x, y) of the window.
    void MouseMoved(int x, int y);

    // The hook the records go to; returns the hook it replaces.
    InputEventHook SetEventHook(InputEventHook hook);
    InputEventHook GetEventHook() const { return m_eventHook; }
    bool GetMouseCapture() const { return m_mouseCapture; }
    void SetMouseCapture(bool capture) { m_mouseCapture = capture; }
    bool HasInputFocus() const { return m_inputFocus; }
    void SetInputFocus(bool focus) { m_inputFocus = focus; }
    // Motion since the last warp (or the last UseMouseMotion), scaled by the
    // sensitivity: 0 horizontal, 1 vertical.
    int GetMouseMotion(int axis) const { return m_mouseMotion[axis & 1]; }
    void SetMouseMotion(int x, int y);
    // The motion has been read: it is zero and counts again from where the
    // pointer is now, so a reader that does not warp never reads the same
    // motion twice.
    void UseMouseMotion();
    // Where the motion counts from: the last warp or UseMouseMotion.
    int GetLastPointer(int axis) const { return m_lastPointer[axis & 1]; }
    // g_mouseSensitivity, 1..20.
    int GetMouseSensitivity() const;

    // As SDL reported them at Initialize; only the first
    // INPUTMANAGER_MAX_JOYSTICKS get a record (with a null device when SDL
    // could not open one).
    int GetNumJoysticks() const { return m_numJoysticks; }
    int GetNumKept() const { return m_numKept; }
    // The record of joystick index, or null.
    const InputJoystick* GetJoystick(int index) const;

    // The direction of a stick whose axes are (x, y), or INPUTMANAGER_NO_DIRECTION.
    static int StickDirection(int32_t x, int32_t y);

private:
    void ClearState();
    void OpenJoystick(int index);
    void AxisMoved(int joystick, int axis, int value);
    void JoystickEvent(uint8_t type, int joystick, int control, int stick);

    bool m_initialized = false;
    bool m_joysticksStarted = false;    // the joystick subsystem is ours to stop
    InputEventHook m_eventHook = nullptr;
    bool m_mouseCapture = true;         // the active mode recentres the pointer
    bool m_inputFocus = true;           // the window has the keyboard
    int m_lastPointer[2] = {0, 0};      // window pixels, where the motion counts from
    int m_mouseMotion[2] = {0, 0};      // pixels times sensitivity since that warp
    int m_pointer[2] = {0, 0};          // window pixels, the last position reported
    int m_numJoysticks = 0;             // as SDL counts them
    int m_numKept = 0;                  // records in use, <= INPUTMANAGER_MAX_JOYSTICKS
    InputJoystick m_joysticks[INPUTMANAGER_MAX_JOYSTICKS];
};

inline CInputManager& InputManager()
{
    return CInputManager::GetInstance();
}
