// The input manager over pads that exist only in the test: the start-up
// report, closing at shutdown (before SDL quits, in the engine's own
// lifecycle), the pointer, and SDL events turned into records for the hook.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "input/inputmanager.h"
#include "input/keybindings.h"
#include "support/testsupport.h"

namespace {

// A pad that the open call hands out by address as its SDL_Joystick pointer. The count calls
// report axes and buttons, the is-open call reads open, and close clears it. Every open, close and
// axis or button read is counted or logged in call order, so tests can check how often and in what
// order the manager touched each pad.
struct FakePad {
    int axes = 0;
    int buttons = 0;
    bool openable = true;
    std::vector<int> axisValues; // by axis; missing axes read 0
    bool open = false;
    int opens = 0;
    int closes = 0;
    // Counts only the closes made while SDL's timer subsystem is initialised, so it tells whether
    // a pad was closed before SDL quit.
    int closesWithSDLRunning = 0;
    std::vector<int> axesRead;
    std::vector<int> buttonsRead;
};

// Device-level state shared by all the calls: start returns startSucceeds, starts, stops and
// eventEnables count subsystem calls, pads is indexed by device index, and warps logs every
// pointer warp in order.
struct FakeDevices {
    bool startSucceeds = true;
    int starts = 0;
    int stops = 0;
    int eventEnables = 0;
    std::vector<FakePad> pads;
    std::vector<std::pair<int, int>> warps;
};

// The lambdas in FAKE_CALLS capture nothing, so they reach the test's state only through this
// pointer; SetUp points it at m_fake and TearDown nulls it once the calls are removed.
FakeDevices* s_fake = nullptr;

// Only valid for pointers returned by the open call, which are addresses of FakePad elements in
// s_fake->pads.
FakePad* Pad(SDL_Joystick* joystick)
{
    return reinterpret_cast<FakePad*>(joystick);
}

// Each entry records its call in *s_fake and answers from it; the entries must stay in the order
// of InputDeviceCalls' members, since aggregate initialisation binds them by position.
const InputDeviceCalls FAKE_CALLS = {
    [] {
        ++s_fake->starts;
        return s_fake->startSucceeds;
    },
    [] { ++s_fake->stops; },
    [] { ++s_fake->eventEnables; },
    [] { return static_cast<int>(s_fake->pads.size()); },
    [](int index) -> SDL_Joystick* {
        // at() throws on an index past the pads rather than reading out of range, so a manager
        // asking for a pad that was never counted fails loudly.
        FakePad& pad = s_fake->pads.at(static_cast<size_t>(index));
        if (!pad.openable)
            return nullptr;
        pad.open = true;
        ++pad.opens;
        // The handle is the element's address, so pads must not be resized or reassigned while the
        // manager holds handles; the tests only replace them before Start or after Shutdown.
        return reinterpret_cast<SDL_Joystick*>(&pad);
    },
    [](int index) { return s_fake->pads.at(static_cast<size_t>(index)).open; },
    [](SDL_Joystick* joystick) {
        FakePad* pad = Pad(joystick);
        pad->open = false;
        ++pad->closes;
        if (SDL_WasInit(SDL_INIT_TIMER))
            ++pad->closesWithSDLRunning;
    },
    [](SDL_Joystick* joystick) { return Pad(joystick)->axes; },
    [](SDL_Joystick* joystick) { return Pad(joystick)->buttons; },
    [](SDL_Joystick* joystick, int button) {
        // Every button reads as released; only the index is logged, for the read-once check.
        Pad(joystick)->buttonsRead.push_back(button);
        return 0;
    },
    [](SDL_Joystick* joystick, int axis) {
        FakePad* pad = Pad(joystick);
        pad->axesRead.push_back(axis);
        // An axis past axisValues reads 0, so a pad made with fewer values than axes still answers
        // safely.
        return axis < static_cast<int>(pad->axisValues.size()) ? pad->axisValues[static_cast<size_t>(axis)] : 0;
    },
    [](int x, int y) { s_fake->warps.emplace_back(x, y); },
};

// Each axis gets a distinct value with alternating sign, 1000 times its number plus one: axis 0
// reads 1000, axis 1 reads -2000, axis 2 reads 3000, so a swapped stick or half shows as a wrong
// number.
FakePad MakePad(int axes, int buttons)
{
    FakePad pad;
    pad.axes = axes;
    pad.buttons = buttons;
    for (int axis = 0; axis < axes; ++axis)
        pad.axisValues.push_back(1000 * (axis + 1) * (axis % 2 ? -1 : 1));
    return pad;
}

// Gives 0 to count-1 in ascending order, for example {0, 1, 2} for 3 and an empty list for 0,
// matching the order in which reads are expected.
std::vector<int> Range(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i);
    return values;
}

