// Key bindings: the Bind and Unbind commands as a user types them, and which
// line each press and release of a key, mouse button or joystick control runs.
#include <gtest/gtest.h>

#include <SDL/SDL_keysym.h>

#include <climits>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "input/hosthook.h"
#include "input/keybindings.h"
#include "support/testsupport.h"

namespace {

// What the bound lines did, in order: "note X" records "X", "+probe X" and
// "-probe X" record "+X" and "-X".
std::vector<std::string> s_ran;

// Handler for the "note" command: appends its first argument to s_ran, so a bound "note f1"
// records "f1".
void Note()
{
    s_ran.push_back(Registry().GetParam(1));
}

// Button callback of "+probe": the events test shows it gets true when the bound key goes down and
// false when it comes up, so "+probe w" records "+w" and then "-w".
void Probe(bool pressed)
{
    s_ran.push_back((pressed ? "+" : "-") + std::string(Registry().GetParam(1)));
}

class KeyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        // The registry and the key bindings outlive a single test, so the commands are added only
        // on the first SetUp and every later test reuses them.
        static bool s_registered = false;
        if (!s_registered) {
            KeyBindings().RegisterCommands();
            Registry().AddCommand("note", Note);
            RegistryCommandDesc probe;
            probe.name = "+probe";
            probe.buttonCallback = NewSlot(&Probe);
            Registry().AddCommand(probe);
            s_registered = true;
        }
        KeyBindings().Initialize();
        // The host hook sends keys to the console while it is open, so each test starts with the
        // console closed and with nothing recorded.
        if (Console().IsVisible())
            Console().Toggle();
        s_ran.clear();
    }
    void TearDown() override
    {
        // Closing the console again here keeps a test that leaves it open from changing where the
        // next test's keys go.
        if (Console().IsVisible())
            Console().Toggle();
    }

    // Runs a typed line without echo; returns what it printed.
    static std::string Run(const std::string& line)
    {
        // The capture collects what the console prints while it lives, so the returned text is
        // only this line's output.
        CConsoleCapture capture;
        Console().ExecuteLine(line.c_str(), false);
        return capture.All();
    }
};

// Builds a key event. The key code is also the binding code, so SDLK_F1 or 1023 addresses the
// table directly. The character is what the console types, cut to 8 bits.
InputEvent Key(uint8_t type, int key, int character = 0)
{
    InputEvent event;
    event.type = type;
    event.key = key;
    event.character = static_cast<uint8_t>(character);
    return event;
}

// Builds a mouse event. Button n maps to binding code 612 + n, so button 0 is "mouse0" and button
// 411 is 1023, the last code of the table.
InputEvent Mouse(uint8_t type, int button)
{
    InputEvent event;
    event.type = type;
    event.mouseButton = button;
    return event;
}

// Builds a joystick event. In the cases below, a direction maps to 512 + 50 × joystick + 8 × stick
// + control. A button (control 38 + n) maps to 512 + 50 × joystick + control and ignores the
// stick. For example, joystick 1 button 0 is 512 + 50 + 38 = 600, and joystick 10 control 11 is
// 1023.
InputEvent Joystick(uint8_t type, int joystick, int control, int stick = 0)
{
    InputEvent event;
    event.type = type;
    event.joystick = joystick;
    event.joystickControl = control;
    event.stick = stick;
    return event;
}

const uint8_t PRESS = INPUTEVENT_KEY_PRESSED, RELEASE = INPUTEVENT_KEY_RELEASED;
const uint8_t MOUSE_PRESS = INPUTEVENT_MOUSE_PRESSED, MOUSE_RELEASE = INPUTEVENT_MOUSE_RELEASED;
const uint8_t JOY_PRESS = INPUTEVENT_JOYSTICK_PRESSED, JOY_RELEASE = INPUTEVENT_JOYSTICK_RELEASED;

} // namespace

