#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/framebuffer.h"
#include "gl/glrecorder.h"
#include "gl/renderbuffer.h"
#include "gl/statemanager.h"
#include "support/testsupport.h"

namespace {

// The recorded GL calls, each as text, compared in order.
typedef std::vector<std::string> Calls;

// Searches every recorded fatal message for the substring.
bool AssertionShown(const std::string& text)
{
    for (const std::string& shown : FatalRecorder::Texts())
        if (shown.find(text) != std::string::npos)
            return true;
    return false;
}

class FrameBufferTest : public ::testing::Test {
protected:
    // Enables the framebuffer capability before the state record is created and selected, and
    // starts each test with empty logs.
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        States().Reset();
        States().Caps().framebufferObject = true;
        States().SetContext(States().CreateContext());
        States().ResetBindings();
        m_gl.Clear();
    }

    CGLRecorder m_gl;
};

TEST_F(FrameBufferTest, AttachmentsBindThroughTheStateManagerOnce)
{
    FrameBuffer frameBuffer;
    RenderBuffer depth;
    // The recorder hands out names from one counter, so the framebuffer gets 1 and the
    // renderbuffer 2.
    frameBuffer.Generate();
    depth.Generate();
    // Storage binds the renderbuffer first, as glRenderbufferStorage acts on the bound one.
    depth.Storage(GL_DEPTH_COMPONENT24, 64, 32);
    // The first attachment binds framebuffer 1, and the second finds it already bound in the
    // record, so there is one bind for both.
    frameBuffer.AttachTexture(GL_COLOR_ATTACHMENT0_EXT, 9);
    frameBuffer.AttachRenderBuffer(GL_DEPTH_ATTACHMENT_EXT, depth);
    EXPECT_EQ(m_gl.Calls(),
              (Calls{"glGenFramebuffers(1, 1)", "glGenRenderbuffers(1, 2)", "glBindRenderbuffer(GL_RENDERBUFFER, 2)",
                     "glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 64, 32)",
                     "glBindFramebuffer(GL_FRAMEBUFFER, 1)",
                     "glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 9, 0)",
                     "glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 2)"}));

    // Deleting the bound objects leaves the record at 0, as GL does; twice is harmless.
    m_gl.Clear();
    // Each object is unbound before it is deleted, and its id goes back to 0, so the second Delete
    // emits nothing.
    frameBuffer.Delete();
    frameBuffer.Delete();
    depth.Delete();
    depth.Delete();
    EXPECT_EQ(m_gl.Calls(), (Calls{"glBindFramebuffer(GL_FRAMEBUFFER, 0)", "glDeleteFramebuffers(1, 1)",
                                   "glBindRenderbuffer(GL_RENDERBUFFER, 0)", "glDeleteRenderbuffers(1, 2)"}));
    EXPECT_EQ(frameBuffer.GetId(), 0u);
    EXPECT_EQ(States().Current().framebuffer, 0u);
    EXPECT_EQ(States().Current().renderbuffer, 0u);
}

TEST_F(FrameBufferTest, IncompleteStatusesAreLoggedOnlyWhenAsked)
{
    // Each incomplete status is paired with the message at the same index.
    const GLenum statuses[] = {
        GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT,
        GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT,
        GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT,
    };
    const char* messages[] = {
        "FBO Completeness Failed - Incomplete attachments\n", "FBO Completeness Failed - Invalid attachment formats\n",
        "FBO Completeness Failed - Invalid attachment dimensions\n", "FBO Completeness Failed - Missing a attachment\n",
        "FBO Completeness Failed - Incomplete draw buffer\n", "FBO Completeness Failed - Incomplete read buffer\n",
    };
    FrameBuffer frameBuffer;
    frameBuffer.Generate();
    // A fresh capture per status, so each check sees only that status's output.
    for (int i = 0; i < 6; ++i) {
        m_gl.framebufferStatus = statuses[i];
        CConsoleCapture capture;
        // Asked not to log, the check fails silently.
        EXPECT_FALSE(frameBuffer.IsComplete(false));
        EXPECT_TRUE(capture.Messages().empty()) << messages[i];
        // Asked to log, it writes exactly one error line with the status's message.
        EXPECT_FALSE(frameBuffer.IsComplete(true));
        EXPECT_EQ(capture.All(), std::string("^1Error: ") + messages[i]);
    }
    // The known statuses never raise an assertion.
    EXPECT_TRUE(FatalRecorder::Texts().empty());

    m_gl.framebufferStatus = GL_FRAMEBUFFER_COMPLETE_EXT;
    EXPECT_TRUE(frameBuffer.IsComplete(true));

    // A status without a message is a programming error.
    m_gl.framebufferStatus = GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    CConsoleCapture capture;
    // The status is still reported as incomplete, but through the assertion and not through a
    // message.
    EXPECT_FALSE(frameBuffer.IsComplete(true));
    EXPECT_TRUE(AssertionShown("Assert Failed:\nFramebuffer object incomplete, programming error.\n\nfalse "
                               "(src/gl/framebuffer:"));
    EXPECT_FALSE(capture.Contains("FBO Completeness Failed"));
}

TEST_F(FrameBufferTest, GeneratingTwiceReportsAndTakesTheNewName)
{
    FrameBuffer frameBuffer;
    frameBuffer.Generate();
    // Generating over a live name trips the assertion but still generates a new name.
    frameBuffer.Generate();
    EXPECT_TRUE(AssertionShown("m_id==0 (src/gl/framebuffer:"));
    // The new name 2 replaces name 1, which is left without a delete.
    EXPECT_EQ(frameBuffer.GetId(), 2u);
    EXPECT_EQ(m_gl.Count("glDeleteFramebuffers("), 0);

    FatalRecorder::Reset();
    RenderBuffer renderBuffer;
    // Names continue from the shared counter: 3, then 4.
    renderBuffer.Generate();
    renderBuffer.Generate();
    EXPECT_TRUE(AssertionShown("m_id==0 (src/gl/renderbuffer:"));
    EXPECT_EQ(renderBuffer.GetId(), 4u);
}

TEST_F(FrameBufferTest, WithoutTheExtensionNothingReachesGL)
{
    FrameBuffer frameBuffer;
    RenderBuffer renderBuffer;
    frameBuffer.Generate();
    renderBuffer.Generate();
    m_gl.Clear();
    // Turned off after the objects exist, so only the later calls are covered.
    States().Caps().framebufferObject = false;
    frameBuffer.Bind();
    renderBuffer.Bind();
    renderBuffer.Storage(GL_DEPTH_COMPONENT24, 8, 8);
    frameBuffer.AttachTexture(GL_COLOR_ATTACHMENT0_EXT, 3);
    frameBuffer.AttachRenderBuffer(GL_DEPTH_ATTACHMENT_EXT, renderBuffer);
    // Without the capability the check reports incomplete without asking GL, and no binding is
    // recorded.
    EXPECT_FALSE(frameBuffer.IsComplete(true));
    EXPECT_TRUE(m_gl.Calls().empty());
    EXPECT_EQ(States().Current().framebuffer, 0u);
    EXPECT_EQ(States().Current().renderbuffer, 0u);
}

} // namespace