// Every record the manager passes to its hook, in order; SetUp clears it so no test sees another's
// events.
std::vector<InputEvent> s_records;

void RecordEvent(const InputEvent& event)
{
    s_records.push_back(event);
}

// SetUp installs FAKE_CALLS before any test starts the manager; TearDown shuts the manager down
// while those calls are still installed, so its pads are closed through them and not through real
// SDL.
class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        s_fake = &m_fake;
        InputManager_SetDeviceCalls(&FAKE_CALLS);
        FatalRecorder::Reset();
        s_records.clear();
    }
    void TearDown() override
    {
        InputManager().Shutdown();
        InputManager_SetDeviceCalls(nullptr);
        s_fake = nullptr;
        // The warp test sets the sensitivity to 3 on the shared engine variables; restoring 1
        // keeps later tests' motion arithmetic unchanged.
        Engine().Variables().mouseSensitivity = 1;
        FatalRecorder::Reset();
    }

    // Starts the manager; returns what it printed.
    std::vector<std::string> Start()
    {
        // The capture lives only for Initialize, so the returned lines are the start-up report and
        // nothing else.
        CConsoleCapture capture;
        InputManager().Initialize();
        return capture.Messages();
    }

    FakeDevices m_fake;
};

const std::string HEADER = "\n^6==== Initializing Input System ====\n";

std::string Count(int joysticks)
{
    return " ^5- ^15Number of joysticks: " + std::to_string(joysticks) + "\n";
}

std::string Report(int index, int axes, int buttons)
{
    return " ^5- ^15Joystick " + std::to_string(index) + ": ^13" + std::to_string(axes) + " axes, " +
           std::to_string(buttons) + " button(s)^15\n";
}

// The event is zero-initialised, so every field not set here, such as the joystick or button
// parts, reads 0.
SDL_Event KeyEvent(Uint8 type, SDLKey sym, Uint16 unicode, SDLMod mod = KMOD_NONE)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = sym;
    event.key.keysym.unicode = unicode;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event ButtonEvent(Uint8 type, Uint8 button)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = button;
    return event;
}

SDL_Event AxisEvent(Uint8 which, Uint8 axis, Sint16 value)
{
    SDL_Event event = {};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.which = which;
    event.jaxis.axis = axis;
    event.jaxis.value = value;
    return event;
}

SDL_Event JoyButtonEvent(Uint8 type, Uint8 which, Uint8 button)
{
    SDL_Event event = {};
    event.type = type;
    event.jbutton.which = which;
    event.jbutton.button = button;
    return event;
}

SDL_Event MotionEvent(Uint16 x, Uint16 y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

} // namespace