// The lines run in order, each against the bindings left by the ones before it. What each prints
// must match exactly, and an empty string means it printed nothing.
TEST_F(KeyBindingsTest, BindAndUnbindTranscript)
{
    const struct {
        const char* line;
        const char* printed;
    } transcript[] = {
        // The key name is required: the registry answers with the usage line.
        {"Bind", "^15Usage: ^6Bind^5 (key_name) [command]^15\n"},
        {"Unbind", "^15Usage: ^6Unbind^5 (key_name/all)^15\n"},
        {"Bind W", "^15Bind: ^13w^15 is unbound.\n"},
        {"Bind W \"+probe walk\"", ""},
        {"Bind w", "^15Bind: Key ^13w^15 is bound to ^13+probe walk^15\n"},
        // A second Bind replaces the line; its case is kept as typed.
        {"bind F1 \"Note First\"", ""},
        {"BIND f1 \"Note Second\"", ""},
        {"Bind f1", "^15Bind: Key ^13f1^15 is bound to ^13Note Second^15\n"},
        // Unknown names: Bind shows them lower-cased, Unbind as typed.
        {"Bind NoSuchKey note x", "^1Error: ^13nosuchkey^1 is not a known keyname.^15\n"},
        {"Unbind NoSuchKey", "^1Error: ^13NoSuchKey^1 is not a known keyname.^15\n"},
        // A code without a name cannot be named.
        {"Bind \"\" note x", "^1Error: ^13^1 is not a known keyname.^15\n"},
        {"Bind \"F1 \" note x", "^1Error: ^13f1 ^1 is not a known keyname.^15\n"},
        // Joystick names mean joystick 0; the quote means code 39.
        {"Bind JOY0_0_UP \"note up\"", ""},
        {"Bind ' \"note quote\"", ""},
        {"Bind mouse_wheel_up \"note wheel\"", ""},
        {"Unbind W", ""},
        {"Bind w", "^15Bind: ^13w^15 is unbound.\n"},
    };
    // The typed line goes with a failure so the failing step is named.
    for (const auto& step : transcript)
        EXPECT_EQ(Run(step.line), step.printed) << step.line;

    EXPECT_EQ(KeyBindings().GetBinding(SDLK_F1), "Note Second");
    // 512 is joy0_0_up, the first code with that name. 562, joystick 1's code of the same name,
    // stays unbound because Bind picks the first code.
    EXPECT_EQ(KeyBindings().GetBinding(512), "note up");
    EXPECT_EQ(KeyBindings().GetBinding(562), "");
    // The quote name belongs to both 39 and 42, and Bind chose 39.
    EXPECT_EQ(KeyBindings().GetBinding(39), "note quote");
    EXPECT_EQ(KeyBindings().GetBinding(42), "");
    // mouse_wheel_up is mouse button 3, so its code is 612 + 3 = 615.
    EXPECT_EQ(KeyBindings().GetBinding(615), "note wheel");
    // "Unbind W" emptied the binding that "Bind W" set earlier.
    EXPECT_EQ(KeyBindings().GetBinding(SDLK_w), "");

    // "all" in any case empties every binding, set by name or not.
    KeyBindings().SetBinding(1023, "note last");
    // Unbind takes "all" in any case and prints nothing.
    EXPECT_EQ(Run("Unbind ALL"), "");
    // The check runs over every code, including 1023, which has no name and was set by code.
    for (int code = 0; code < KEYNAMES_NUM_CODES; ++code)
        ASSERT_EQ(KeyBindings().GetBinding(code), "") << code;
}

