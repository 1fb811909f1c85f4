// Key bindings: a console line for each control code of keynames.h.
//
// Bind and Unbind edit them by name from the console; HandleEvent runs the
// line of a pressed control through the console with echo off (so it is
// neither echoed nor kept in the history). A line that starts with "+" is a
// button: on release its copy with "-" in place of the "+" runs too. Events
// whose code falls outside 0..1023 (large key codes, high mouse buttons,
// joysticks beyond the named ones) run nothing.
//
// Lines are kept exactly as given; Initialize empties all of them. Bindings
// are neither saved nor loaded here: a command file can set them with Bind.
// Main thread only.
#pragma once

#include <string>

#include "core/inputevent.h"
#include "core/singleton.h"
#include "input/keynames.h"

class CKeyBindings : public CSingleton<CKeyBindings> {
public:
    // Registers Bind and Unbind.
    void RegisterCommands();
    // Empties every binding.
    void Initialize();

    const char* GetKeyName(int code) const { return KeyNames_Get(code); }
    int FindKey(const char* name) const { return KeyNames_Find(name); }
    // The line bound to code; "" when unbound or out of range.
    const std::string& GetBinding(int code) const;
    // Binds line to code (an empty line unbinds); nothing for codes out of range.
    void SetBinding(int code, const std::string& line);

    // The code an event's control has, or -1 when it has none in 0..1023.
    static int EventCode(const InputEvent& event);
    // Runs the bindings of one event (see above).
    void HandleEvent(const InputEvent& event);

    // The console commands.
    void Bind();
    void Unbind();

private:
    void Run(const std::string& line) const;
    void RunRelease(const std::string& line) const;

    std::string m_bindings[KEYNAMES_NUM_CODES];
};

inline CKeyBindings& KeyBindings()
{
    return CKeyBindings::GetInstance();
}
