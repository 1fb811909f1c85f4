// Text drawn by a real driver: a font whose glyphs are solid blocks (every
// cell samples the white texture) shows each character as a rectangle of its
// colour, so the colour codes and the layout are read back as pixels.
#include <gtest/gtest.h>

#include <string>

#include "core/vfs.h"
#include "gui/font.h"
#include "gl/buffermanager.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "support/glcontext.h"
#include "support/glstate.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

const int VIEW_SIZE = 64;

class FontGLTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        ASSERT_TRUE(m_context.Create(VIEW_SIZE, VIEW_SIZE)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        TestResetRenderState(GetParam());
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup(VORLUME_FIXTURES), 1);
        testing::internal::GetCapturedStdout();
        Textures().CreateBuiltIns();
        Shaders().Clear();
        Shaders().Initialize();

        // The 2D overlay's space: y runs down from the top-left corner.
        glViewport(0, 0, VIEW_SIZE, VIEW_SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, VIEW_SIZE, VIEW_SIZE, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        CFontCache::GetInstance().Clear();
        Shaders().Clear();
        Textures().Clear();
        BufferManager::GetInstance().ReleaseAll();
        vfs_shutdown();
        CGLTestContext::ReleaseCurrent();
    }

    // The colour at (x, y) of the top-left-origin overlay space.
    static void Expect(int x, int y, int r, int g, int b)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, VIEW_SIZE - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        EXPECT_NEAR(rgba[0], r, 2) << "at " << x << "," << y;
        EXPECT_NEAR(rgba[1], g, 2) << "at " << x << "," << y;
        EXPECT_NEAR(rgba[2], b, 2) << "at " << x << "," << y;
    }

    CGLTestContext m_context;
};

} // namespace

TEST_P(FontGLTest, ColouredTextAppearsWhereItIsLaidOut)
{
    CFont* font = GetFont("fonts/blocks.font"); // 64-pixel map: 4 pixels a glyph, 'x' none
    ASSERT_NE(font->GetShader(), nullptr);
    EXPECT_EQ(font->GetVertexBuffer()->IsVBO(), States().Caps().vertexBufferObject);

    // Cells 8 units wide (4 glyph pixels each), lines 8 high, from (4, 2).
    glColor4f(1, 0, 0, 1);
    DrawText(font, 4, 2, 8, 8, "A^12B^*C%c^5D\n^^%d", 'x', 7);

    // first line: red, colour 12, red again, (x skipped) green
    Expect(8, 6, 255, 0, 0);
    Expect(16, 6, 128, 0, 128);
    Expect(24, 6, 255, 0, 0);
    Expect(32, 6, 0, 255, 0);
    Expect(40, 6, 0, 0, 0); // nothing after D
    // second line, one line height lower: a caret and the 7, still green
    Expect(8, 14, 0, 255, 0);
    Expect(16, 14, 0, 255, 0);
    Expect(24, 14, 0, 0, 0);
    // edges: the text starts at x 4 and y 2
    Expect(3, 6, 0, 0, 0);
    Expect(4, 6, 255, 0, 0);
    Expect(8, 1, 0, 0, 0);
    Expect(8, 2, 255, 0, 0);
    Expect(8, 18, 0, 0, 0);
}

TEST_P(FontGLTest, NothingIsDrawnForTooLongTextsOrFontsWithoutAShader)
{
    CFont* font = GetFont("fonts/blocks.font");
    glColor4f(1, 1, 1, 1);
    const std::string longText(FONT_MAX_TEXT, 'A');
    DrawText(font, 0, 0, 8, 8, "%s", longText.c_str());
    DrawText(GetFont(""), 0, 0, 8, 8, "A");
    DrawText(font, 0, 0, 8, 8, nullptr);
    Expect(4, 4, 0, 0, 0);

    // 1023 characters are drawn.
    DrawText(font, 0, 0, 8, 8, "%s", longText.substr(1).c_str());
    Expect(4, 4, 255, 255, 255);
}

INSTANTIATE_TEST_SUITE_P(Buffers, FontGLTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BufferObject" : "ClientArrays";
                         });

// A font file naming a shader too long for any shader: bad data, so a warning
// with the file and line and the cut name, never the fatal-error report.
TEST_P(FontGLTest, AShaderNameTooLongIsCutWithAWarning)
{
    const std::string name = "textures/" + std::string(591, 'n'); // as hostile/make-fixtures.py writes it
    CConsoleCapture capture;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CFont* font = GetFont("hostile/long-name.font");
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(FatalRecorder::Texts().empty());
    ASSERT_NE(font->GetShader(), nullptr);
    EXPECT_EQ(std::string(font->GetShader()->GetName()), name.substr(0, SHADER_MAX_NAME_LENGTH - 2));
    EXPECT_TRUE(capture.Contains("^14Warning: Shader name of 600 characters cut to 510 "
                                 "^13(hostile/long-name.font, line: 1).\n"))
        << capture.All();
    EXPECT_EQ(font->GetMapWidth(), 64); // the lines after it still count
}
