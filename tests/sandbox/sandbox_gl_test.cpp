// Sandbox mode through its console commands and synthetic input records, on
// a fixed clock, with the real renderer, shaders, fonts and models on an
// offscreen GL context: the transcripts, what Enable takes over and Disable
// gives back, the key routing, movement, mouse look and the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/registry.h"
#include "core/vfs.h"
#include "gl/buffermanager.h"
#include "gui/font.h"
#include "input/inputmanager.h"
#include "input/keybindings.h"
#include "model/model.h"
#include "model/modelmanager.h"
#include "renderer/frustum.h"
#include "renderer/renderer.h"
#include "renderer/screeninfo.h"
#include "sandbox/sandbox.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "support/glcontext.h"
#include "support/testsupport.h"
#include "texture/image.h"
#include "texture/texturemanager.h"

namespace {

// Drives sandbox mode through console lines and synthetic InputEvent records against the real
// renderer on an offscreen GL context, with FixedClock installed so time moves only when Frame
// adds milliseconds to s_now. SetUp builds the stack in order: console, the commands (registered
// once per process), the data folder, GL context, screen size and frustum, renderer and shaders,
// then input with the NO_DEVICES stubs and fresh key bindings. TearDown unwinds it, leaving the
// mode and closing the console first, then releasing models and fonts before the renderer, shaders
// and buffers. Each test reads the results back through Sandbox(), the engine and input hooks, the
// camera, the recorded warps and the framebuffer; s_now and s_warps are shared and reset in SetUp.
const int WIDTH = 160;
const int HEIGHT = 120;
// The key codes are the ASCII values of their characters, and Record uses them as the typed
// character, which is why W typed into an open console appends "w".
const int KEY_BACKQUOTE = 96, KEY_ESCAPE = 27, KEY_W = 119, KEY_S = 115, KEY_A = 97, KEY_D = 100, KEY_X = 120;
// The script has to exist under the data folder that SetUp mounts, or every shader case fails at
// the load.
const char* const SHADER = "particles/glow_add"; // one of the shipped scripts

// Milliseconds reported by the installed clock; SetUp starts it at 1000 and only Frame moves it,
// so movement and turning never depend on real time.
long long s_now = 0;
// Installed by SetUp through Clock_Install, which hands back the previous clock so TearDown can
// put it back.
long long FixedClock()
{
    return s_now;
}

// Every pointer warp the input manager asks for, kept in order; each check clears it just before
// the frame it looks at.
std::vector<std::pair<int, int>> s_warps;

// No joysticks; pointer warps are recorded.
const InputDeviceCalls NO_DEVICES = {
    [] { return true; },
    [] {},
    [] {},
    [] { return 0; },
    [](int) -> SDL_Joystick* { return nullptr; },
    [](int) { return false; },
    [](SDL_Joystick*) {},
    [](SDL_Joystick*) { return 0; },
    [](SDL_Joystick*) { return 0; },
    [](SDL_Joystick*, int) { return 0; },
    [](SDL_Joystick*, int) { return 0; },
    [](int x, int y) { s_warps.emplace_back(x, y); },
};

// A host's own hooks, to see them replaced and put back.
void HostUpdate(long long) {}
void HostRender() {}
void HostKeys(const InputEvent&) {}

// Builds a key press or release; keys below 128 also carry their character, and any other key
// carries 0, so it has nothing to type into the console.
InputEvent Record(uint8_t type, int key)
{
    InputEvent event;
    event.type = type;
    event.key = key;
    event.character = key < 128 ? static_cast<uint8_t>(key) : 0;
    return event;
}

// Delivers straight to the input manager, so the press reaches whichever event hook is installed:
// the sandbox's while the mode is enabled, the host's otherwise.
void Press(int key)
{
    InputManager().DeliverEvent(Record(INPUTEVENT_KEY_PRESSED, key));
}

void Release(int key)
{
    InputManager().DeliverEvent(Record(INPUTEVENT_KEY_RELEASED, key));
}

// Runs a line through the command registry, the same path by which Sandbox and KeyBindings
// registered their commands.
void Execute(const std::string& line)
{
    Registry().Execute(line.c_str(), false);
}

// One frame of a host: the clock moves on by ms, then the engine's hooks run.
void Frame(long long ms)
{
    // The clock is advanced before the hooks run, so they see a time exactly ms later; for
    // example, from 1000, Frame(500) gives 1500, which is half a second of movement.
    s_now += ms;
    Engine().RunFrame(Clock_Now());
}

// Everything printed but the loaders' reports (" - Font: ...", " - Model: ...").
std::string Transcript(const CConsoleCapture& capture)
{
    // Loader reports begin with the five characters " ^5- ", so comparing the first five
    // characters drops them; every other message is kept in the order it was printed.
    std::string text;
    for (const std::string& message : capture.Messages())
        if (message.compare(0, 5, " ^5- ") != 0)
            text += message;
    return text;
}

void ExpectPosition(const float expected[3])
{
    // A tolerance of 1e-4 on each axis absorbs the float rounding left by movement summed over
    // frames.
    const float* position = Sandbox().GetCamera().GetPosition();
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(position[k], expected[k], 1e-4f) << "axis " << k;
}

struct Rgb {
    int r, g, b;
};

Rgb Pixel(const Image& image, int x, int y)
{
    // The row is flipped with height - 1 - y so callers count rows from the top; the overlay
    // checks rely on y 0 being the top line, where the title is drawn.
    const uint8_t* p = image.GetPixel(x, image.height - 1 - y);
    return Rgb{p[0], p[1], p[2]};
}

// Every test gets a new GL context and a renderer initialised on it, while s_now, s_warps and the
// registered commands outlive each fixture.
class SandboxGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        // The registry outlives each fixture, so a static flag keeps the registration to the first
        // test only.
        static bool s_registered = false;
        if (!s_registered) {
            Sandbox().RegisterCommands();
            KeyBindings().RegisterCommands();
            s_registered = true;
        }
        FatalRecorder::Reset();
        // The file system's start-up output is captured and thrown away so it stays out of the
        // test log.
        testing::internal::CaptureStdout();
        vfs_startup((std::string(VORLUME_SOURCE_DIR) + "/data").c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(m_context.Create(WIDTH, HEIGHT)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        // Screen and frustum match the 160 by 120 context, so the screen centre, where warps are
        // expected, is (80, 60).
        GetScreenInfo().SetSize(WIDTH, HEIGHT);
        Frustum::GetInstance().SetPerspective(WIDTH, HEIGHT, 1.0f, 10000.0f, 60.0f);
        testing::internal::CaptureStdout();
        Renderer::GetInstance().Initialize();
        Shaders().LoadAll();
        // The device calls are swapped in before Initialize so the manager starts with no
        // joysticks and sends its warps to s_warps.
        InputManager_SetDeviceCalls(&NO_DEVICES);
        InputManager().Initialize();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Renderer::GetInstance().GetInitialized());
        // Bindings start from their defaults; TearDown resets them again, which drops the ones
        // KeyRouting sets.
        KeyBindings().Initialize();
        s_warps.clear();
        // The clock reads 1000 before FixedClock is installed; the function it replaces is kept in
        // m_previousClock.
        s_now = 1000;
        m_previousClock = Clock_Install(FixedClock);
    }
    void TearDown() override
    {
        // Leaving the mode first returns the hooks and camera it took, before they are cleared
        // below.
        if (Sandbox().IsEnabled())
            Sandbox().Disable();
        if (Console().IsVisible())
            Console().Toggle();
        Engine().SetUpdateHook(nullptr);
        Engine().SetRenderHook(nullptr);
        // Put back to 1 because the mouse-look test raises it to 2.
        Engine().Variables().mouseSensitivity = 1;
        InputManager().SetEventHook(nullptr);
        InputManager().Shutdown();
        InputManager_SetDeviceCalls(nullptr);
        Clock_Install(m_previousClock);
        KeyBindings().Initialize();
        // The renderer may still point at a test's local Camera, which stops existing when the
        // test ends.
        Renderer::GetInstance().SetCamera(nullptr);
        // Instances hold buffers, fonts and meshes hold shaders: they go first.
        Models().Clear();
        CFontCache::GetInstance().Clear();
        // The renderer shuts down only after models and fonts are cleared, and shaders, textures
        // and buffers are released after it.
        Renderer::GetInstance().Shutdown();
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
        View_Reset();
        CGLTestContext::ReleaseCurrent();
        m_context.Destroy();
        vfs_shutdown();
        // Any fatal error recorded during the test or its teardown fails it here, once everything
        // is released.
        EXPECT_TRUE(FatalRecorder::Texts().empty());
    }

