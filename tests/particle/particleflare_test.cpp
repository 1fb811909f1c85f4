// The flare's placement on the screen, its fade and shrinking and the places
// of its sprites, without a GL context: the view record holds a hand-made
// perspective (90 degrees vertically, 4:3, near 1, far 1000) and a camera at
// the origin looking down -z; the screen is 640 x 480.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "particle/particletestsupport.h"
#include "particle/systems/particleflare.h"
#include "particle/systems/particleflaredef.h"
#include "gl/glrecorder.h"
#include "renderer/screeninfo.h"

namespace {

// Pixel tolerance for screen places and lengths; checks on intensity, scale and alpha use their
// own tighter or relative bounds.
const float EPSILON = 1e-3f;

// glFrustum (l, r, b, t, n, f) as a column-major matrix.
void SetFrustum(float l, float r, float b, float t, float n, float f)
{
    // With the fixture's values (l = -4/3, r = 4/3, b = -1, t = 1, n = 1, f = 1000): m[0] = 0.75,
    // m[5] = 1, m[8] = m[9] = 0, m[10] = -1001/999 and m[14] = -2000/999. For (5, 5, -10) that
    // gives clip x 3.75, y 5 and w 10, so NDC (0.375, 0.5), which on the 640 x 480 screen is (320
    // + 0.375 x 320, 240 - 0.5 x 240) = (440, 120).
    float m[16] = {};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    // Column-major, so this entry puts -z into w: points in front of the camera get w > 0, points
    // on the eye plane get w = 0, and points behind get w < 0.
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    View_SetProjection(m);
}

class FlareTest : public ParticleRuntimeTest {
protected:
    void SetUp() override
    {
        ParticleRuntimeTest::SetUp();
        // Kept so the size set here and in single tests does not reach other tests; TearDown
        // copies it back.
        m_savedScreen = GetScreenInfo();
        GetScreenInfo().SetSize(640, 480);
        // t = n = 1 gives a 45 degree half angle, so 90 degrees vertically; the horizontal extent
        // of 4/3 matches the 4:3 screen.
        SetFrustum(-4.0f / 3.0f, 4.0f / 3.0f, -1, 1, 1, 1000);
    }
    void TearDown() override
    {
        GetScreenInfo() = m_savedScreen;
        ParticleRuntimeTest::TearDown();
    }

    // A flare with the defaults, changed by edit.
    static std::unique_ptr<CParticleFlare> MakeFlare(float x, float y, float z,
                                                     const std::function<void(ParticleFlareSettings&)>& edit = nullptr)
    {
        // Defaults first, then the edit, so a test changes only the settings it names before the
        // flare is built from them.
        CParticleFlareDef def;
        def.SetDefaults();
        if (edit)
            edit(def.m_settings);
        const float position[3] = {x, y, z};
        return std::unique_ptr<CParticleFlare>(new CParticleFlare(def, position));
    }
    // With both off, the frame scale stays 1 and sprite half sizes equal the values passed in, so
    // the expected pixel places need no scaling.
    static void NoScaling(ParticleFlareSettings& s)
    {
        s.m_distanceScale = false;
        s.m_sizeOut = false;
    }

    ScreenInfo m_savedScreen;
};

} // namespace

