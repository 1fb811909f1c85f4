#include "input/hosthook.h"

#include <SDL/SDL_keysym.h>

#include "core/console.h"
#include "input/keybindings.h"

void InputHost_ConsoleHook(const InputEvent& event)
{
    // The console closes on backquote itself; opening it is the host's part,
    // and taking the key here keeps the console from toggling twice.
    if (event.type == INPUTEVENT_KEY_PRESSED && event.key == SDLK_BACKQUOTE) {
        Console().Toggle();
        return;
    }
    if (Console().IsVisible()) {
        if (event.type == INPUTEVENT_KEY_PRESSED)
            Console().KeyEvent(event);
        return;
    }
    KeyBindings().HandleEvent(event);
}
