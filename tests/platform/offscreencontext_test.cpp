// The offscreen context of the command-line renderer: EGL without any display,
// and the GLX pbuffer it falls back to on an X display. Each draws into a
// drawable of the asked size, read back after a clear.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <vector>

#include "platform/offscreencontext.h"

namespace {

// Clears to a colour and reads the whole drawable back.
void ExpectClearsTo(int width, int height)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 255) << i;
        ASSERT_NEAR(pixels[i + 1], 128, 1) << i;
        ASSERT_EQ(pixels[i + 2], 0) << i;
    }
    // The compatibility profile the engine's fixed-function drawing needs.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

TEST(OffscreenContextTest, EglNeedsNoDisplay)
{
    // The surfaceless platform is asked for by name: DISPLAY plays no part.
    COffscreenContext context;
    ASSERT_TRUE(context.Create(21, 9, COffscreenContext::BACKEND_EGL)) << context.Error();
    EXPECT_EQ(context.GetBackend(), COffscreenContext::BACKEND_EGL);
    ASSERT_TRUE(context.MakeCurrent()) << context.Error();
    ExpectClearsTo(21, 9);
    context.Destroy();
    EXPECT_EQ(context.GetBackend(), COffscreenContext::BACKEND_NONE);
}

TEST(OffscreenContextTest, AnXDisplayIsTheFallback)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (the test command runs gl tests under Xvfb)";
    COffscreenContext context;
    ASSERT_TRUE(context.Create(21, 9, COffscreenContext::BACKEND_GLX)) << context.Error();
    EXPECT_EQ(context.GetBackend(), COffscreenContext::BACKEND_GLX);
    ASSERT_TRUE(context.MakeCurrent()) << context.Error();
    ExpectClearsTo(21, 9);
}

TEST(OffscreenContextTest, ARefusedBackendSaysWhy)
{
    // Without an X display the GLX backend alone cannot work.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY", ":9999", 1); // no server there
    COffscreenContext context;
    EXPECT_FALSE(context.Create(8, 8, COffscreenContext::BACKEND_GLX));
    EXPECT_EQ(context.GetBackend(), COffscreenContext::BACKEND_NONE);
    EXPECT_NE(context.Error().find("X: no X display"), std::string::npos) << context.Error();
    EXPECT_NE(context.Error().find("EGL: not tried"), std::string::npos) << context.Error();
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
