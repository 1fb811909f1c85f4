/*
 * Joystick calls and the pointer warp go through a copy of a table of function pointers that holds
 * SDL's calls by default and that InputManager_SetDeviceCalls can replace. Initialize clears the
 * state, starts the joystick subsystem, opens up to INPUTMANAGER_MAX_JOYSTICKS pads and registers
 * Shutdown with the garbage collector; Shutdown closes the pads and stops the subsystem.
 * ProcessEvent turns SDL events into InputEvent records and hands them to DeliverEvent, which
 * passes them to the installed hook. Axis events go through AxisMoved, which keeps each stick's
 * two axes and turns a change of direction into a release and a press. WarpMouse, MouseMoved and
 * UseMouseMotion share the pointer fields, and WarpMouse needs Initialize first.
 */
#include "input/inputmanager.h"

#include <SDL/SDL.h>

#include <algorithm>

#include "core/assert.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/garbagecollector.h"

namespace {

bool SDLStartJoysticks()
{
    // SDL_InitSubSystem answers 0 on success, so any other value becomes false.
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

void SDLStopJoysticks()
{
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SDLEnableJoystickEvents()
{
    SDL_JoystickEventState(SDL_ENABLE);
}

bool SDLIsOpen(int index)
{
    // SDL_JoystickOpened answers nonzero for an open pad.
    return SDL_JoystickOpened(index) != 0;
}

int SDLGetButton(SDL_Joystick* joystick, int button)
{
    return SDL_JoystickGetButton(joystick, button);
}

int SDLGetAxis(SDL_Joystick* joystick, int axis)
{
    return SDL_JoystickGetAxis(joystick, axis);
}

void SDLWarpMouse(int x, int y)
{
    // SDL 1.2 takes unsigned 16-bit window coordinates.
    SDL_WarpMouse(static_cast<Uint16>(std::clamp(x, 0, 65535)), static_cast<Uint16>(std::clamp(y, 0, 65535)));
}

// Aggregate initialisation is positional, so the entries must follow the field order of
// InputDeviceCalls; SDL functions whose signatures already match are used directly, the rest
// through the adapters above.
const InputDeviceCalls SDL_DEVICE_CALLS = {
    SDLStartJoysticks, SDLStopJoysticks, SDLEnableJoystickEvents, SDL_NumJoysticks,
    SDL_JoystickOpen,  SDLIsOpen,        SDL_JoystickClose,       SDL_JoystickNumAxes,
    SDL_JoystickNumButtons, SDLGetButton, SDLGetAxis,             SDLWarpMouse,
};

// The table in use; SetDeviceCalls overwrites this copy, so SDL_DEVICE_CALLS stays intact for
// restoring.
InputDeviceCalls s_calls = SDL_DEVICE_CALLS;

void StartInput()
{
    InputManager().Initialize();
}

// The engine frees the console, the registry and the garbage collector, in
// that order, before SDL quits: the collector's last pass is the latest
// moment at which the joysticks can still be closed. It runs silently.
int CloseInputDevices()
{
    InputManager().Shutdown();
    return 0;
}

// Runs during static initialisation: the comma operator creates the singleton, registers
// StartInput for ENGINE_START_INPUT and yields true.
[[maybe_unused]] const bool s_created =
    (CInputManager::GetInstance(), Engine_SetStart(ENGINE_START_INPUT, StartInput), true);

} // namespace

InputDeviceCalls InputManager_SetDeviceCalls(const InputDeviceCalls* calls)
{
    // Taken before the overwrite, so passing the returned table back restores the earlier calls
    // exactly.
    const InputDeviceCalls previous = s_calls;
    s_calls = calls ? *calls : SDL_DEVICE_CALLS;
    return previous;
}

CInputManager::CInputManager() = default;

CInputManager::~CInputManager()
{
    // After the collector's pass m_numKept is 0 and m_joysticksStarted is false, so this call
    // closes and stops nothing a second time.
    Shutdown();
}

void CInputManager::ClearState()
{
    // Clearing the hook means records go nowhere until a mode installs its own; m_initialized and
    // m_joysticksStarted are left to Shutdown and Initialize.
    m_eventHook = nullptr;
    m_mouseCapture = true;
    m_inputFocus = true;
    m_lastPointer[0] = m_lastPointer[1] = 0;
    m_mouseMotion[0] = m_mouseMotion[1] = 0;
    m_pointer[0] = m_pointer[1] = 0;
    m_numJoysticks = 0;
    m_numKept = 0;
    for (InputJoystick& joystick : m_joysticks)
        joystick = InputJoystick();
}

void CInputManager::Initialize()
{
    Console().Print("\n^6==== Initializing Input System ====\n");
    // A second start (a test, a restarted engine) lets go of the first one's joysticks.
    Shutdown();
    ClearState();
    // Makes SDL fill keysym.unicode, which ProcessEvent copies into each key record's character.
    SDL_EnableUNICODE(1);

    s_calls.warpMouse(0, 0);
    // With both points at (0, 0), the motion event the warp causes computes (0 - 0) * sensitivity,
    // so it adds nothing.
    m_lastPointer[0] = m_lastPointer[1] = 0;

    // SDL's timer start leaves the joystick subsystem off: without starting
    // it here no joystick would ever be counted.
    m_joysticksStarted = s_calls.startJoysticks();
    if (m_joysticksStarted) {
        s_calls.enableJoystickEvents();
        // A negative count from the device calls is treated as no joysticks.
        m_numJoysticks = std::max(0, s_calls.numJoysticks());
    } else {
        Console().PrintWarning("Unable to start the joystick subsystem: %s\n", SDL_GetError());
    }
    Console().Print(" ^5- ^15Number of joysticks: %i\n", m_numJoysticks);
    // For example 6 reported pads keep 4 records while m_numJoysticks still reports 6.
    m_numKept = std::min(m_numJoysticks, INPUTMANAGER_MAX_JOYSTICKS);
    for (int i = 0; i < m_numKept; ++i)
        OpenJoystick(i);

    GarbageCollector().AddCollector(CloseInputDevices, "Input Devices");
    m_initialized = true;
}

// Expects index below m_numKept. A pad that fails to open keeps its default record with a null
// device, so AxisMoved and ProcessEvent drop its events.
void CInputManager::OpenJoystick(int index)
{
    InputJoystick& joystick = m_joysticks[index];
    joystick.device = s_calls.open(index);
    if (!joystick.device) {
        Console().PrintWarning("Unable to open joystick %i: %s\n", index, SDL_GetError());
        return;
    }
    joystick.axes = std::max(0, s_calls.numAxes(joystick.device));
    // An odd axis has no partner: 5 axes give 2 sticks.
    joystick.sticks = joystick.axes / 2;
    joystick.buttons = std::max(0, s_calls.numButtons(joystick.device));
    for (int button = 0; button < joystick.buttons; ++button)
        s_calls.getButton(joystick.device, button);
    // A pad may have more sticks than the record keeps: the rest are still
    // counted, but neither their directions nor their axes are stored.
    for (int stick = 0; stick < std::min(joystick.sticks, INPUTMANAGER_DIRECTION_STICKS); ++stick)
        joystick.stickDirection[stick] = INPUTMANAGER_NO_DIRECTION;
    for (int stick = 0; stick < std::min(joystick.sticks, INPUTMANAGER_AXIS_STICKS); ++stick) {
        // Starting from the real axis values lets the first AxisMoved compare against them; the
        // direction still starts at none, so a stick already held over the threshold reports a
        // press on its first motion.
        joystick.stickAxes[stick][0] = s_calls.getAxis(joystick.device, stick * 2);
        joystick.stickAxes[stick][1] = s_calls.getAxis(joystick.device, stick * 2 + 1);
    }
    Console().Print(" ^5- ^15Joystick %i: ^13%i axes, %i button(s)^15\n", index, joystick.axes, joystick.buttons);
}

void CInputManager::Shutdown()
{
    for (int i = 0; i < m_numKept; ++i) {
        InputJoystick& joystick = m_joysticks[i];
        // The close goes only to pads SDL still reports open, checked by index.
        if (joystick.device && s_calls.isOpen(i))
            s_calls.close(joystick.device);
        joystick = InputJoystick();
    }
    m_numKept = 0;
    m_numJoysticks = 0;
    // The subsystem is stopped only when Initialize started it successfully.
    if (m_joysticksStarted)
        s_calls.stopJoysticks();
    m_joysticksStarted = false;
    m_initialized = false;
}

void CInputManager::WarpMouse(int x, int y)
{
    if (!m_initialized) {
        FatalError(1, "InputManager not initialized. (%s:%i)\n", Assert_SourceName(__FILE__), __LINE__);
        return;
    }
    s_calls.warpMouse(x, y);
    // Setting both the last and the current position restarts the motion from zero at the new
    // spot.
    m_lastPointer[0] = m_pointer[0] = x;
    m_lastPointer[1] = m_pointer[1] = y;
    m_mouseMotion[0] = m_mouseMotion[1] = 0;
}

int CInputManager::GetMouseSensitivity() const
{
    return Engine().Variables().mouseSensitivity;
}

void CInputManager::MouseMoved(int x, int y)
{
    // Motion is the distance from the last pointer, not a sum of events: from (400, 300) to (410,
    // 295) with sensitivity 3 it is (30, -15), whatever positions came between.
    m_pointer[0] = x;
    m_pointer[1] = y;
    const int sensitivity = GetMouseSensitivity();
    m_mouseMotion[0] = (x - m_lastPointer[0]) * sensitivity;
    m_mouseMotion[1] = (y - m_lastPointer[1]) * sensitivity;
}

void CInputManager::SetMouseMotion(int x, int y)
{
    m_mouseMotion[0] = x;
    m_mouseMotion[1] = y;
}

void CInputManager::UseMouseMotion()
{
    m_lastPointer[0] = m_pointer[0];
    m_lastPointer[1] = m_pointer[1];
    m_mouseMotion[0] = m_mouseMotion[1] = 0;
}

InputEventHook CInputManager::SetEventHook(InputEventHook hook)
{
    const InputEventHook previous = m_eventHook;
    m_eventHook = hook;
    return previous;
}

const InputJoystick* CInputManager::GetJoystick(int index) const
{
    // Indices past the kept records answer null; a kept record may still carry a null device.
    return index >= 0 && index < m_numKept ? &m_joysticks[index] : nullptr;
}

void CInputManager::DeliverEvent(const InputEvent& event)
{
    if (m_eventHook)
        m_eventHook(event);
}

// Vertical is tested first and a diagonal needs both axes strictly past the threshold: (20000,
// -20000) is STICK_UPRIGHT, while (16384, 0) is no direction because the test is strict.
int CInputManager::StickDirection(int32_t x, int32_t y)
{
    const bool left = x < -INPUTMANAGER_STICK_THRESHOLD, right = x > INPUTMANAGER_STICK_THRESHOLD;
    const bool up = y < -INPUTMANAGER_STICK_THRESHOLD, down = y > INPUTMANAGER_STICK_THRESHOLD;
    if (up)
        return left ? STICK_UPLEFT : right ? STICK_UPRIGHT : STICK_UP;
    if (down)
        return left ? STICK_DOWNLEFT : right ? STICK_DOWNRIGHT : STICK_DOWN;
    if (left)
        return STICK_LEFT;
    if (right)
        return STICK_RIGHT;
    return INPUTMANAGER_NO_DIRECTION;
}

void CInputManager::JoystickEvent(uint8_t type, int joystick, int control, int stick)
{
    // Fields not set here keep InputEvent's own defaults.
    InputEvent event;
    event.type = type;
    event.joystickControl = control;
    event.stick = stick;
    event.joystick = joystick;
    DeliverEvent(event);
}

void CInputManager::AxisMoved(int index, int axis, int value)
{
    const InputJoystick* kept = GetJoystick(index);
    if (!kept || !kept->device)
        return;
    InputJoystick& joystick = m_joysticks[index];
    // Axes pair into sticks: axis 3 is stick 1, vertical component; axes of stick 2 are stored but
    // report no direction.
    const int stick = axis / 2;
    if (stick >= INPUTMANAGER_AXIS_STICKS)
        return;
    joystick.stickAxes[stick][axis % 2] = value;
    if (stick >= INPUTMANAGER_DIRECTION_STICKS)
        return;
    const int direction = StickDirection(joystick.stickAxes[stick][0], joystick.stickAxes[stick][1]);
    const int previous = joystick.stickDirection[stick];
    if (direction == previous)
        return;
    joystick.stickDirection[stick] = direction;
    // The old direction is released before the new one is pressed, so moving from STICK_UP to
    // STICK_UPRIGHT delivers release UP, then press UPRIGHT.
    if (previous != INPUTMANAGER_NO_DIRECTION)
        JoystickEvent(INPUTEVENT_JOYSTICK_RELEASED, index, previous, stick);
    if (direction != INPUTMANAGER_NO_DIRECTION)
        JoystickEvent(INPUTEVENT_JOYSTICK_PRESSED, index, direction, stick);
}

void CInputManager::ProcessEvent(const SDL_Event& sdl)
{
    InputEvent event;
    switch (sdl.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event.type = sdl.type == SDL_KEYDOWN ? INPUTEVENT_KEY_PRESSED : INPUTEVENT_KEY_RELEASED;
        event.key = sdl.key.keysym.sym;
        // The record holds one byte: characters beyond Latin-1 are not typed.
        event.character = sdl.key.keysym.unicode < 0x100 ? static_cast<uint8_t>(sdl.key.keysym.unicode) : 0;
        event.modifiers = sdl.key.keysym.mod;
        DeliverEvent(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Guards the minus one below against a button 0.
        if (sdl.button.button < 1)
            break;
        event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? INPUTEVENT_MOUSE_PRESSED : INPUTEVENT_MOUSE_RELEASED;
        event.mouseButton = sdl.button.button - 1; // SDL counts from 1
        DeliverEvent(event);
        break;
    case SDL_MOUSEMOTION:
        // Pointer motion only updates the state; no record reaches the hook.
        MouseMoved(sdl.motion.x, sdl.motion.y);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const InputJoystick* joystick = GetJoystick(sdl.jbutton.which);
        if (!joystick || !joystick->device)
            break;
        // Button b becomes control 38 + b with stick 0, so button 2 is control 40, past the
        // direction controls 0..7.
        JoystickEvent(sdl.type == SDL_JOYBUTTONDOWN ? INPUTEVENT_JOYSTICK_PRESSED : INPUTEVENT_JOYSTICK_RELEASED,
                      sdl.jbutton.which, INPUTMANAGER_JOYSTICK_BUTTON + sdl.jbutton.button, 0);
        break;
    }
    case SDL_JOYAXISMOTION:
        AxisMoved(sdl.jaxis.which, sdl.jaxis.axis, sdl.jaxis.value);
        break;
    case SDL_ACTIVEEVENT:
        // Only the input-focus bit is read; other activation changes leave the state alone.
        if (sdl.active.state & SDL_APPINPUTFOCUS)
            m_inputFocus = sdl.active.gain != 0;
        break;
    default:
        break;
    }
}