// With five pads the count line says 5 but only four reports follow: the pad from index
// INPUTMANAGER_MAX_JOYSTICKS on is counted yet never opened or read.
TEST_F(InputManagerTest, StartupReportsEveryPadAndKeepsTheFirstFour)
{
    const struct {
        const char* what;
        std::vector<FakePad> pads;
        std::vector<std::string> printed;
    } cases[] = {
        {"no pad", {}, {HEADER, Count(0)}},
        {"one pad of 5 axes", {MakePad(5, 10)}, {HEADER, Count(1), Report(0, 5, 10)}},
        {"an 8-axis pad", {MakePad(8, 12)}, {HEADER, Count(1), Report(0, 8, 12)}},
        {"five pads",
         {MakePad(2, 1), MakePad(4, 2), MakePad(6, 3), MakePad(0, 0), MakePad(8, 4)},
         {HEADER, Count(5), Report(0, 2, 1), Report(1, 4, 2), Report(2, 6, 3), Report(3, 0, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh FakeDevices per case is safe only because the previous case's Shutdown has
        // already closed every handle into the old pads vector.
        m_fake = FakeDevices();
        m_fake.pads = c.pads;
        EXPECT_EQ(Start(), c.printed);
        EXPECT_TRUE(InputManager().IsInitialized());
        EXPECT_EQ(m_fake.starts, 1) << "the joystick subsystem was not started";
        EXPECT_EQ(m_fake.eventEnables, 1);
        EXPECT_EQ(m_fake.warps, (std::vector<std::pair<int, int>>{{0, 0}}));
        EXPECT_EQ(InputManager().GetNumJoysticks(), static_cast<int>(c.pads.size()));
        // The first index past the kept pads must give null; with five pads four are kept, so
        // GetJoystick(4) is null.
        const int kept = std::min(static_cast<int>(c.pads.size()), INPUTMANAGER_MAX_JOYSTICKS);
        EXPECT_EQ(InputManager().GetNumKept(), kept);
        EXPECT_EQ(InputManager().GetJoystick(kept), nullptr);

        for (size_t i = 0; i < c.pads.size(); ++i) {
            const FakePad& pad = m_fake.pads[i];
            SCOPED_TRACE("pad " + std::to_string(i));
            if (static_cast<int>(i) >= INPUTMANAGER_MAX_JOYSTICKS) {
                EXPECT_EQ(pad.opens, 0) << "a fifth pad was opened";
                EXPECT_TRUE(pad.axesRead.empty() && pad.buttonsRead.empty());
                continue;
            }
            const InputJoystick* joystick = InputManager().GetJoystick(static_cast<int>(i));
            ASSERT_NE(joystick, nullptr);
            EXPECT_EQ(pad.opens, 1);
            EXPECT_EQ(joystick->device, reinterpret_cast<const SDL_Joystick*>(&pad));
            EXPECT_EQ(joystick->axes, pad.axes);
            // Sticks pair consecutive axes, so an odd axis is left out: five axes make two sticks.
            EXPECT_EQ(joystick->sticks, pad.axes / 2);
            EXPECT_EQ(joystick->buttons, pad.buttons);
            EXPECT_EQ(pad.buttonsRead, Range(pad.buttons)) << "every button is read once";
            // Only the sticks the record keeps are read: never past its arrays.
            const int keptSticks = std::min(pad.axes / 2, INPUTMANAGER_AXIS_STICKS);
            EXPECT_EQ(pad.axesRead, Range(keptSticks * 2));
            for (int stick = 0; stick < INPUTMANAGER_AXIS_STICKS; ++stick) {
                for (int half = 0; half < 2; ++half) {
                    const int axis = stick * 2 + half;
                    // Axes of sticks the record does not keep were never read and must stay 0.
                    const int expected = stick < keptSticks ? pad.axisValues[static_cast<size_t>(axis)] : 0;
                    EXPECT_EQ(joystick->stickAxes[stick][half], expected) << "axis " << axis;
                }
            }
            EXPECT_EQ(joystick->stickDirection[0], INPUTMANAGER_NO_DIRECTION);
            EXPECT_EQ(joystick->stickDirection[1], INPUTMANAGER_NO_DIRECTION);
        }

        InputManager().Shutdown();
        for (size_t i = 0; i < c.pads.size(); ++i)
            EXPECT_EQ(m_fake.pads[i].closes, static_cast<int>(i) < INPUTMANAGER_MAX_JOYSTICKS ? 1 : 0) << i;
        EXPECT_EQ(m_fake.stops, 1) << "the joystick subsystem was left running";
        EXPECT_FALSE(InputManager().IsInitialized());
        EXPECT_EQ(InputManager().GetNumKept(), 0);
    }
}

TEST_F(InputManagerTest, ShutdownClosesOnlyWhatIsStillOpenAndOnlyOnce)
{
    m_fake.pads = {MakePad(2, 2), MakePad(2, 2)};
    Start();
    // Clearing open makes the is-open call answer false, so Shutdown must skip this pad's close;
    // the second Shutdown then must close and stop nothing again.
    m_fake.pads[1].open = false; // SDL no longer reports it open
    InputManager().Shutdown();
    InputManager().Shutdown();
    EXPECT_EQ(m_fake.pads[0].closes, 1);
    EXPECT_EQ(m_fake.pads[1].closes, 0);
    EXPECT_EQ(m_fake.stops, 1);

    // A second start lets go of the first start's pads before it opens them again.
    Start();
    // Trace for pad 0: opens go 1, 2, 3 over the three starts; closes go 1 at the first Shutdown
    // and 2 when this start releases the previous one, which also stops the subsystem a second
    // time.
    Start();
    EXPECT_EQ(m_fake.pads[0].opens, 3);
    EXPECT_EQ(m_fake.pads[0].closes, 2);
    EXPECT_EQ(m_fake.stops, 2);
}

TEST_F(InputManagerTest, PadsThatCannotStartOrOpenAreReported)
{
    // A failed subsystem start yields the header, the warning and a count of 0; no pad is opened,
    // and Shutdown must not stop what never started.
    m_fake.startSucceeds = false;
    m_fake.pads = {MakePad(2, 2)};
    std::vector<std::string> printed = Start();
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1].rfind("^14Warning: Unable to start the joystick subsystem: ", 0), 0u) << printed[1];
    EXPECT_EQ(printed[2], Count(0));
    EXPECT_EQ(m_fake.pads[0].opens, 0);
    InputManager().Shutdown();
    EXPECT_EQ(m_fake.stops, 0) << "a subsystem that never started was stopped";

    m_fake = FakeDevices();
    m_fake.pads = {MakePad(2, 2), MakePad(4, 1)};
    // Pad 0 fails to open but keeps its slot with a null device, so the printed lines are the
    // header, the count, the warning and only pad 1's report.
    m_fake.pads[0].openable = false;
    printed = Start();
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[2].rfind("^14Warning: Unable to open joystick 0: ", 0), 0u) << printed[2];
    EXPECT_EQ(printed[3], Report(1, 4, 1));
    ASSERT_NE(InputManager().GetJoystick(0), nullptr);
    EXPECT_EQ(InputManager().GetJoystick(0)->device, nullptr);

    // Events of the pad that did not open go nowhere.
    InputManager().SetEventHook(RecordEvent);
    InputManager().ProcessEvent(JoyButtonEvent(SDL_JOYBUTTONDOWN, 0, 1));
    InputManager().ProcessEvent(AxisEvent(0, 0, -30000));
    EXPECT_TRUE(s_records.empty());
    InputManager().ProcessEvent(JoyButtonEvent(SDL_JOYBUTTONDOWN, 1, 0));
    EXPECT_EQ(s_records.size(), 1u);
}