TEST_F(FlareTest, OnScreenMeansInsideTheScreenAndTheDepthRange)
{
    struct Case {
        const char* name;
        float position[3];
        bool onScreen;
        float sx, sy; // checked when on screen
    };
    // Screen y grows downward: y = +5 gives 120. At x = 13.3 the NDC x is 0.9975, so x = 639.2,
    // just inside. At x = 20 the NDC x is 1.5 and at y = -12 the NDC y is -1.2, both outside. The
    // eye-plane case has w = 0, and -2000 lies past the far plane.
    const Case cases[] = {
        {"straight ahead", {0, 0, -10}, true, 320, 240},
        {"up and right", {5, 5, -10}, true, 440, 120},
        {"at the right edge", {13.3f, 0, -10}, true, 639.2f, 240},
        {"right of the screen", {20, 0, -10}, false, 0, 0},
        {"below the screen", {0, -12, -10}, false, 0, 0},
        {"behind the camera", {0, 0, 10}, false, 0, 0},
        {"behind and to the side", {-3, 2, 5}, false, 0, 0},
        {"beyond the far plane", {0, 0, -2000}, false, 0, 0},
        {"on the eye plane", {3, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CParticleFlare> flare = MakeFlare(c.position[0], c.position[1], c.position[2]);
        EXPECT_EQ(flare->GetIntensity(), 0.0f) << "nothing shows before the first frame";
        // Fresh from creation the intensity is 0: off screen nothing is drawn at all.
        EXPECT_EQ(flare->PlaceOnScreen(), c.onScreen);
        EXPECT_EQ(flare->GetFrame().onScreen, c.onScreen);
        if (c.onScreen) {
            EXPECT_NEAR(flare->GetFrame().screen[0], c.sx, EPSILON);
            EXPECT_NEAR(flare->GetFrame().screen[1], c.sy, EPSILON);
            // Depth is checked to be in the window range 0..1, the range that excludes the
            // far-plane case.
            EXPECT_GE(flare->GetFrame().depth, 0.0f);
            EXPECT_LE(flare->GetFrame().depth, 1.0f);
            // The first frame on screen brings intensity straight to 1, with no fade in.
            EXPECT_EQ(flare->GetIntensity(), 1.0f);
            EXPECT_EQ(flare->GetFrame().alpha, 1.0f);
        }
    }
}

TEST_F(FlareTest, OffScreenItFadesFrameByFrameAndReturnsAtOnce)
{
    std::unique_ptr<CParticleFlare> flare = MakeFlare(0, 0, -50);
    ASSERT_TRUE(flare->PlaceOnScreen());
    // Default distance scaling is the divisor over the distance: 100 / 50 = 2.
    const float scaleOn = flare->GetFrame().scale;
    EXPECT_NEAR(scaleOn, 2.0f, EPSILON) << "50 units away with the divisor 100";

    const float behind[3] = {0, 0, 50};
    flare->SetPosition(behind);
    int drawn = 0;
    // The cap of 100 frames stops the loop if the flare never fades. Each frame off screen lowers
    // intensity by 0.05 and the size factor by 0.03. At frame 20 the intensity is 0 and the size
    // factor 0.4, so the scale is 2 x 0.4 = 0.8, because the distance is still 50.
    while (flare->PlaceOnScreen() && drawn < 100) {
        ++drawn;
        EXPECT_NEAR(flare->GetIntensity(), std::max(0.0f, 1.0f - 0.05f * drawn), 1e-5f) << "frame " << drawn;
        EXPECT_NEAR(flare->GetFrame().alpha, flare->GetIntensity(), 1e-6f);
        EXPECT_NEAR(flare->GetSizeFactor(), 1.0f - 0.03f * drawn, 1e-5f) << "frame " << drawn;
        EXPECT_NEAR(flare->GetFrame().scale, 2.0f * flare->GetSizeFactor(), 1e-4f);
    }
    // One frame per 0.05 of intensity: the twentieth reaches 0, after which nothing is drawn.
    EXPECT_EQ(drawn, 20);
    EXPECT_EQ(flare->GetIntensity(), 0.0f);
    // Once intensity is 0, an off-screen flare is not drawn on any later frame.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_FALSE(flare->PlaceOnScreen());

    // Coming back on screen restores intensity and size factor to 1 at once, not step by step.
    flare->SetPosition(std::array<float, 3>{0, 0, -50}.data());
    ASSERT_TRUE(flare->PlaceOnScreen());
    EXPECT_EQ(flare->GetIntensity(), 1.0f);
    EXPECT_EQ(flare->GetSizeFactor(), 1.0f);
    EXPECT_NEAR(flare->GetFrame().scale, scaleOn, EPSILON);
}

TEST_F(FlareTest, WithoutFadeOutAnOffScreenFlareIsDrawnWithAlphaZero)
{
    // With fadeOut off, PlaceOnScreen keeps returning true off screen and only alpha drops to 0.
    // With sizeOut off the size factor never moves. At x = 30 the NDC x is 2.25, so the flare is
    // off to the right.
    std::unique_ptr<CParticleFlare> flare = MakeFlare(0, 0, -10, [](ParticleFlareSettings& s) {
        s.m_fadeOut = false;
        s.m_sizeOut = false;
    });
    ASSERT_TRUE(flare->PlaceOnScreen());
    flare->SetPosition(std::array<float, 3>{30, 0, -10}.data());
    for (int frame = 0; frame < 40; ++frame) {
        ASSERT_TRUE(flare->PlaceOnScreen());
        EXPECT_EQ(flare->GetFrame().alpha, 0.0f);
    }
    EXPECT_EQ(flare->GetSizeFactor(), 1.0f) << "no shrinking without sizeout";
}

TEST_F(FlareTest, SpritesShrinkWithDistance)
{
    struct Case {
        const char* name;
        float z;
        float divisor;
        float offset; // the definition's distance offset
        float scale;
    };
    // Expected scale = divisor / (distance - offset): 100 / 200 = 0.5, 20 / 20 = 1, 100 / (60 -
    // 10) = 2. When distance - offset is 0 or below (5 - 10, or the eye itself) the scale is
    // 10000. A divisor of 0 or less turns distance scaling off, leaving 1.
    const Case cases[] = {
        {"50 units", -50, 100, 0, 2.0f},
        {"200 units", -200, 100, 0, 0.5f},
        {"divisor 20 at 20 units", -20, 20, 0, 1.0f},
        {"offset", -60, 100, 10, 2.0f},
        {"nearer than the offset", -5, 100, 10, 10000.0f},
        {"at the eye", 0, 100, 0, 10000.0f},
        {"divisor 0: no distance scaling", -50, 0, 0, 1.0f},
        {"negative divisor: no distance scaling", -50, -100, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before MakeFlare so that it sees what is printed while the flare is built.
        CConsoleCapture capture;
        std::unique_ptr<CParticleFlare> flare = MakeFlare(0, 0, c.z, [&](ParticleFlareSettings& s) {
            s.m_sizeOut = false;
            s.m_fadeOut = false; // the eye itself is off screen: drawn with alpha 0
            s.m_distanceDivisor = c.divisor;
            s.m_distanceOffset = c.offset;
        });
        // The divisor warning is printed only for divisors of 0 or less.
        EXPECT_EQ(capture.Contains("Flare distance divisor"), c.divisor <= 0.0f) << capture.All();
        ASSERT_TRUE(flare->PlaceOnScreen());
        // The tolerance is relative because the scales run from 0.5 to 10000.
        EXPECT_NEAR(flare->GetFrame().scale, c.scale, c.scale * 1e-4f);
        // Offset 0.5, half width 10, half height 4. The half sizes are multiplied by the frame
        // scale, and the centre must stay finite even at the eye.
        const float values[3] = {0.5f, 10, 4};
        const FlareSprite sprite = flare->GetSprite(values);
        EXPECT_NEAR(sprite.half[0], 10 * c.scale, c.scale * 1e-3f);
        EXPECT_NEAR(sprite.half[1], 4 * c.scale, c.scale * 1e-3f);
        EXPECT_TRUE(std::isfinite(sprite.centre[0]) && std::isfinite(sprite.centre[1]));
    }
}

TEST_F(FlareTest, SpritesLieOnTheLineThroughTheScreenCentre)
{
    // The flare at (440, 120): the centre (320, 240) lies 120 left and 120 down.
    struct Case {
        bool screenCentric;
        float offset;
        float x, y;
    };
    // Without screenCentric the centre is flare + offset x (screen centre - flare): offset 0.5
    // gives (440 - 60, 120 + 60) = (380, 180). With it, the chain starts at the screen centre and
    // moves on by the same step, so offset 1 gives (200, 360).
    const Case cases[] = {
        {false, 0, 440, 120},    // on the flare's point
        {false, 1, 320, 240},    // on the screen centre
        {false, 2, 200, 360},    // on the mirror point
        {false, 0.5f, 380, 180}, // half way
        {false, -0.5f, 500, 60}, // beyond the flare's point
        {true, 0, 320, 240},     // screen-centric: the chain starts at the centre
        {true, 1, 200, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screenCentric ? "screen-centric" : "from the point") + ", offset " +
                     std::to_string(c.offset));
        std::unique_ptr<CParticleFlare> flare = MakeFlare(5, 5, -10, [&](ParticleFlareSettings& s) {
            NoScaling(s);
            s.m_screenCentric = c.screenCentric;
        });
        ASSERT_TRUE(flare->PlaceOnScreen());
        // Length is the flare's distance to the screen centre: sqrt(120² + 120²), about 169.7.
        EXPECT_NEAR(flare->GetFrame().length, std::sqrt(2.0f) * 120, EPSILON);
        const float values[3] = {c.offset, 16, 8};
        const FlareSprite sprite = flare->GetSprite(values);
        EXPECT_NEAR(sprite.centre[0], c.x, EPSILON);
        EXPECT_NEAR(sprite.centre[1], c.y, EPSILON);
        // Exact equality holds because NoScaling leaves the scale at 1.
        EXPECT_EQ(sprite.half[0], 16.0f);
        EXPECT_EQ(sprite.half[1], 8.0f);
    }

    // At the centre itself the line has no direction: every sprite sits there.
    std::unique_ptr<CParticleFlare> centred = MakeFlare(0, 0, -10, NoScaling);
    ASSERT_TRUE(centred->PlaceOnScreen());
    // Offset 2, half sizes 1 and 1; with a zero-length line the offset has no effect.
    const float far[3] = {2, 1, 1};
    EXPECT_NEAR(centred->GetSprite(far).centre[0], 320, EPSILON);
    EXPECT_NEAR(centred->GetSprite(far).centre[1], 240, EPSILON);
}

TEST_F(FlareTest, SpritePlacesFollowTheVirtualScreenOnAnyWindow)
{
    GetScreenInfo().SetSize(1280, 720); // scale pair 2, 1.5: still a 640 x 480 virtual screen
    std::unique_ptr<CParticleFlare> flare = MakeFlare(5, 5, -10, NoScaling);
    ASSERT_TRUE(flare->PlaceOnScreen());
    // The frame size stays 640 x 480, so places match the 640 x 480 cases above.
    EXPECT_NEAR(flare->GetFrame().size[0], 640, EPSILON);
    EXPECT_NEAR(flare->GetFrame().size[1], 480, EPSILON);
    EXPECT_NEAR(flare->GetFrame().screen[0], 440, EPSILON);
    EXPECT_NEAR(flare->GetFrame().screen[1], 120, EPSILON);
}

TEST_F(FlareTest, ScreenEdgeFadeDimsTowardsTheEdges)
{
    struct Case {
        float position[3];
        float alpha;
    };
    // 1 - sqrt(2) x distance to the centre / 480.
    const Case cases[] = {
        {{0, 0, -10}, 1.0f},
        {{5, 5, -10}, 1.0f - std::sqrt(2.0f) * std::sqrt(2.0f) * 120 / 480},
        {{13.3f, 0, -10}, 1.0f - std::sqrt(2.0f) * 319.2f / 480},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CParticleFlare> flare = MakeFlare(c.position[0], c.position[1], c.position[2],
                                                          [](ParticleFlareSettings& s) { s.m_screenEdgeFade = true; });
        ASSERT_TRUE(flare->PlaceOnScreen());
        EXPECT_NEAR(flare->GetFrame().alpha, c.alpha, 1e-4f);
    }
}

TEST_F(FlareTest, UpdateStopAndDrawingPreconditions)
{
    std::unique_ptr<CParticleFlare> flare = MakeFlare(0, 0, -10);
    // An endless flare keeps returning true from Update until it is stopped.
    EXPECT_TRUE(flare->IsEndless());
    EXPECT_TRUE(flare->Update(1000));
    // The defaults use the fixture's m_shader.
    EXPECT_EQ(flare->GetShader(), &m_shader);

    // Without an initialised renderer nothing is drawn and no frame passes.
    {
        CGLRecorder gl;
        // The GL table is recorded, but with no initialised renderer Render issues no calls and
        // never runs PlaceOnScreen, so the intensity stays at its initial 0.
        flare->Render();
        EXPECT_TRUE(gl.Calls().empty());
        EXPECT_EQ(flare->GetIntensity(), 0.0f);
    }

    flare->Stop(false); // stops whatever it is told
    EXPECT_TRUE(flare->IsStopped());
    // Once stopped, Update returns false.
    EXPECT_FALSE(flare->Update(1010));

    const float* at = flare->GetPosition();
    // The position given at construction is returned unchanged.
    EXPECT_EQ(at[2], -10.0f);
}
