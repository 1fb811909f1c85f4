// The event record that hosts and interactive modes pass around (keys, mouse
// buttons, joystick controls). Key codes and modifier masks are SDL 1.2 values.
#pragma once

#include <cstdint>

enum EInputEventType : uint8_t {
    INPUTEVENT_NONE = 0,
    INPUTEVENT_KEY_PRESSED = 1,
    INPUTEVENT_KEY_RELEASED = 2,
    INPUTEVENT_MOUSE_PRESSED = 3,
    INPUTEVENT_MOUSE_RELEASED = 4,
    INPUTEVENT_JOYSTICK_RELEASED = 5,
    INPUTEVENT_JOYSTICK_PRESSED = 6,
};

struct InputEvent {
    uint8_t type = INPUTEVENT_NONE;
    int32_t key = 0;          // SDL 1.2 key symbol (types 1, 2)
    uint8_t character = 0;    // translated character of a key press
    int32_t modifiers = 0;    // SDL 1.2 modifier mask (left Control 64, right Control 128)
    int32_t mouseButton = 0;  // from 0: left, middle, right, wheel up, wheel down, ...
    int32_t joystickControl = 0; // stick direction 0-7, or 38 + button number
    int32_t stick = 0;        // stick index for a direction
    int32_t joystick = 0;     // joystick index
};