TEST_F(InputManagerTest, WarpMouseNeedsInitializeAndResetsTheMotion)
{
    // Shutdown first, so the warp runs uninitialised: it must go to FatalRecorder, whose text
    // names the source file, and must never reach the device's warp call.
    InputManager().Shutdown();
    InputManager().WarpMouse(10, 20);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("InputManager not initialized. (src/input/inputmanager:"),
              std::string::npos)
        << FatalRecorder::Texts()[0];
    EXPECT_TRUE(m_fake.warps.empty());

    Start();
    Engine().Variables().mouseSensitivity = 3;
    InputManager().WarpMouse(320, 240);
    EXPECT_EQ(m_fake.warps.back(), std::make_pair(320, 240));
    EXPECT_EQ(InputManager().GetLastPointer(0), 320);
    EXPECT_EQ(InputManager().GetLastPointer(1), 240);

    // Motion is the distance from the last warp times the sensitivity: (330-320)*3 = 30,
    // (235-240)*3 = -15, and for the last row (0-320)*3 = -960 and (479-240)*3 = 717.
    const struct {
        int x, y;
        int motionX, motionY;
    } moves[] = {
        {330, 235, 30, -15},   // distance from the warp, times the sensitivity
        {340, 235, 60, -15},   // not the step from the last event
        {320, 240, 0, 0},      // the event of a warp back adds nothing
        {0, 479, -960, 717},
    };
    for (const auto& move : moves) {
        InputManager().ProcessEvent(MotionEvent(static_cast<Uint16>(move.x), static_cast<Uint16>(move.y)));
        EXPECT_EQ(InputManager().GetMouseMotion(0), move.motionX) << move.x << "," << move.y;
        EXPECT_EQ(InputManager().GetMouseMotion(1), move.motionY) << move.x << "," << move.y;
    }
    // A warp makes the new position the reference, so the accumulated motion drops to 0.
    InputManager().WarpMouse(100, 100);
    EXPECT_EQ(InputManager().GetMouseMotion(0), 0);
    EXPECT_EQ(InputManager().GetMouseMotion(1), 0);
    EXPECT_TRUE(FatalRecorder::Texts().size() == 1u) << "a warp after Initialize was refused";

    // Used motion counts again from where the pointer is, without a warp:
    // the next event reports only the step since.
    InputManager().ProcessEvent(MotionEvent(110, 100));
    EXPECT_EQ(InputManager().GetMouseMotion(0), 30);
    // UseMouseMotion must move the reference to the last pointer without warping, so the warp log
    // keeps its length.
    const size_t warps = m_fake.warps.size();
    InputManager().UseMouseMotion();
    EXPECT_EQ(InputManager().GetMouseMotion(0), 0);
    EXPECT_EQ(InputManager().GetLastPointer(0), 110);
    InputManager().ProcessEvent(MotionEvent(112, 99));
    // Measured from 110,99... from the reference 110,100: (112-110)*3 = 6 and (99-100)*3 = -3.
    EXPECT_EQ(InputManager().GetMouseMotion(0), 6);
    EXPECT_EQ(InputManager().GetMouseMotion(1), -3);
    EXPECT_EQ(m_fake.warps.size(), warps);
}