    static Image Picture()
    {
        // Running a 20 ms frame calls the render hook, so the framebuffer holds the mode's picture
        // when it is read.
        Frame(20);
        Image image;
        image.ReadFrameBuffer();
        return image;
    }

    CGLTestContext m_context;
    ClockFunction m_previousClock = nullptr;
};

} // namespace

TEST_F(SandboxGLTest, CommandTranscripts)
{
    const std::string enabled = "\n^6==== Sandbox Mode Enabled ====\n"
                                "^15Sandbox mode has been enabled.\nFor a list of sandbox functions type "
                                "^13/sandbox_help\n";
    // Each case starts disabled with primitive 0 and a new capture; transcript is everything
    // printed apart from loader reports, and enabled is the state left afterwards.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string transcript;
        bool enabled;
        const char* info; // the overlay's third line afterwards, when enabled
    };
    // Loading a shader enables the mode, so its transcript starts with the enable banner; the
    // failed model and shader loads leave the mode disabled and print only errors.
    const Case cases[] = {
        {"disable while disabled", {"Sandbox_Disable"}, "^1Error: Sandbox not enabled.\n", false, ""},
        {"enable", {"Sandbox_Enable"}, enabled, true, "^13(Nothing Loaded)"},
        {"enable twice", {"Sandbox_Enable", "Sandbox_Enable"}, enabled + "^1Error: Sandbox already enabled.\n", true,
         "^13(Nothing Loaded)"},
        {"enable, disable, disable",
         {"Sandbox_Enable", "Sandbox_Disable", "Sandbox_Disable"},
         enabled + "^1Error: Sandbox not enabled.\n",
         false,
         ""},
        {"a model of no known kind",
         {"Sandbox_LoadModel models/thing.xyz"},
         "^1Error: Unknown model type models/thing.xyz.\n^1Error: Unable to load model ^13models/thing.xyz\n"
         "^1Error: Unable to load sandbox model: models/thing.xyz\n",
         false,
         ""},
        {"a shader nobody defines", {"Sandbox_LoadShader no/such/shader"},
         "^1Error: Unable to load sandbox shader: no/such/shader\n", false, ""},
        {"a shader", {std::string("Sandbox_LoadShader ") + SHADER}, enabled, true, "^15Shader: ^13particles/glow_add"},
        {"primitive 6 after a shader",
         {std::string("Sandbox_LoadShader ") + SHADER, "Sandbox_SetPrimitive 6"},
         enabled + "^1Error: Unable to load model primitive for sandbox mode!\n",
         true,
         "^15Shader: ^13particles/glow_add"},
        {"primitive 9 is ignored", {"Sandbox_SetPrimitive 9"}, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (Sandbox().IsEnabled())
            Sandbox().Disable();
        // Resetting to 0 keeps primitive 6 from the previous case from leaking into the next
        // shader case.
        Sandbox().SetPrimitive("0");
        CConsoleCapture capture;
        for (const std::string& line : c.lines)
            Execute(line);
        EXPECT_EQ(Transcript(capture), c.transcript);
        EXPECT_EQ(Sandbox().IsEnabled(), c.enabled);
        if (c.enabled) {
            EXPECT_EQ(Sandbox().GetInfoLine(), c.info);
        }
    }
    // Primitive 9 was ignored in the last case, so the 0 set before it still stands.
    EXPECT_EQ(Sandbox().GetPrimitive(), 0);
}

