// Textures against a real driver: uploads read back with glGetTexImage, level
// sizes and parameters read with glGetTexLevelParameter / glGetTexParameter.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "gl/statemanager.h"
#include "support/glcontext.h"
#include "support/glstate.h"
#include "support/testsupport.h"
#include "texture/texturemanager.h"

namespace {

// Each test gets a fresh 64x64 GL context made current, a reset console and fatal recorder, and a
// file system that searches a new temp folder plus the fixture images folder. Tests that write
// files into m_dir can then load them by bare name.
class TextureGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        // An ASSERT in SetUp stops the test before its body runs, so no test touches GL without a
        // current context.
        ASSERT_TRUE(m_context.Create(64, 64)) << m_context.Error();
        ASSERT_TRUE(m_context.MakeCurrent()) << m_context.Error();
        TestResetRenderState(); // no driver mipmaps: the engine builds the chains itself
        m_dir = TestTempDir();
        // Standard output is captured around vfs_startup and the text is thrown away, which keeps
        // its start-up lines out of the test output.
        testing::internal::CaptureStdout();
        // The two folders are joined with ';' into one search-path string.
        vfs_startup((m_dir + ";" + std::string(VORLUME_FIXTURES) + "/images").c_str());
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // The texture manager is cleared while the context is still current, before it is released
        // below.
        Textures().Clear();
        vfs_shutdown();
        CGLTestContext::ReleaseCurrent();
    }

    // The caller must have the texture bound to target first. Pack alignment 1 makes rows come
    // back tightly packed. A 3-pixel RGB row is 9 bytes, and the default alignment of 4 would pad
    // it to 12, overrunning a buffer sized 3*3*3 = 27 bytes.
    static std::vector<uint8_t> ReadLevel(GLenum target, int level, int width, int height, GLenum format, int channels)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, level, format, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    CGLTestContext m_context;
    std::string m_dir;
};

} // namespace

// Checks that an RGB image whose row length is not a multiple of 4 bytes survives upload byte for
// byte. It also checks that a plain upload leaves GL_REPEAT wrapping and GL_NEAREST minification.
TEST_F(TextureGLTest, OddWidthRgbUploadsExactly)
{
    Texture texture;
    texture.images[0].Create(3, 3, 24);
    // The 27 bytes get distinct values 1, 10, 19 ... 235, so any row shift or padding would change
    // the readback.
    for (size_t i = 0; i < texture.images[0].data.size(); ++i)
        texture.images[0].data[i] = static_cast<uint8_t>(i * 9 + 1);
    // The size and depth fields are set by hand because this texture is built without the file
    // loader.
    texture.width = texture.height = 3;
    texture.bitsPerPixel = 24;
    texture.bytesPerPixel = 3;
    texture.Upload();
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, 0, 3, 3, GL_RGB, 3), texture.images[0].data);
    GLint wrap = 0, filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(filter, GL_NEAREST);
    texture.Free();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each level halves both sides and clamps at 1. The longer side, 256, needs log2(256)+1 = 9
// levels, so the height reaches 1 at level 7 and stays 1 at level 8.
TEST_F(TextureGLTest, MipLevelsOfA256By128Texture)
{
    Texture texture;
    texture.images[0].Create(256, 128, 24);
    texture.width = 256;
    texture.height = 128;
    texture.bitsPerPixel = 24;
    texture.bytesPerPixel = 3;
    texture.Upload();
    const int expected[][2] = {{256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8},
                               {8, 4},     {4, 2},    {2, 1},   {1, 1}};
    for (int level = 0; level < 9; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, expected[level][0]) << "level " << level;
        EXPECT_EQ(h, expected[level][1]) << "level " << level;
    }
    texture.Free();
}

// Checks that CreateBuiltIns makes a cube-map normalization texture, that SetWrap writes to the
// cube-map target, that the white texture is 8x8 all 255, and that looking up an unknown name
// returns the default texture instead of null.
TEST_F(TextureGLTest, BuiltInsAndTheNormalizationCube)
{
    Textures().CreateBuiltIns();
    ASSERT_NE(Textures().GetNormalization(), nullptr);
    Texture* cube = Textures().GetNormalization();
    EXPECT_EQ(cube->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    States().BindTexture(GL_TEXTURE_CUBE_MAP, cube->glName);
    std::vector<uint8_t> face = ReadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, 256, 256, GL_RGB, 3);
    // The texel at row 128, column 128 starts at byte (128*256 + 128)*3 = 98688. The expected
    // (255, 128, 128) fits the +X direction scaled from [-1, 1] to [0, 255], give or take 1 for
    // rounding.
    const uint8_t* centre = face.data() + (128 * 256 + 128) * 3;
    EXPECT_NEAR(centre[0], 255, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_NEAR(centre[2], 128, 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)); // switched off after building

    // Wrap modes go to the cube map's own target.
    cube->SetWrap(GL_REPEAT, GL_MIRRORED_REPEAT);
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_MIRRORED_REPEAT);

    // The lookup is made in upper case, yet it must return the same object as GetWhite.
    Texture* white = Textures().FindTexture("$WHITE");
    ASSERT_EQ(white, Textures().GetWhite());
    States().BindTexture(GL_TEXTURE_2D, white->glName);
    std::vector<uint8_t> pixels = ReadLevel(GL_TEXTURE_2D, 0, 8, 8, GL_RGB, 3);
    EXPECT_EQ(pixels, std::vector<uint8_t>(8 * 8 * 3, 255));
    EXPECT_EQ(Textures().FindTexture("never-made"), Textures().GetDefault());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The frame front texture has no mipmaps. A mipmapped min filter passed to SetFilter is therefore