TEST_F(InputManagerTest, SDLEventsBecomeRecordsForTheHook)
{
    m_fake.pads = {MakePad(8, 4)};
    Start();
    EXPECT_EQ(InputManager().GetEventHook(), nullptr);
    EXPECT_EQ(InputManager().SetEventHook(RecordEvent), nullptr);

    const uint8_t PRESS = INPUTEVENT_KEY_PRESSED, RELEASE = INPUTEVENT_KEY_RELEASED;
    const uint8_t JOY_PRESS = INPUTEVENT_JOYSTICK_PRESSED, JOY_RELEASE = INPUTEVENT_JOYSTICK_RELEASED;
    struct Record {
        uint8_t type;
        int key, character, modifiers, mouseButton, control, stick, joystick;
    };
    // The cases run in order against one pad and its stick state carries over, so each axis case's
    // expected records depend on the axes left by the cases before it.
    const struct {
        const char* what;
        SDL_Event event;
        std::vector<Record> records;
    } cases[] = {
        {"key press with its character", KeyEvent(SDL_KEYDOWN, SDLK_a, 'A', KMOD_LSHIFT),
         {{PRESS, SDLK_a, 'A', KMOD_LSHIFT, 0, 0, 0, 0}}},
        {"key release", KeyEvent(SDL_KEYUP, SDLK_a, 0), {{RELEASE, SDLK_a, 0, 0, 0, 0, 0, 0}}},
        {"Latin-1 character", KeyEvent(SDL_KEYDOWN, SDLK_WORLD_4, 0xE4), {{PRESS, SDLK_WORLD_4, 0xE4, 0, 0, 0, 0, 0}}},
        {"character beyond a byte is not typed", KeyEvent(SDL_KEYDOWN, SDLK_UNKNOWN, 0x263A),
         {{PRESS, SDLK_UNKNOWN, 0, 0, 0, 0, 0, 0}}},
        {"control modifier", KeyEvent(SDL_KEYDOWN, SDLK_v, 22, KMOD_RCTRL), {{PRESS, SDLK_v, 22, KMOD_RCTRL, 0, 0, 0, 0}}},
        {"left button counts from 0", ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
         {{INPUTEVENT_MOUSE_PRESSED, 0, 0, 0, 0, 0, 0, 0}}},
        {"wheel down release", ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELDOWN),
         {{INPUTEVENT_MOUSE_RELEASED, 0, 0, 0, 4, 0, 0, 0}}},
        {"button 0 does not exist", ButtonEvent(SDL_MOUSEBUTTONDOWN, 0), {}},
        {"joystick button", JoyButtonEvent(SDL_JOYBUTTONDOWN, 0, 3), {{JOY_PRESS, 0, 0, 0, 0, 38 + 3, 0, 0}}},
        {"joystick button release", JoyButtonEvent(SDL_JOYBUTTONUP, 0, 3), {{JOY_RELEASE, 0, 0, 0, 0, 38 + 3, 0, 0}}},
        {"a joystick that is not there", JoyButtonEvent(SDL_JOYBUTTONDOWN, 1, 0), {}},
        {"a joystick beyond the kept ones", AxisEvent(200, 0, -30000), {}},
        {"inside the dead zone", AxisEvent(0, 0, -INPUTMANAGER_STICK_THRESHOLD), {}},
        {"stick 0 left", AxisEvent(0, 0, -30000), {{JOY_PRESS, 0, 0, 0, 0, STICK_LEFT, 0, 0}}},
        {"stick 0 left and up",
         AxisEvent(0, 1, -30000),
         {{JOY_RELEASE, 0, 0, 0, 0, STICK_LEFT, 0, 0}, {JOY_PRESS, 0, 0, 0, 0, STICK_UPLEFT, 0, 0}}},
        {"no change of direction", AxisEvent(0, 1, -20000), {}},
        {"stick 0 up only",
         AxisEvent(0, 0, 100),
         {{JOY_RELEASE, 0, 0, 0, 0, STICK_UPLEFT, 0, 0}, {JOY_PRESS, 0, 0, 0, 0, STICK_UP, 0, 0}}},
        {"stick 0 back to the centre", AxisEvent(0, 1, 0), {{JOY_RELEASE, 0, 0, 0, 0, STICK_UP, 0, 0}}},
        {"stick 1 down and right", AxisEvent(0, 3, 32767), {{JOY_PRESS, 0, 0, 0, 0, STICK_DOWN, 1, 0}}},
        {"stick 1 down-right",
         AxisEvent(0, 2, 32767),
         {{JOY_RELEASE, 0, 0, 0, 0, STICK_DOWN, 1, 0}, {JOY_PRESS, 0, 0, 0, 0, STICK_DOWNRIGHT, 1, 0}}},
        {"stick 2 keeps its axes, no direction", AxisEvent(0, 5, -32768), {}},
        {"stick 3 is not kept", AxisEvent(0, 7, 5000), {}},
        {"an axis far out", AxisEvent(0, 255, 5000), {}},
    };
    for (const auto& c : cases) {
        s_records.clear();
        InputManager().ProcessEvent(c.event);
        ASSERT_EQ(s_records.size(), c.records.size()) << c.what;
        for (size_t i = 0; i < c.records.size(); ++i) {
            const InputEvent& got = s_records[i];
            const Record& want = c.records[i];
            SCOPED_TRACE(std::string(c.what) + ", record " + std::to_string(i));
            EXPECT_EQ(got.type, want.type);
            EXPECT_EQ(got.key, want.key);
            EXPECT_EQ(got.character, want.character);
            EXPECT_EQ(got.modifiers, want.modifiers);
            EXPECT_EQ(got.mouseButton, want.mouseButton);
            EXPECT_EQ(got.joystickControl, want.control);
            EXPECT_EQ(got.stick, want.stick);
            EXPECT_EQ(got.joystick, want.joystick);
        }
    }
    // Stored axes include those that produced no record: stick 2's second axis still holds -32768
    // from the case that emitted nothing.
    const InputJoystick* pad = InputManager().GetJoystick(0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->stickAxes[0][0], 100);
    EXPECT_EQ(pad->stickAxes[0][1], 0);
    EXPECT_EQ(pad->stickAxes[1][0], 32767);
    EXPECT_EQ(pad->stickAxes[1][1], 32767);
    EXPECT_EQ(pad->stickAxes[2][1], -32768);
    EXPECT_EQ(pad->stickDirection[1], STICK_DOWNRIGHT);

    // Focus follows the window; with no hook, records are dropped.
    SDL_Event focus = {};
    focus.type = SDL_ACTIVEEVENT;
    focus.active.state = SDL_APPINPUTFOCUS;
    focus.active.gain = 0;
    InputManager().ProcessEvent(focus);
    EXPECT_FALSE(InputManager().HasInputFocus());
    focus.active.gain = 1;
    InputManager().ProcessEvent(focus);
    EXPECT_TRUE(InputManager().HasInputFocus());
    EXPECT_EQ(InputManager().SetEventHook(nullptr), RecordEvent);
    s_records.clear();
    InputManager().ProcessEvent(KeyEvent(SDL_KEYDOWN, SDLK_a, 'a'));
    EXPECT_TRUE(s_records.empty());
}