TEST_F(SandboxGLTest, EnableTakesOverHooksCaptureAndCameraAndBothWaysOutGiveThemBack)
{
    Renderer& renderer = Renderer::GetInstance();
    Camera hostCamera;
    // The disable command and the escape key, which reaches the sandbox through its event hook,
    // must each give back the same host state.
    struct Way {
        const char* what;
        void (*leave)();
    };
    const Way ways[] = {
        {"Sandbox_Disable", [] { Execute("Sandbox_Disable"); }},
        {"escape", [] { Press(KEY_ESCAPE); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // The host's hooks, mouse capture off and its own camera are installed again on each pass,
        // so the second way out starts from the same state as the first.
        Engine().SetUpdateHook(HostUpdate);
        Engine().SetRenderHook(HostRender);
        InputManager().SetEventHook(HostKeys);
        InputManager().SetMouseCapture(false);
        renderer.SetCamera(&hostCamera);

        Execute("Sandbox_Enable");
        ASSERT_TRUE(Sandbox().IsEnabled());
        // Enable puts in hooks of its own: none is the host's and none is empty.
        EXPECT_NE(Engine().GetUpdateHook(), HostUpdate);
        EXPECT_NE(Engine().GetUpdateHook(), nullptr);
        EXPECT_NE(Engine().GetRenderHook(), HostRender);
        EXPECT_NE(Engine().GetRenderHook(), nullptr);
        EXPECT_NE(InputManager().GetEventHook(), HostKeys);
        EXPECT_NE(InputManager().GetEventHook(), nullptr);
        EXPECT_TRUE(InputManager().GetMouseCapture());
        EXPECT_EQ(renderer.GetCamera(), &Sandbox().GetCamera());
        // Enable puts the camera at the origin, 10 units back on z.
        const float start[3] = {0, 0, 10};
        ExpectPosition(start);

        // The built-in cube gives the mode exactly one instance, which each way out has to remove.
        Execute("Sandbox_LoadModel $cube");
        ASSERT_NE(Sandbox().GetModelInstance(), nullptr);
        ASSERT_EQ(Models().GetInstances().size(), 1u);

        way.leave();
        EXPECT_FALSE(Sandbox().IsEnabled());
        EXPECT_EQ(Engine().GetUpdateHook(), HostUpdate);
        EXPECT_EQ(Engine().GetRenderHook(), HostRender);
        EXPECT_EQ(InputManager().GetEventHook(), HostKeys);
        EXPECT_FALSE(InputManager().GetMouseCapture());
        EXPECT_EQ(renderer.GetCamera(), &hostCamera);
        // The instance went with the mode.
        EXPECT_EQ(Sandbox().GetModelInstance(), nullptr);
        EXPECT_TRUE(Models().GetInstances().empty());
    }
}

TEST_F(SandboxGLTest, ModelsAreFramedFromAnyStateAndFoundWhateverTheCase)
{
    // typed is the text the command receives and stored is the lower-case name the model manager
    // keeps; every case expects the camera at z = radius + 10 with pitch and yaw 0, whatever came
    // before.
    struct Case {
        const char* what;
        bool enabledBefore;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"from the disabled state", false, "models/walker.kbm", "models/walker.kbm"},
        {"in mixed case", false, "Models/Walker.KBM", "models/walker.kbm"},
        {"over a moved camera", true, "models/crate.3ds", "models/crate.3ds"},
        {"a missing file of a known kind shows $missing", false, "models/nothere.kbm", "models/nothere.kbm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (Sandbox().IsEnabled())
            Sandbox().Disable();
        if (c.enabledBefore) {
            Execute("Sandbox_Enable");
            // The camera is moved and turned first, so the check shows that loading reframes it
            // instead of keeping the old view.
            Sandbox().GetCamera().SetPosition(3, 4, 5);
            Sandbox().GetCamera().Rotate(10, 20, 0);
        }
        Execute(std::string("Sandbox_LoadModel ") + c.typed);
        ASSERT_TRUE(Sandbox().IsEnabled());
        // Loading a name that is already loaded has to return the same model the mode's instance
        // draws.
        CModel* model = Models().LoadModel(c.stored);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(Sandbox().GetModelInstance(), nullptr);
        EXPECT_EQ(Sandbox().GetModelInstance()->m_model, model);
        EXPECT_EQ(Sandbox().GetInfoLine(), std::string("^15Model: ^13") + c.typed);
        // A radius above 0.5 separates the framed position from the start; for example, a radius
        // of 2 frames at z 12 against 10.
        ASSERT_GT(model->m_bounds.radius, 0.5f);
        const float framed[3] = {0, 0, model->m_bounds.radius + 10};
        ExpectPosition(framed);
        const float* angles = Sandbox().GetCamera().GetAngles();
        EXPECT_EQ(angles[0], 0.0f);
        EXPECT_EQ(angles[1], 0.0f);
    }
    // Each load replaced the instance before it.
    EXPECT_EQ(Models().GetInstances().size(), 1u);
}

TEST_F(SandboxGLTest, PrimitivesTakeTheChosenShader)
{
    // Chosen while disabled and without a shader: only stored.
    Execute("Sandbox_SetPrimitive 2");
    EXPECT_EQ(Sandbox().GetPrimitive(), 2);
    EXPECT_FALSE(Sandbox().IsEnabled());
    EXPECT_EQ(Sandbox().GetModelInstance(), nullptr);

    // The shader is looked up first so every shown mesh can be compared with it by pointer.
    Shader* shader = Shaders().FindShader(SHADER);
    ASSERT_NE(shader, nullptr);
    Execute(std::string("Sandbox_LoadShader ") + SHADER);
    ASSERT_TRUE(Sandbox().IsEnabled());
    struct Step {
        const char* line;
        int primitive;         // the index afterwards
        const char* shown;     // the primitive's model, or null for none
    };
    // The first step runs no line and checks what the shader load showed for the stored index 2.
    // Out-of-range 9 and -1 keep the index, while 6 is accepted but has no model, so nothing is
    // shown.
    const Step steps[] = {
        {nullptr, 2, "$sphere"},
        {"Sandbox_SetPrimitive 9", 2, "$sphere"},
        {"Sandbox_SetPrimitive -1", 2, "$sphere"},
        {"Sandbox_SetPrimitive 1", 1, "$cube"},
        {"Sandbox_SetPrimitive 6", 6, nullptr},
        {"Sandbox_SetPrimitive 0", 0, "$quad"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line ? step.line : "Sandbox_LoadShader");
        // Kept so the step with 9 can show that an ignored index leaves the existing instance in
        // place.
        CModelInstance* before = Sandbox().GetModelInstance();
        if (step.line)
            Execute(step.line);
        EXPECT_EQ(Sandbox().GetPrimitive(), step.primitive);
        if (!step.shown) {
            EXPECT_EQ(Sandbox().GetModelInstance(), nullptr);
            continue;
        }
        CModelInstance* instance = Sandbox().GetModelInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->m_model, Models().LoadModel(step.shown));
        // The shader has to be on the model's first mesh and on the instance's own render copy of
        // it.
        EXPECT_EQ(instance->m_model->m_meshes[0]->shader, shader);
        EXPECT_EQ(instance->m_meshes[0]->render.shader, shader);
        // Only the line with 9 contains " 9", so the identity check runs for that step alone.
        if (step.line && std::strstr(step.line, " 9")) {
            EXPECT_EQ(instance, before) << "an ignored index showed the primitive again";
        }
    }
    // The camera stays where Enable put it.
    const float start[3] = {0, 0, 10};
    ExpectPosition(start);
}

TEST_F(SandboxGLTest, KeyRouting)
{
    // X's binding gives a bound key visible output, and the click case expects the binding on 612
    // to print, so that is where mouse button 0 is routed.
    KeyBindings().SetBinding(KEY_X, "Echo bound");
    KeyBindings().SetBinding(612, "Echo clicked");
    struct Case {
        const char* what;
        bool consoleVisible;
        InputEvent event;
        bool visibleAfter;
        bool enabledAfter;
        bool forwardAfter;
        const char* typed;  // added to the console's input line
        const char* echoed; // printed by a binding, or null for nothing printed
    };
    InputEvent click;
    click.type = INPUTEVENT_MOUSE_PRESSED;
    click.mouseButton = 0;
    const Case cases[] = {
        {"backquote opens the console", false, Record(INPUTEVENT_KEY_PRESSED, KEY_BACKQUOTE), true, true, false, "",
         nullptr},
        {"backquote closes the console", true, Record(INPUTEVENT_KEY_PRESSED, KEY_BACKQUOTE), false, true, false, "",
         nullptr},
        {"escape leaves the mode", false, Record(INPUTEVENT_KEY_PRESSED, KEY_ESCAPE), false, false, false, "", nullptr},
        {"escape in the console only closes it", true, Record(INPUTEVENT_KEY_PRESSED, KEY_ESCAPE), false, true, false,
         "", nullptr},
        {"w moves", false, Record(INPUTEVENT_KEY_PRESSED, KEY_W), false, true, true, "", nullptr},
        {"w in the console is typed", true, Record(INPUTEVENT_KEY_PRESSED, KEY_W), true, true, false, "w", nullptr},
        {"a bound key runs its binding", false, Record(INPUTEVENT_KEY_PRESSED, KEY_X), false, true, false, "",
         "bound\n"},
        {"a bound key in the console is typed", true, Record(INPUTEVENT_KEY_PRESSED, KEY_X), true, true, false, "x",
         nullptr},
        {"a key release in the console goes nowhere", true, Record(INPUTEVENT_KEY_RELEASED, KEY_X), true, true, false,
         "", nullptr},
        {"a mouse button runs its binding", false, click, false, true, false, "", "clicked\n"},
        {"a mouse button in the console goes nowhere", true, click, true, true, false, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Escape in an earlier case leaves the mode, so each case enables it again if needed and
        // then sets the console to the visibility the case asks for.
        if (!Sandbox().IsEnabled())
            Execute("Sandbox_Enable");
        if (Console().IsVisible() != c.consoleVisible)
            Console().Toggle();
        // The input line is read before delivery so the check can require exactly the case's typed
        // text added to it.
        const std::string input = Console().GetInput();
        CConsoleCapture capture;
        InputManager().DeliverEvent(c.event);
        EXPECT_EQ(Console().IsVisible(), c.visibleAfter);
        EXPECT_EQ(Sandbox().IsEnabled(), c.enabledAfter);
        EXPECT_EQ(Sandbox().IsMoving(SANDBOX_FORWARD), c.forwardAfter);
        EXPECT_EQ(Console().GetInput(), input + c.typed);
        EXPECT_EQ(Transcript(capture), c.echoed ? c.echoed : "");
        // Releasing W clears forward movement so the next case starts still; this is skipped once
        // the mode is off, because its hook no longer receives keys.
        if (Sandbox().IsEnabled())
            Release(KEY_W);
    }
}

TEST_F(SandboxGLTest, MovementKeysMoveFiveUnitsASecond)
{
    // delta is the change from the start (0, 0, 10) after holding the keys for ms, at five units a
    // second: D for 500 ms gives x 2.5, and opposite keys cancel out.
    struct Case {
        const char* what;
        std::vector<int> keys;
        long long ms;
        float delta[3];
    };
    const Case cases[] = {
        {"w for one second", {KEY_W}, 1000, {0, 0, -5}},
        {"s for one second", {KEY_S}, 1000, {0, 0, 5}},
        {"w and s together", {KEY_W, KEY_S}, 1000, {0, 0, 0}},
        {"d for half a second", {KEY_D}, 500, {2.5f, 0, 0}},
        {"a and w", {KEY_A, KEY_W}, 1000, {-5, 0, -5}},
        {"a and d together", {KEY_A, KEY_D}, 1000, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Execute("Sandbox_Enable");
        for (int key : c.keys)
            Press(key);
        Frame(c.ms);
        // Only z carries the start's 10, since the start's x and y are 0.
        const float expected[3] = {c.delta[0], c.delta[1], 10 + c.delta[2]};
        ExpectPosition(expected);
        // Released keys stop the camera.
        for (int key : c.keys)
            Release(key);
        // A further second with no key held has to leave the position where it was.
        Frame(1000);
        ExpectPosition(expected);
        // Disabling between cases lets the next Enable put the camera back at the start.
        Execute("Sandbox_Disable");
    }

    // A key held through escape is never released to the mode: enabling
    // again starts without it.
    Execute("Sandbox_Enable");
    Press(KEY_W);
    Press(KEY_ESCAPE);
    ASSERT_FALSE(Sandbox().IsEnabled());
    // If W still counted as held, this second would carry the camera 5 units forward, to z 5.
    Execute("Sandbox_Enable");
    Frame(1000);
    const float start[3] = {0, 0, 10};
    ExpectPosition(start);
}

TEST_F(SandboxGLTest, MouseMotionTurnsTheCameraOnceAndIsRecentredOnlyWhenCaptured)
{
    // With sensitivity 2, moving 4 pixels right and 2 down gives yaw 8 and pitch 4: yaw takes dx
    // and pitch takes dy, each times 2, and the third step adds -2 and 6 to reach yaw 6 and pitch
    // 10.
    Engine().Variables().mouseSensitivity = 2;
    Execute("Sandbox_Enable");
    // One frame runs first, and the warps recorded up to here are cleared, so only the steps' own
    // warps are counted.
    Frame(10);
    s_warps.clear();
    CInputManager& input = InputManager();
    struct Step {
        const char* what;
        bool console;     // console open: no recentring
        bool focus;
        int dx, dy;       // pointer moved by, pixels
        float pitch, yaw; // accumulated angles afterwards, degrees
        // Whether the frame has to warp the pointer once to the screen centre; the fourth step
        // expects a warp even without motion, so it happens every frame while the console is shut
        // and input has focus.
        bool warped;
    };
    const Step steps[] = {
        {"console open: turned by the motion", true, true, 4, 2, 4, 8, false},
        {"no new motion: no further turn", true, true, 0, 0, 4, 8, false},
        {"console closed: turned and recentred", false, true, -1, 3, 10, 6, true},
        {"no new motion after the warp", false, true, 0, 0, 10, 6, true},
        {"without focus: turned, not recentred", false, false, 2, 0, 10, 10, false},
        {"and not turned again", false, false, 0, 0, 10, 10, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (Console().IsVisible() != step.console)
            Console().Toggle();
        input.SetInputFocus(step.focus);
        if (step.dx || step.dy)
            input.MouseMoved(input.GetLastPointer(0) + step.dx, input.GetLastPointer(1) + step.dy);
        // Cleared after the motion so the check sees only the warps this frame made.
        s_warps.clear();
        Frame(10);
        const float* angles = Sandbox().GetCamera().GetAngles();
        EXPECT_FLOAT_EQ(angles[0], step.pitch);
        EXPECT_FLOAT_EQ(angles[1], step.yaw);
        if (step.warped) {
            EXPECT_EQ(s_warps, (std::vector<std::pair<int, int>>{{WIDTH / 2, HEIGHT / 2}}));
        } else {
            EXPECT_TRUE(s_warps.empty());
        }
    }
}

TEST_F(SandboxGLTest, TheModelIsDrawnAtTheCentreUnderTheOverlay)
{
    Execute("Sandbox_Enable");
    // The empty picture supplies the background colour and the overlay with nothing loaded; the
    // cube picture is compared against it at the centre and in a corner.
    const Image empty = Picture();
    Execute("Sandbox_LoadModel $cube");
    const Image cube = Picture();

    const Rgb background = Pixel(empty, WIDTH / 2, HEIGHT / 2);
    const Rgb centre = Pixel(cube, WIDTH / 2, HEIGHT / 2);
    EXPECT_TRUE(centre.r != background.r || centre.g != background.g || centre.b != background.b)
        << "nothing at the centre";
    // The cube (10 wide, 10 + r away) leaves the corners of the view free.
    const Rgb corner = Pixel(cube, WIDTH - 2, HEIGHT - 2);
    EXPECT_TRUE(corner.r == background.r && corner.g == background.g && corner.b == background.b);

    // Three text lines: the green title, then white position and info lines.
    int title = 0, white = 0;
    // Counting from the top, rows 0 to 11 hold the title and rows 12 to 35 the two white lines; a
    // pixel counts as green when g is over 150 and more than 40 above both r and b, and as white
    // when all three are over 150.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const Rgb p = Pixel(empty, x, y);
            if (y < 12)
                title += p.g > 150 && p.g > p.r + 40 && p.g > p.b + 40;
            else
                white += p.r > 150 && p.g > 150 && p.b > 150;
        }
    EXPECT_GT(title, 20) << "no green title";
    EXPECT_GT(white, 40) << "no position or info line";
    // Below row 40 only the background may appear while nothing is loaded; ASSERT stops at the
    // first stray pixel instead of reporting every one.
    for (int y = 40; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const Rgb p = Pixel(empty, x, y);
            ASSERT_TRUE(p.r == background.r && p.g == background.g && p.b == background.b)
                << "something drawn at " << x << "," << y << " with nothing loaded";
        }
}