TEST_F(KeyBindingsTest, EventsRunTheLinesOfTheirCodes)
{
    // These bindings are set by code, not by name. A "+" line answers both press and release,
    // while a plain line answers only the press.
    KeyBindings().SetBinding(SDLK_w, "+probe w");
    KeyBindings().SetBinding(SDLK_F1, "note f1");
    KeyBindings().SetBinding(612, "note m0");
    KeyBindings().SetBinding(613, "+probe m1");
    KeyBindings().SetBinding(514, "+probe left");  // joy0_0_left
    KeyBindings().SetBinding(520, "note s1up");    // joy0_1_up: stick 1
    KeyBindings().SetBinding(553, "note b3");      // joy0_button3
    KeyBindings().SetBinding(600, "note j1b0");    // joystick 1, button 0
    KeyBindings().SetBinding(1023, "note last");

    const struct {
        const char* what;
        InputEvent event;
        std::vector<std::string> ran;
    } cases[] = {
        {"key press", Key(PRESS, SDLK_w), {"+w"}},
        {"key release of a + line", Key(RELEASE, SDLK_w), {"-w"}},
        {"key press", Key(PRESS, SDLK_F1), {"f1"}},
        {"key release of a plain line", Key(RELEASE, SDLK_F1), {}},
        {"unbound key", Key(PRESS, SDLK_a), {}},
        {"mouse press", Mouse(MOUSE_PRESS, 0), {"m0"}},
        {"mouse release of a plain line", Mouse(MOUSE_RELEASE, 0), {}},
        {"mouse press of a + line", Mouse(MOUSE_PRESS, 1), {"+m1"}},
        {"mouse release of a + line", Mouse(MOUSE_RELEASE, 1), {"-m1"}},
        {"unbound mouse button", Mouse(MOUSE_PRESS, 2), {}},
        {"stick direction press", Joystick(JOY_PRESS, 0, 2), {"+left"}},
        {"stick direction release", Joystick(JOY_RELEASE, 0, 2), {"-left"}},
        {"second stick", Joystick(JOY_PRESS, 0, 0, 1), {"s1up"}},
        {"second joystick, same name, other code", Joystick(JOY_PRESS, 1, 0, 1), {}},
        {"joystick button", Joystick(JOY_PRESS, 0, 38 + 3), {"b3"}},
        {"joystick button release of a plain line", Joystick(JOY_RELEASE, 0, 38 + 3), {}},
        {"a button ignores the stick", Joystick(JOY_PRESS, 1, 38, 5), {"j1b0"}},
        // The last code of the table, reached from three sides.
        {"key 1023", Key(PRESS, 1023), {"last"}},
        {"mouse button 411", Mouse(MOUSE_PRESS, 411), {"last"}},
        {"joystick 10, control 11", Joystick(JOY_PRESS, 10, 11), {"last"}},
        // Codes outside the table run nothing.
        {"key 1024", Key(PRESS, 1024), {}},
        {"key code far out", Key(PRESS, 0x40000041), {}},
        {"negative key", Key(PRESS, -1), {}},
        {"mouse button 412", Mouse(MOUSE_PRESS, 412), {}},
        {"mouse button release far out", Mouse(MOUSE_RELEASE, INT_MAX), {}},
        {"negative mouse button", Mouse(MOUSE_PRESS, -1), {}},
        {"joystick 10 button", Joystick(JOY_PRESS, 10, 38), {}},
        {"joystick far out", Joystick(JOY_PRESS, INT_MAX, 38), {}},
        {"stick far out", Joystick(JOY_PRESS, 0, 0, INT_MAX), {}},
        {"negative joystick", Joystick(JOY_PRESS, -1, 38 + 3), {}},
        {"negative stick", Joystick(JOY_PRESS, 0, 2, -1), {}},
        {"negative control", Joystick(JOY_PRESS, 0, -1), {}},
        {"no type", Key(INPUTEVENT_NONE, SDLK_w), {}},
    };
    // Running a bound line must not add to the console history, so the size is saved here and
    // compared after every case has run.
    const size_t history = Console().GetHistory().size();
    for (const auto& c : cases) {
        // Each case starts from an empty record, so its expected list holds only what that single
        // event ran.
        s_ran.clear();
        CConsoleCapture capture;
        KeyBindings().HandleEvent(c.event);
        EXPECT_EQ(s_ran, c.ran) << c.what;
        // Bound lines run without echo and stay out of the history.
        EXPECT_EQ(capture.All(), "") << c.what;
    }
    EXPECT_EQ(Console().GetHistory().size(), history);
}