// expected to reach both GL and the minFilter field as GL_LINEAR.
TEST_F(TextureGLTest, FrameTexturesFilterWithoutMipmaps)
{
    Textures().CreateBuiltIns();
    Texture* front = Textures().GetFrameFront();
    front->Allocate(32, 16, 32);
    front->Bind();
    front->SetFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, GL_LINEAR);
    EXPECT_EQ(front->minFilter, static_cast<GLenum>(GL_LINEAR));
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 32);

    // An unknown depth is refused with its message and gets no storage.
    testing::internal::CaptureStdout();
    // A depth of 16 is refused with a printed message. After the refusal, level 0 of the bound
    // texture is expected to read width 0, not the 32 allocated above.
    front->Allocate(8, 8, 16);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unrecognized bitdepth for texture"), std::string::npos) << out;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Lookups are by lower-cased name: "RGB.TGA" and "rgb.tga" give one object and one file load. A
// missing file counts as a load too. Its upper-case variant reuses the cached fallback without
// logging again, so the count is 2 after "default", which reads no file.
TEST_F(TextureGLTest, GetTextureLoadsOnceByLowerCaseName)
{
    Textures().CreateBuiltIns();
    CConsoleCapture capture;
    Texture* a = Textures().GetTexture("RGB.TGA");
    Texture* b = Textures().GetTexture("rgb.tga");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Textures().GetNumFileLoads(), 1);
    EXPECT_EQ(a->width, 3);
    EXPECT_TRUE(capture.Messages().empty());

    Texture* missing = Textures().GetTexture("textures/missing.png");
    Textures().GetTexture("textures/MISSING.png");
    EXPECT_EQ(capture.All(), "^1Error: Could not load texture ^13textures/missing.png\n"); // logged once
    EXPECT_EQ(missing->width, 64); // the default pattern
    States().BindTexture(GL_TEXTURE_2D, missing->glName);
    std::vector<uint8_t> pixels = ReadLevel(GL_TEXTURE_2D, 0, 64, 64, GL_RGB, 3);
    // Two texels of the 64x64 fallback pattern are pinned: byte 2 of pixel (row 40, column 0) is
    // 128, and byte 2 of the first pixel is 0.
    EXPECT_EQ(pixels[(40 * 64 + 0) * 3 + 2], 128);
    EXPECT_EQ(pixels[(0 * 64 + 0) * 3 + 2], 0);

    Texture* pattern = Textures().GetTexture("default");
    EXPECT_EQ(pattern->width, 64);
    EXPECT_EQ(Textures().GetNumFileLoads(), 2); // "default" touches no file
}

// Two truncated copies are written into the temp folder. The PNG is cut in half and the TGA loses
// its last 4 bytes. Each must fall back to the 64-pixel default pattern and log an error whose
// reason also appears in a " refused: " warning.
TEST_F(TextureGLTest, ATextureThatCannotBeReadSaysWhy)
{
    Textures().CreateBuiltIns();
    const std::string png = ReadFileText(std::string(VORLUME_FIXTURES) + "/images/rgba.png");
    const std::string tga = ReadFileText(std::string(VORLUME_FIXTURES) + "/images/rgb.tga");
    ASSERT_GT(png.size(), 60u);
    ASSERT_GT(tga.size(), 30u);
    WriteFileText(m_dir + "/cut.png", png.substr(0, png.size() / 2));
    // The fixture TGA is 36 bytes: an 18-byte header plus 3*2*3 pixel bytes. Cutting 4 leaves the
    // 32 bytes that the expected reason quotes.
    WriteFileText(m_dir + "/cut.tga", tga.substr(0, tga.size() - 4));
    const struct {
        const char* name;
        const char* reason; // null: any reason, as long as the warning and the error agree
    } cases[] = {
        {"cut.png", nullptr},
        {"cut.tga", "3 x 2 pixels need at least 36 bytes, the file has 32"}, // refused before allocating
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConsoleCapture capture;
        Texture* texture = Textures().GetTexture(c.name);
        EXPECT_EQ(texture->width, 64); // the default pattern
        // An error line is the prefix, then the reason, then '\n'. Other captured messages are
        // sorted by whether they start with the prefix or contain " refused: ", and lines matching
        // neither are ignored.
        const std::string prefix = std::string("^1Error: Could not load texture ^13") + c.name + "^1: ";
        std::string error, warning;
        for (const std::string& message : capture.Messages()) {
            if (message.compare(0, prefix.size(), prefix) == 0)
                error = message;
            else if (message.find(" refused: ") != std::string::npos)
                warning = message;
        }
        ASSERT_FALSE(error.empty()) << capture.All();
        // The length drops the prefix and the final '\n', leaving just the reason text.
        const std::string reason = error.substr(prefix.size(), error.size() - prefix.size() - 1);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ('\n', error.back());
        if (c.reason) {
            EXPECT_EQ(c.reason, reason);
        }
        EXPECT_NE(std::string::npos, warning.find(" refused: " + reason + "\n")) << capture.All();
    }
}

