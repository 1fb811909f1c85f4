/*
 * Keeps one command line per input code, covering keys, mouse buttons and joystick controls. The
 * Bind and Unbind console commands, added at the registration phase, edit the table, and
 * Initialize at start-up empties it. HandleEvent maps each InputEvent to a code through EventCode
 * and runs the bound line on the console. A release runs only lines starting with '+', with that
 * sign turned into '-'.
 */
#include "input/keybindings.h"

#include <cstdint>

#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "input/inputmanager.h"

namespace {

void RegisterKeyBindings()
{
    KeyBindings().RegisterCommands();
}

void StartKeyBindings()
{
    KeyBindings().Initialize();
}

void Cmd_Bind()
{
    KeyBindings().Bind();
}

void Cmd_Unbind()
{
    KeyBindings().Unbind();
}

// Static initialisation creates the singleton and registers the registration and start hooks.
[[maybe_unused]] const bool s_created =
    (CKeyBindings::GetInstance(), Engine_SetRegistration(ENGINE_REGISTER_KEYBINDINGS, RegisterKeyBindings),
     Engine_SetStart(ENGINE_START_KEYBINDINGS, StartKeyBindings), true);

// Key names are lower case; only A-Z are changed, whatever the locale.
std::string LowerName(const char* text)
{
    std::string lower = text ? text : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Out-of-range codes get a reference to this, so it must live at namespace scope rather than as a
// temporary.
const std::string EMPTY;

} // namespace

void CKeyBindings::RegisterCommands()
{
    RegistryCommandDesc bind;
    bind.name = "Bind";
    bind.callback = NewSlot(&Cmd_Bind);
    bind.numParams = 2;
    bind.params[0] = {"key_name", COMPLETION_NONE, false};
    bind.params[1] = {"command", COMPLETION_NAMES, true};
    // A refused command's slot is deleted here so it does not leak.
    if (!Registry().AddCommand(bind))
        delete bind.callback;

    RegistryCommandDesc unbind;
    unbind.name = "Unbind";
    unbind.callback = NewSlot(&Cmd_Unbind);
    unbind.numParams = 1;
    unbind.params[0] = {"key_name/all", COMPLETION_NONE, false};
    if (!Registry().AddCommand(unbind))
        delete unbind.callback;
}

void CKeyBindings::Initialize()
{
    for (std::string& binding : m_bindings)
        binding.clear();
}

const std::string& CKeyBindings::GetBinding(int code) const
{
    return code >= 0 && code < KEYNAMES_NUM_CODES ? m_bindings[code] : EMPTY;
}

void CKeyBindings::SetBinding(int code, const std::string& line)
{
    if (code >= 0 && code < KEYNAMES_NUM_CODES)
        m_bindings[code] = line;
}

void CKeyBindings::Bind()
{
    CRegistry& registry = Registry();
    // Parameter 0 is the command itself, so fewer than 2 means no key was given; exactly 2 shows
    // the key's current binding.
    if (registry.GetNumParams() < 2) {
        Console().Print("^15Usage: ^6Bind ^5[key] [command]^15\n");
        return;
    }
    const std::string name = LowerName(registry.GetParam(1));
    const int code = FindKey(name.c_str());
    if (code < 0) {
        Console().Print("^1Error: ^13%s^1 is not a known keyname.^15\n", name.c_str());
        return;
    }
    if (registry.GetNumParams() >= 3) {
        m_bindings[code] = registry.GetParam(2);
        return;
    }
    if (!m_bindings[code].empty())
        Console().Print("^15Bind: Key ^13%s^15 is bound to ^13%s^15\n", name.c_str(), m_bindings[code].c_str());
    else
        Console().Print("^15Bind: ^13%s^15 is unbound.\n", name.c_str());
}

void CKeyBindings::Unbind()
{
    CRegistry& registry = Registry();
    if (registry.GetNumParams() < 2) {
        Console().Print("^15Usage: ^6Unbind ^5[key/all]^15\n");
        return;
    }
    const char* typed = registry.GetParam(1);
    const std::string name = LowerName(typed);
    // "all" is tested before the key lookup and empties every binding through Initialize.
    if (name == "all") {
        Initialize();
        return;
    }
    const int code = FindKey(name.c_str());
    if (code < 0) {
        // Unbind echoes the name as it was typed.
        Console().Print("^1Error: ^13%s^1 is not a known keyname.^15\n", typed);
        return;
    }
    m_bindings[code].clear();
}

// Joystick j with control c gives KEYNAMES_JOYSTICK_BASE + j * KEYNAMES_JOYSTICK_STRIDE + c;
// direction controls 0..7 also add stick * KEYNAMES_STICK_STRIDE, while buttons (38 and up) take
// no stick offset. Negative fields and other event types give -1.
int CKeyBindings::EventCode(const InputEvent& event)
{
    // Wide arithmetic: an event may carry any 32-bit number, and the code
    // must come out of range rather than wrap back into it.
    int64_t code = -1;
    switch (event.type) {
    case INPUTEVENT_KEY_PRESSED:
    case INPUTEVENT_KEY_RELEASED:
        code = event.key;
        break;
    case INPUTEVENT_MOUSE_PRESSED:
    case INPUTEVENT_MOUSE_RELEASED:
        if (event.mouseButton >= 0)
            code = KEYNAMES_MOUSE_BASE + static_cast<int64_t>(event.mouseButton);
        break;
    case INPUTEVENT_JOYSTICK_PRESSED:
    case INPUTEVENT_JOYSTICK_RELEASED:
        if (event.joystick < 0 || event.joystickControl < 0)
            break;
        code = KEYNAMES_JOYSTICK_BASE + static_cast<int64_t>(KEYNAMES_JOYSTICK_STRIDE) * event.joystick +
               event.joystickControl;
        if (event.joystickControl < STICK_NUM_DIRECTIONS) {
            // A direction without a valid stick cannot be placed, so it has no code.
            if (event.stick < 0)
                return -1;
            code += static_cast<int64_t>(KEYNAMES_STICK_STRIDE) * event.stick;
        }
        break;
    default:
        break;
    }
    // Anything outside the table becomes -1, which HandleEvent ignores.
    return code >= 0 && code < KEYNAMES_NUM_CODES ? static_cast<int>(code) : -1;
}

void CKeyBindings::Run(const std::string& line) const
{
    Console().ExecuteLine(line.c_str(), false);
}

void CKeyBindings::RunRelease(const std::string& line) const
{
    // A line such as "+forward" runs "-forward" on release; lines without a leading '+' run
    // nothing then.
    if (line.empty() || line[0] != '+')
        return;
    std::string release = line;
    release[0] = '-';
    Run(release);
}

void CKeyBindings::HandleEvent(const InputEvent& event)
{
    const int code = EventCode(event);
    if (code < 0)
        return;
    // A copy: the line may rebind its own key while it runs.
    const std::string line = m_bindings[code];
    switch (event.type) {
    // Key presses skip empty lines, while mouse and joystick presses run them; key, mouse and
    // joystick releases all follow RunRelease.
    case INPUTEVENT_KEY_PRESSED:
        if (!line.empty())
            Run(line);
        break;
    case INPUTEVENT_MOUSE_PRESSED:
    case INPUTEVENT_JOYSTICK_PRESSED:
        // Unbound buttons hand the console an empty line, which runs nothing.
        Run(line);
        break;
    case INPUTEVENT_KEY_RELEASED:
    case INPUTEVENT_MOUSE_RELEASED:
    case INPUTEVENT_JOYSTICK_RELEASED:
        RunRelease(line);
        break;
    default:
        break;
    }
}