TEST_F(KeyBindingsTest, ALineThatRebindsItsOwnKeyRunsAsItWas)
{
    // The line is escaped twice, so f2's stored line is Bind f2 "note a line ...". Pressing f2
    // therefore rebinds f2 while f2's own line is still being run.
    Run("Bind f2 \"Bind f2 \\\"note a line long enough to need fresh memory for its text\\\"\"");
    const std::string first = KeyBindings().GetBinding(SDLK_F2);
    // Confirms the outer Bind stored the inner command with the outer quotes removed, beginning
    // "Bind f2 ".
    ASSERT_EQ(first.compare(0, 8, "Bind f2 "), 0) << first;
    // The first press runs the stored Bind line and records nothing. The second press runs the
    // note line it installed, so s_ran ends as just "a".
    KeyBindings().HandleEvent(Key(PRESS, SDLK_F2));
    KeyBindings().HandleEvent(Key(PRESS, SDLK_F2));
    EXPECT_EQ(s_ran, (std::vector<std::string>{"a"}));
}

TEST_F(KeyBindingsTest, TheHostHookSendsKeysToTheConsoleWhileItIsOpen)
{
    KeyBindings().SetBinding(SDLK_a, "note a");
    KeyBindings().SetBinding(SDLK_BACKQUOTE, "note backquote");
    KeyBindings().SetBinding(612, "note m0");

    const struct {
        const char* what;
        InputEvent event;
        bool visibleAfter;
        std::vector<std::string> ran;
        const char* input; // the console's input line afterwards
    } steps[] = {
        {"a with the console closed runs its binding", Key(PRESS, SDLK_a, 'a'), false, {"a"}, ""},
        {"the mouse runs its binding", Mouse(MOUSE_PRESS, 0), false, {"m0"}, ""},
        {"backquote opens the console, not its binding", Key(PRESS, SDLK_BACKQUOTE, '`'), true, {}, ""},
        {"a is typed", Key(PRESS, SDLK_a, 'a'), true, {}, "a"},
        {"its release does nothing", Key(RELEASE, SDLK_a), true, {}, "a"},
        {"the mouse runs nothing while typing", Mouse(MOUSE_PRESS, 0), true, {}, "a"},
        {"backquote closes it, once", Key(PRESS, SDLK_BACKQUOTE, '`'), false, {}, "a"},
        {"backquote release does nothing", Key(RELEASE, SDLK_BACKQUOTE), false, {}, "a"},
        {"open again", Key(PRESS, SDLK_BACKQUOTE, '`'), true, {}, "a"},
        {"escape closes it through the console", Key(PRESS, SDLK_ESCAPE, 27), false, {}, "a"},
    };
    // Text from earlier tests may sit in the console's input line. End followed by up to 256
    // backspaces empties it, so each step's expected input is exact.
    Console().KeyEvent(Key(PRESS, SDLK_END));
    for (int i = 0; i < 256 && !Console().GetInput().empty(); ++i)
        Console().KeyEvent(Key(PRESS, SDLK_BACKSPACE));
    ASSERT_EQ(Console().GetInput(), "");
    for (const auto& step : steps) {
        s_ran.clear();
        // The hook decides between console and bindings. Backquote toggles the console, and while
        // it is open keys become input and mouse presses run nothing.
        InputHost_ConsoleHook(step.event);
        EXPECT_EQ(Console().IsVisible(), step.visibleAfter) << step.what;
        EXPECT_EQ(s_ran, step.ran) << step.what;
        EXPECT_EQ(Console().GetInput(), step.input) << step.what;
    }
    // Deletes the "a" typed during the steps from the input line.
    Console().KeyEvent(Key(PRESS, SDLK_BACKSPACE));
}
