/*
 * Tests the Image readers on TGA, PNG and JPEG fixtures, checking size, depth and exact bytes.
 * They also cover the choice of reader by extension, round trips through the writers, refusal of
 * damaged files and the default pattern. Expected rebuilds the reference bytes from s_rgba and
 * s_grey, so every lossless fixture must hold the same 3 x 2 picture. Tests that need files of
 * their own write them to a scratch folder and restart the virtual file system on that folder
 * alone, so a name cannot resolve to a fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

// The fixtures' source pixels, bottom row first as images keep them.
const uint8_t s_rgba[] = {255, 255, 255, 255, 128, 128, 128, 255, 255, 255, 0, 64,
                          255, 0, 0, 255,     0, 255, 0, 128,     0, 0, 255, 0};
// One grey byte per pixel; grey-with-alpha fixtures take their alpha from the fourth byte of each
// s_rgba pixel.
const uint8_t s_grey[] = {128, 200, 32, 0, 64, 255};

// The bytes a reader should give at the given depth. For 24-bit colour, pixel 2 gives 255, 255, 0.
// For greyalpha.png (32 bits, grey), pixel 0 gives 128, 128, 128, 255. For 8-bit grey the table is
// copied as it stands.
std::vector<uint8_t> Expected(unsigned bytesPerPixel, bool grey)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < 6; ++i) {
        if (grey && bytesPerPixel == 1) {
            out.push_back(s_grey[i]);
        } else if (grey) { // grey + alpha read as RGBA
            for (int c = 0; c < 3; ++c)
                out.push_back(s_grey[i]);
            out.push_back(s_rgba[i * 4 + 3]);
        } else {
            for (unsigned c = 0; c < bytesPerPixel; ++c)
                out.push_back(s_rgba[i * 4 + c]);
        }
    }
    return out;
}

// Images are read through the file system; the fixtures folder is its search path.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        // vfs_startup prints to standard output; the capture keeps that out of the test log, and
        // GetCapturedStdout ends it and throws the text away.
        testing::internal::CaptureStdout();
        // Written images go to the first search path: the scratch folder,
        // never the fixtures.
        vfs_startup((TestTempDir() + ";" + std::string(VORLUME_FIXTURES) + "/images").c_str());
        testing::internal::GetCapturedStdout();
    }
    // Shutting down after each test lets the next SetUp or restart begin with a fresh search path.
    void TearDown() override { vfs_shutdown(); }
};

} // namespace

TEST_F(ImageTest, ReadsWhatAnOutsideToolWrote)
{
    struct Case {
        const char* file;
        unsigned bits;
        bool grey;
    } cases[] = {
        {"rgb.tga", 24, false},      {"rgb_rle.tga", 24, false}, {"rgba.tga", 32, false},
        {"rgb_bottomleft.tga", 24, false},
        {"rgba_rle.tga", 32, false}, {"grey.tga", 8, true},      {"grey_rle.tga", 8, true},
        {"grey.png", 8, true},       {"greyalpha.png", 32, true}, {"rgb.png", 24, false},
        {"rgba.png", 32, false},     {"palette.png", 24, false}, {"rgb16.png", 24, false},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(image.Load(c.file)) << c.file;
        EXPECT_EQ(image.width, 3) << c.file;
        EXPECT_EQ(image.height, 2) << c.file;
        // The expected depth also sets the bytes per pixel; palette.png and rgb16.png are expected
        // as plain 24-bit RGB, expanded or narrowed to 8 bits per channel.
        EXPECT_EQ(image.bitsPerPixel, c.bits) << c.file;
        EXPECT_EQ(image.data, Expected(c.bits / 8, c.grey)) << c.file;
    }
}

TEST_F(ImageTest, BothTgaOriginsGiveBottomFirstRows)
{
    Image topLeft, bottomLeft;
    ASSERT_TRUE(topLeft.Load("rgb.tga"));
    ASSERT_TRUE(bottomLeft.Load("rgb_bottomleft.tga"));
    EXPECT_EQ(bottomLeft.data, Expected(3, false));
    // A top-left-origin TGA must be flipped on read so that its rows match the bottom-left file
    // byte for byte.
    EXPECT_EQ(topLeft.data, bottomLeft.data);
}

TEST_F(ImageTest, JpegDecodesWithinTolerance)
{
    Image image;
    ASSERT_TRUE(image.Load("blocks.jpg"));
    ASSERT_EQ(image.bitsPerPixel, 24u);
    // One pixel from each half of the picture. JPEG is lossy, hence the tolerance of 12 on the red
    // and blue channels.
    const uint8_t* left = image.GetPixel(2, 8);
    const uint8_t* right = image.GetPixel(13, 8);
    EXPECT_NEAR(left[0], 255, 12);
    EXPECT_NEAR(left[2], 0, 12);
    EXPECT_NEAR(right[0], 0, 12);
    EXPECT_NEAR(right[2], 255, 12);
}

TEST_F(ImageTest, ExtensionChoosesTheReaderWithoutCase)
{
    std::string dir = TestTempDir();
    ASSERT_EQ(std::system(("cp " + std::string(VORLUME_FIXTURES) + "/images/rgb.png " + dir + "/upper.PNG").c_str()), 0);
    // Restarting on the scratch folder alone means upper.PNG can only be found under its uppercase
    // extension.
    vfs_shutdown();
    testing::internal::CaptureStdout();
    vfs_startup(dir.c_str());
    testing::internal::GetCapturedStdout();
    Image image;
    EXPECT_TRUE(image.Load("upper.PNG"));
    EXPECT_EQ(image.bitsPerPixel, 24u);
    EXPECT_FALSE(image.Load("upper.bmp"));
    EXPECT_FALSE(image.Load("pn"));
    // After a successful load, the two failed loads still leave the image empty.
    EXPECT_TRUE(image.IsEmpty());
}

TEST_F(ImageTest, WritersRoundTrip)
{
    Image source;
    source.Create(5, 3, 32); // odd width
    // i*37+11 wraps modulo 256 and gives every channel a different value; byte 1 is 48, for
    // example.
    for (size_t i = 0; i < source.data.size(); ++i)
        source.data[i] = static_cast<uint8_t>(i * 37 + 11);

    CConsoleCapture capture;
    // A 32-bit image is written as a 24-bit TGA of its colour channels.
    ASSERT_TRUE(source.SaveTGA("out.tga"));
    EXPECT_TRUE(capture.Contains("^15Saved image: ^13out.tga\n"));
    Image tga;
    ASSERT_TRUE(tga.Load("out.tga"));
    EXPECT_EQ(tga.bitsPerPixel, 24u);
    std::vector<uint8_t> rgb;
    // ToRGB drops alpha, which is what the 24-bit TGA and PNG writers are expected to keep.
    ASSERT_TRUE(source.ToRGB(rgb));
    EXPECT_EQ(tga.data, rgb);

    ASSERT_TRUE(source.SavePNG("out.png"));
    Image png;
    ASSERT_TRUE(png.Load("out.png"));
    EXPECT_EQ(png.bitsPerPixel, 24u);
    EXPECT_EQ(png.data, rgb);

    // With alpha every channel survives, alpha 0 under colour included.
    source.data[3] = 0;
    ASSERT_TRUE(source.SavePNGWithAlpha("alpha_out.png"));
    Image rgba;
    ASSERT_TRUE(rgba.Load("alpha_out.png"));
    EXPECT_EQ(rgba.bitsPerPixel, 32u);
    EXPECT_EQ(rgba.data, source.data);
    Image opaque;
    opaque.Create(2, 2, 24);
    capture.Clear();
    EXPECT_FALSE(opaque.SavePNGWithAlpha("no_alpha.png"));
    EXPECT_TRUE(capture.Contains("Unable to save image no_alpha.png to PNG with alpha because it is not 32bpp."));
    EXPECT_FALSE(png.Load("no_alpha.png"));

    Image grey;
    grey.Create(3, 3, 8);
    grey.data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(grey.SavePNG("grey_out.png"));
    ASSERT_TRUE(png.Load("grey_out.png"));
    // Pixel (1,2) is the eighth of the nine values set row by row, so 8; the test expects it in
    // the first and third channel.
    EXPECT_EQ(png.GetPixel(1, 2)[0], 8);
    EXPECT_EQ(png.GetPixel(1, 2)[2], 8);
}

TEST_F(ImageTest, JpegWriterTakesOnly24Bits)
{
    std::string dir = TestTempDir();
    Image rgba;
    rgba.Create(4, 4, 32);
    CConsoleCapture capture;
    testing::internal::CaptureStderr();
    // The scratch path is absolute. Standard error is captured only to keep the writer's output
    // out of the log.
    EXPECT_FALSE(rgba.SaveJPG((dir + "/a.jpg").c_str(), true));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(capture.Contains("^1Error: Unable to save image " + dir + "/a.jpg to jpeg because source image is not 24bpp.\n"));
    // A refused write creates no file; ReadFileText gives empty for a missing one.
    EXPECT_EQ(ReadFileText(dir + "/a.jpg"), "");

    Image rgb;
    rgb.Create(9, 7, 24);
    for (size_t i = 0; i < rgb.data.size(); i += 3)
        rgb.data[i] = 200;
    EXPECT_TRUE(rgb.SaveJPG((dir + "/b.jpg").c_str(), true));
    vfs_shutdown();
    testing::internal::CaptureStdout();
    vfs_startup(dir.c_str());
    testing::internal::GetCapturedStdout();
    Image back;
    ASSERT_TRUE(back.Load("b.jpg"));
    EXPECT_EQ(back.width, 9);
    // JPEG round trip, so a tolerance of 3 on the channel set to 200.
    EXPECT_NEAR(back.GetPixel(4, 3)[0], 200, 3);
}

TEST_F(ImageTest, MalformedFilesAreRefused)
{
    // Read straight from disk, bypassing the virtual file system, as raw bytes to damage.
    const std::string good = ReadFileText(std::string(VORLUME_FIXTURES) + "/images/rgb.tga");
    const std::string png = ReadFileText(std::string(VORLUME_FIXTURES) + "/images/rgb.png");
    const std::string jpg = ReadFileText(std::string(VORLUME_FIXTURES) + "/images/blocks.jpg");
    // Takes the string by value, so good, png and jpg stay intact for the other cases.
    auto patch = [](std::string s, size_t at, uint8_t value) {
        s[at] = static_cast<char>(value);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.tga", ""},
        {"header.tga", good.substr(0, 10)},
        {"short.tga", good.substr(0, good.size() - 1)},
        {"zerowidth.tga", patch(good, 12, 0)},
        {"colormapped.tga", patch(good, 1, 1)},
        {"type1.tga", patch(good, 2, 1)},
        {"depth12.tga", patch(good, 16, 12)}, // 15 and 16 bits are read since 5-5-5 files came in
        {"huge.tga", patch(patch(good, 13, 0xff), 15, 0xff)},
        {"idpastend.tga", patch(good, 0, 200)},
        {"rlerun.tga", patch(patch(good, 2, 10), 18, 0xff)}, // one packet of 128 pixels
        {"empty.png", ""},
        {"short.png", png.substr(0, png.size() / 2)},
        {"badcrc.png", patch(png, 30, static_cast<uint8_t>(png[30] ^ 0x55))},
        {"notpng.png", good},
        {"short.jpg", jpg.substr(0, 40)},
        {"garbage.jpg", std::string(64, '\x55')},
        {"nosoi.jpg", patch(jpg, 1, 0x00)},
        {"truncated.jpg", jpg.substr(0, jpg.size() - 30)},
    };
    std::string dir = TestTempDir();
    for (const Case& c : cases)
        WriteFileText(dir + "/" + c.name, c.bytes);
    vfs_shutdown();
    testing::internal::CaptureStdout();
    vfs_startup(dir.c_str());
    testing::internal::GetCapturedStdout();
    for (const Case& c : cases) {
        Image image;
        // Filling the image first shows that a failed Load clears what was there.
        image.Create(2, 2, 24);
        EXPECT_FALSE(image.Load(c.name)) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
}

TEST(ImageDefaultTest, DefaultPatternIsACheckerOfBlueAndBlack)
{
    Image image;
    image.MakeDefaultPattern();
    ASSERT_EQ(image.bitsPerPixel, 24u);
    ASSERT_EQ(image.width, 64);
    // Only the blue channel varies: (0,0) and (63,63) share one value, (40,0) and (0,40) the
    // other, as in a checker.
    EXPECT_EQ(image.GetPixel(0, 0)[2], 0);
    EXPECT_EQ(image.GetPixel(40, 0)[2], 128);
    EXPECT_EQ(image.GetPixel(0, 40)[2], 128);
    EXPECT_EQ(image.GetPixel(63, 63)[2], 0);
    EXPECT_EQ(image.GetPixel(40, 0)[0], 0);
}