TEST_F(InputManagerTest, StickDirections)
{
    // The threshold is exclusive: a component equal to it, as in T,-T, gives no direction, while
    // T+1 in magnitude does.
    const int T = INPUTMANAGER_STICK_THRESHOLD;
    const struct {
        int x, y, direction;
    } rows[] = {
        {0, 0, INPUTMANAGER_NO_DIRECTION}, {T, -T, INPUTMANAGER_NO_DIRECTION}, {0, -T - 1, STICK_UP},
        {0, T + 1, STICK_DOWN},            {-T - 1, 0, STICK_LEFT},            {T + 1, 0, STICK_RIGHT},
        {-32768, -32768, STICK_UPLEFT},    {32767, -32768, STICK_UPRIGHT},     {-32768, 32767, STICK_DOWNLEFT},
        {32767, 32767, STICK_DOWNRIGHT},
    };
    // StickDirection is static, so it is checked without starting the manager.
    for (const auto& row : rows)
        EXPECT_EQ(CInputManager::StickDirection(row.x, row.y), row.direction) << row.x << "," << row.y;
}

// The whole engine in a child process: the engine starts input and the key
// bindings through its slots, and its shutdown closes the pads while SDL
// still runs.
TEST_F(InputManagerTest, TheEngineStartsInputAndClosesThePadsBeforeSDLQuits)
{
    // EXPECT_EXIT runs this in a child process, so its changes to m_fake never reach the parent;
    // the counts are printed to stderr and matched there.
    const auto lifecycle = [this] {
        m_fake.pads = {MakePad(4, 2), MakePad(2, 1)};
        std::fflush(stdout);
        // Console and Registry are freed first so Engine_Initialize builds them from empty and the
        // FindCommand checks see only what its own start-up registered.
        Console().Free();
        Registry().Free();
        Engine_Initialize();
        const bool started = InputManager().IsInitialized() && InputManager().GetNumKept() == 2 &&
                             Registry().FindCommand("Bind") && Registry().FindCommand("Unbind");
        Engine_BeginShutdown();
        Engine_Shutdown();
        std::fprintf(stderr, "started %d, closed %d+%d, with SDL running %d+%d, stopped %d\n", started ? 1 : 0,
                     m_fake.pads[0].closes, m_fake.pads[1].closes, m_fake.pads[0].closesWithSDLRunning,
                     m_fake.pads[1].closesWithSDLRunning, m_fake.stops);
        std::fflush(stderr);
        // _exit skips the usual exit processing and does not flush stdio, hence the explicit
        // fflush of stderr just above so the matched line is written.
        _exit(0);
    };
    // The pattern escapes '+' because the death-test matcher reads it as a regular expression,
    // where '+' is a quantifier.
    EXPECT_EXIT(lifecycle(), ::testing::ExitedWithCode(0),
                "started 1, closed 1\\+1, with SDL running 1\\+1, stopped 1");
}