// Reading a file again keeps the texture object and its GL name (shaders hold
// both), shows the new pixels, and leaves everything as it was when the new
// file is half written or gone; names nobody loaded are not read at all.
TEST_F(TextureGLTest, ReloadFileReplacesThePixelsInPlaceOrKeepsTheOldOnes)
{
    // The file is copied into the temp folder so the test can delete, cut and rewrite it between
    // reloads. It is requested as "Live.tga" and reloaded as "LIVE.TGA" and "live.tga", which all
    // reach the same entry.
    Textures().CreateBuiltIns();
    const std::string rgb = ReadFileText(std::string(VORLUME_FIXTURES) + "/images/rgb.tga");
    ASSERT_GT(rgb.size(), 30u);
    WriteFileText(m_dir + "/live.tga", rgb);
    CConsoleCapture capture;
    Texture* texture = Textures().GetTexture("Live.tga");
    // rgb.tga is 3x2, so later readbacks use width 3 and height 2.
    ASSERT_EQ(texture->width, 3);
    const GLuint name = texture->glName;
    texture->AddRef(); // as a shader stage holds it
    // The level-0 bytes are copied now; a failed reload must leave exactly these pixels on the
    // GPU.
    const std::vector<uint8_t> before = texture->images[0].data;

    // A file half written or gone is refused, and the upload stays.
    struct Case {
        const char* what;
        std::function<void()> write;
        ETextureReload result;
        int width;
    };
    // The order matters. The file is first removed, then written cut, then restored whole. The
    // last case reloads identical bytes, so it too must read back the saved pixels.
    const Case cases[] = {
        {"the file gone", [&] { std::remove((m_dir + "/live.tga").c_str()); }, TEXTURE_RELOAD_FAILED, 3},
        {"a cut tga", [&] { WriteFileText(m_dir + "/live.tga", rgb.substr(0, rgb.size() - 4)); },
         TEXTURE_RELOAD_FAILED, 3},
        {"the whole file", [&] { WriteFileText(m_dir + "/live.tga", rgb); }, TEXTURE_RELOADED, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        std::string refusal;
        EXPECT_EQ(Textures().ReloadFile("LIVE.TGA", refusal), c.result);
        // The refusal text must be filled on every failure and left empty on success.
        EXPECT_EQ(refusal.empty(), c.result == TEXTURE_RELOADED) << refusal;
        EXPECT_EQ(Textures().GetTexture("live.tga"), texture);
        EXPECT_EQ(texture->glName, name);
        EXPECT_EQ(texture->width, c.width);
        States().BindTexture(GL_TEXTURE_2D, name);
        EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, 0, 3, 2, GL_RGB, 3), before);
    }

    // Another image under the same name: new size and pixels, same object and name.
    Image blue;
    // A 4x4 image with byte 2 of each 3-byte pixel set to 200, which changes both the size and the
    // pixels from the 3x2 original.
    blue.Create(4, 4, 24);
    for (size_t i = 2; i < blue.data.size(); i += 3)
        blue.data[i] = 200;
    ASSERT_TRUE(blue.SaveTGA((m_dir + "/live.tga").c_str(), true));
    std::string refusal;
    ASSERT_EQ(Textures().ReloadFile("live.tga", refusal), TEXTURE_RELOADED) << refusal;
    EXPECT_EQ(texture->glName, name);
    EXPECT_EQ(texture->width, 4);
    States().BindTexture(GL_TEXTURE_2D, name);
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, 0, 4, 4, GL_RGB, 3), blue.data);

    // Built-ins and names never requested have no file to read again.
    const int loads = Textures().GetNumFileLoads();
    EXPECT_EQ(Textures().ReloadFile("$white", refusal), TEXTURE_NOT_IN_USE);
    EXPECT_EQ(Textures().ReloadFile("never.tga", refusal), TEXTURE_NOT_IN_USE);
    EXPECT_EQ(Textures().GetNumFileLoads(), loads);
    // Balances the AddRef above.
    texture->Release();
}
