// The names of the control codes: one printable name for every key, mouse
// button and joystick control in one space of KEYNAMES_NUM_CODES codes.
//
//   keyboard keys      SDL 1.2 key symbols (8 "backspace", 97 "a", 282 "f1", ...)
//   stick directions   512 + 50 x joystick + 8 x stick + direction (0 up .. 7 down-right)
//   joystick buttons   550 + 50 x joystick + button
//   mouse buttons      612 + button counted from 0 (left, middle, right, wheel up, wheel down, ...)
//
// Only joysticks 0 and 1, sticks 0 and 1 and buttons 0..7 are named, and the
// codes of joystick 1 carry the same names as those of joystick 0, so a name
// always finds the joystick-0 code. Codes without a name have the empty name.
#pragma once

#define KEYNAMES_NUM_CODES 1024      // codes 0..1023; others have no name and no binding
#define KEYNAMES_JOYSTICK_BASE 512   // stick direction 0 of stick 0 of joystick 0
#define KEYNAMES_JOYSTICK_STRIDE 50  // codes per joystick
#define KEYNAMES_STICK_STRIDE 8      // codes per stick: its eight directions
#define KEYNAMES_MOUSE_BASE 612      // mouse button 0

// The name of code; "" for unnamed codes and codes outside 0..1023.
const char* KeyNames_Get(int code);
// The first code, from 0 upward, whose name equals name exactly; -1 when
// none does (the empty name is never found).
int KeyNames_Find(const char* name);
