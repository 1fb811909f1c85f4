// The event hook of an engine window with no mode active: the engine's own
// console and the key bindings, as a user of the console expects them.
//
//   backquote pressed     toggles the console, whether it is open or not
//   console open          key presses go to the console's line editor; every
//                         other record stops here (no binding runs while typing)
//   console closed        every record goes to the key bindings
//
// A host installs it with InputManager().SetEventHook(InputHost_ConsoleHook);
// a mode that takes the keys over puts it back when it ends.
#pragma once

#include "core/inputevent.h"

void InputHost_ConsoleHook(const InputEvent& event);
