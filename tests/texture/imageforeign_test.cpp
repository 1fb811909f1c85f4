// Images written by ImageMagick in the variants paint programs and converters
// produce (tests/fixtures/foreign/make-fixtures.sh), each compared with
// ImageMagick's own decoding of the same file, NAME.rgba beside it: 8-bit
// RGBA, top row first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

class ImageForeignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        testing::internal::CaptureStdout();
        vfs_startup((std::string(VORLUME_FIXTURES) + "/foreign").c_str());
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { vfs_shutdown(); }
};

// The image as 8-bit RGBA, top row first: the layout of the references.
std::vector<uint8_t> TopFirstRGBA(const Image& image)
{
    std::vector<uint8_t> out;
    const unsigned bytes = image.GetBytesPerPixel();
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.GetPixel(x, y);
            if (bytes == 1)
                out.insert(out.end(), {p[0], p[0], p[0], 255});
            else
                out.insert(out.end(), {p[0], p[1], p[2], bytes == 4 ? p[3] : uint8_t(255)});
        }
    }
    return out;
}

TEST_F(ImageForeignTest, ReadsLikeImageMagickDecodesThem)
{
    const struct {
        const char* file;
        int width, height;
        unsigned bits;  // what the reader gives
        int tolerance;  // per channel; JPEG colour conversion rounds differently
    } cases[] = {
        {"palette.tga", 5, 3, 24, 0},         // type 1, 24-bit map, bottom-left origin
        {"palette_topleft.tga", 5, 3, 24, 0}, // the origin bit set
        {"palette_first.tga", 5, 3, 24, 0},   // the map starts at entry 200
        {"palette_rle.tga", 5, 3, 24, 0},     // type 9
        {"palette16.tga", 5, 3, 24, 0},       // 16-bit (5-5-5) map entries
        {"rgb16.tga", 5, 3, 24, 0},           // type 2, 16 bits, no alpha bit
        {"rgba16.tga", 5, 3, 32, 0},          // the top bit is alpha
        {"rgba16_rle.tga", 5, 3, 32, 0},      // type 10
        {"cmyk.jpg", 32, 32, 24, 3},          // Adobe's inverted CMYK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = c.file;
        const std::string reference =
            ReadFileText(std::string(VORLUME_FIXTURES) + "/foreign/" + name.substr(0, name.rfind('.')) + ".rgba");
        ASSERT_EQ(static_cast<size_t>(c.width * c.height * 4), reference.size()) << "missing reference";

        CConsoleCapture capture;
        Image image;
        ASSERT_TRUE(image.Load(c.file)) << capture.All();
        EXPECT_TRUE(image.refusal.empty());
        EXPECT_TRUE(capture.Messages().empty()) << capture.All();
        ASSERT_EQ(c.width, image.width);
        ASSERT_EQ(c.height, image.height);
        EXPECT_EQ(c.bits, image.bitsPerPixel);

        const std::vector<uint8_t> got = TopFirstRGBA(image);
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const int difference = std::abs(got[i] - static_cast<uint8_t>(reference[i]));
            if (difference > worst) {
                worst = difference;
                worstAt = i;
            }
        }
        EXPECT_LE(worst, c.tolerance) << "pixel " << worstAt / 4 << " channel " << worstAt % 4 << ": "
                                      << int(got[worstAt]) << " against " << int(uint8_t(reference[worstAt]));
    }
}

// The colour-mapped and 16-bit readers refuse what their data cannot give,
// with the reason in the image and in the warning.
TEST_F(ImageForeignTest, DamagedColourMappedAnd16BitFilesAreRefusedWithTheirReason)
{
    const std::string palette = ReadFileText(std::string(VORLUME_FIXTURES) + "/foreign/palette.tga");
    const std::string rgb16 = ReadFileText(std::string(VORLUME_FIXTURES) + "/foreign/rgb16.tga");
    ASSERT_EQ(78u, palette.size()); // 18 header + 15 x 3 map + 15 indices
    auto patch = [](std::string s, size_t at, uint8_t value) {
        s[at] = static_cast<char>(value);
        return s;
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        // The map starts at entry 1: index 0 lies before it.
        {"firstentry.tga", patch(palette, 3, 1), "a colour index lies outside its colour map"},
        {"shortmap.tga", patch(palette, 5, 14), "a colour index lies outside its colour map"},
        {"mapbits.tga", patch(palette, 7, 12), "only 8-bit indices into a 15, 16, 24 or 32-bit colour map are read"},
        {"nomap.tga", patch(palette, 1, 0), "its colour map type is not 0 or 1"},
        // The colour map counts toward the bytes the file must hold.
        {"cutmap.tga", palette.substr(0, 40), "5 x 3 pixels need at least 78 bytes, the file has 40"},
        {"cut16.tga", rgb16.substr(0, rgb16.size() - 2), "5 x 3 pixels need at least 48 bytes, the file has 46"},
    };
    std::string dir = TestTempDir();
    for (const auto& c : cases)
        WriteFileText(dir + "/" + c.name, c.bytes);
    vfs_shutdown();
    testing::internal::CaptureStdout();
    vfs_startup(dir.c_str());
    testing::internal::GetCapturedStdout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConsoleCapture capture;
        Image image;
        EXPECT_FALSE(image.Load(c.name));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(c.reason, image.refusal);
        EXPECT_TRUE(capture.Contains(std::string("refused: ") + c.reason + "\n")) << capture.All();
    }
}

} // namespace
