/*
 * Tests CSpriteSheet and its free functions: cell placement in the sheet, refusal of bad frames
 * and layouts, the JSON description, and solving alpha from renders over black and white. They
 * also check that premultiplying undoes unpremultiplying. Create must come before Place, and Place
 * fills only the cells it is given. NumberedFrame gives nearly every byte its own value, so a
 * misplaced or flipped copy shows. Layout fixes 3 x 2 frames at 12 fps and leaves the grid, count
 * and alpha to each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "texture/spritesheet.h"

namespace {

// A frame whose every byte says which frame, row, column and channel it is,
// so a cell turned over or shifted shows.
Image NumberedFrame(int index, int width, int height, unsigned bits)
{
    Image frame;
    frame.Create(width, height, bits);
    // Byte value is 1 + index*40 + y*10 + x*3 + c. Frame 1, pixel (2,1), channel 0 gives 57. With
    // indices up to 4 the largest value is 180, so nothing wraps.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (unsigned c = 0; c < bits / 8; ++c)
                frame.GetPixel(x, y)[c] = static_cast<uint8_t>(1 + index * 40 + y * 10 + x * 3 + c);
    return frame;
}

// Everything a test does not vary is fixed here, so a sheet's size is always 3*columns by 2*rows.
SpriteSheetLayout Layout(int columns, int rows, int count, ESpriteSheetAlpha alpha)
{
    SpriteSheetLayout layout;
    layout.frameWidth = 3;
    layout.frameHeight = 2;
    layout.columns = columns;
    layout.rows = rows;
    layout.frameCount = count;
    layout.fps = 12;
    layout.alpha = alpha;
    return layout;
}

} // namespace

TEST(SpriteSheetTest, FramesFillRowsFromTheTopLeft)
{
    for (ESpriteSheetAlpha alpha : {SPRITESHEET_OPAQUE, SPRITESHEET_STRAIGHT}) {
        // Opaque sheets are 24-bit RGB; straight alpha needs a fourth channel.
        const unsigned bits = alpha == SPRITESHEET_OPAQUE ? 24 : 32;
        CSpriteSheet sheet;
        // 3 columns of 3 pixels by 2 rows of 2 make the 9 x 4 sheet; 5 frames leave the sixth cell
        // empty.
        ASSERT_TRUE(sheet.Create(Layout(3, 2, 5, alpha)));
        const Image& image = sheet.GetImage();
        EXPECT_EQ(image.width, 9);
        EXPECT_EQ(image.height, 4);
        EXPECT_EQ(image.bitsPerPixel, bits);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(sheet.Place(i, NumberedFrame(i, 3, 2, bits)));

        // Rows are kept bottom first: the sheet's top row is its last. Frame
        // 0's top left pixel is the sheet's, frame 1 is to its right, frame 3
        // starts the second row down.
        EXPECT_EQ(image.GetPixel(0, 3)[0], NumberedFrame(0, 3, 2, bits).GetPixel(0, 1)[0]);
        EXPECT_EQ(image.GetPixel(3, 3)[0], NumberedFrame(1, 3, 2, bits).GetPixel(0, 1)[0]);
        // Sheet row 2 is the lower row of the top cells, so it matches frame 0's row 0 at x 2.
        EXPECT_EQ(image.GetPixel(2, 2)[1], NumberedFrame(0, 3, 2, bits).GetPixel(2, 0)[1]);
        EXPECT_EQ(image.GetPixel(0, 1)[0], NumberedFrame(3, 3, 2, bits).GetPixel(0, 1)[0]);
        // Frame 4 fills cell (1,1), sheet x 3 to 5 and y 0 to 1, so sheet (5,0) is that frame's
        // (2,0).
        EXPECT_EQ(image.GetPixel(5, 0)[2], NumberedFrame(4, 3, 2, bits).GetPixel(2, 0)[2]);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(sheet.GetFrame(i).data, NumberedFrame(i, 3, 2, bits).data) << "frame " << i;
        // The sixth cell has no frame: black, and transparent with alpha.
        for (int y = 0; y < 2; ++y)
            for (int x = 6; x < 9; ++x)
                for (unsigned c = 0; c < bits / 8; ++c)
                    EXPECT_EQ(image.GetPixel(x, y)[c], 0) << x << "," << y;
        // Index 5 is past the frame count, so no frame is returned.
        EXPECT_TRUE(sheet.GetFrame(5).IsEmpty());
    }
}

TEST(SpriteSheetTest, FramesThatDoNotFitAreRefused)
{
    CSpriteSheet sheet;
    ASSERT_TRUE(sheet.Create(Layout(2, 2, 3, SPRITESHEET_OPAQUE)));
    // Taken before the refused placements, to show that none of them writes a byte.
    const std::vector<uint8_t> before = sheet.GetImage().data;
    struct Case {
        int index;
        Image frame;
        const char* what;
    } cases[] = {
        {-1, NumberedFrame(0, 3, 2, 24), "negative index"},
        {3, NumberedFrame(0, 3, 2, 24), "index past the frame count"},
        {0, NumberedFrame(0, 2, 3, 24), "turned frame"},
        {0, NumberedFrame(0, 3, 2, 32), "other depth"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(sheet.Place(c.index, c.frame)) << c.what;
    EXPECT_EQ(sheet.GetImage().data, before);

    struct LayoutCase {
        SpriteSheetLayout layout;
        const char* reason;
    } layouts[] = {
        {Layout(0, 2, 1, SPRITESHEET_OPAQUE), "at least 1"},
        {Layout(2, 2, 5, SPRITESHEET_OPAQUE), "frame count must be 1 to columns x rows"},
        {Layout(2, 2, 0, SPRITESHEET_OPAQUE), "frame count must be 1 to columns x rows"},
        {Layout(5462, 1, 1, SPRITESHEET_OPAQUE), "16386x2 pixels is larger"},
        {Layout(4000, 4000, 1, SPRITESHEET_OPAQUE), "12000x8000 pixels is larger"},
    };
    for (const LayoutCase& c : layouts) {
        std::string reason;
        EXPECT_FALSE(SpriteSheet_CheckLayout(c.layout, reason)) << c.reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // A failed Create empties the sheet that the earlier successful Create left.
        EXPECT_FALSE(sheet.Create(c.layout));
        EXPECT_TRUE(sheet.GetImage().IsEmpty());
    }
    std::string reason;
    EXPECT_TRUE(SpriteSheet_CheckLayout(Layout(5461, 1, 1, SPRITESHEET_OPAQUE), reason)) << reason;
}

TEST(SpriteSheetTest, TheDescriptionSaysWhatAnImporterNeeds)
{
    // 4 x 3 cells of 3 x 2 pixels give the 12 x 6 size in the expected text.
    SpriteSheetLayout layout = Layout(4, 3, 10, SPRITESHEET_PREMULTIPLIED);
    layout.fps = 7.5;
    layout.loop = true;
    // A comma-decimal process locale must not reach the numbers.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "test locale missing (LOCPATH)";
    const std::string json = SpriteSheet_DescribeJson(layout, "fire \"big\".png");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(json, "{\n"
                    "  \"image\": \"fire \\\"big\\\".png\",\n"
                    "  \"width\": 12,\n"
                    "  \"height\": 6,\n"
                    "  \"frameWidth\": 3,\n"
                    "  \"frameHeight\": 2,\n"
                    "  \"frameCount\": 10,\n"
                    "  \"fps\": 7.5,\n"
                    "  \"columns\": 4,\n"
                    "  \"rows\": 3,\n"
                    "  \"order\": \"row-major, from the top left\",\n"
                    "  \"loop\": true,\n"
                    "  \"alpha\": \"premultiplied\"\n"
                    "}\n");
    layout.alpha = SPRITESHEET_STRAIGHT;
    EXPECT_NE(SpriteSheet_DescribeJson(layout, "a.png").find("\"alpha\": \"straight\""), std::string::npos);
    layout.alpha = SPRITESHEET_OPAQUE;
    EXPECT_NE(SpriteSheet_DescribeJson(layout, "a\n.png").find("\"a\\u000a.png\""), std::string::npos);
}

TEST(SpriteSheetTest, AlphaIsSolvedFromRendersOverBlackAndWhite)
{
    struct Case {
        uint8_t black[3];
        uint8_t white[3];
        uint8_t premultiplied[4];
        uint8_t straight[4];
        const char* what;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, "nothing drawn"},
        {{255, 0, 0}, {255, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}, "opaque red"},
        // Grey 200 blended at one half: 100 over black, 100 + 128 over white.
        {{100, 100, 100}, {228, 228, 228}, {100, 100, 100, 127}, {201, 201, 201, 127}, "half-covering smoke"},
        // Added light covers nothing; its brightness becomes its alpha.
        {{60, 30, 0}, {255, 255, 255}, {60, 30, 0, 60}, {255, 128, 0, 60}, "additive glow"},
        // A glow over half-covering smoke: the smoke's coverage wins where it is larger.
        {{40, 40, 90}, {150, 150, 200}, {40, 40, 90, 145}, {70, 70, 158, 145}, "glow over smoke"},
        // Rounding made the white render darker: fully covered, not more.
        {{10, 10, 10}, {9, 9, 9}, {10, 10, 10, 255}, {10, 10, 10, 255}, "rounding"},
        // A tinted (multiplying) material lets each channel through differently; the most wins.
        {{0, 0, 0}, {255, 128, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, "tint"},
    };
    // In every case the premultiplied colour is the render over black. The alpha is 255 minus the
    // largest channel of white minus black, clamped to 0 to 255, or the brightest channel over
    // black when that is larger. Half smoke: 255-128 = 127. Glow: 255-255 = 0, raised to 60.
    // Rounding: 255+1 is clamped to 255.
    const int n = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    Image black, white;
    black.Create(n, 1, 24);
    white.Create(n, 1, 24);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            black.GetPixel(i, 0)[c] = cases[i].black[c];
            white.GetPixel(i, 0)[c] = cases[i].white[c];
        }
    Image solved;
    ASSERT_TRUE(SpriteSheet_SolveAlpha(black, white, solved));
    ASSERT_EQ(solved.bitsPerPixel, 32u);
    Image straight = solved;
    // Straight colour is premultiplied times 255 over alpha, rounded: 100*255/127 is 200.8, giving
    // 201, and 40*255/145 is 70.3, giving 70.
    SpriteSheet_Unpremultiply(straight);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].what);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(solved.GetPixel(i, 0)[c], cases[i].premultiplied[c]) << "channel " << c;
            EXPECT_EQ(straight.GetPixel(i, 0)[c], cases[i].straight[c]) << "channel " << c;
        }
    }

    Image small;
    small.Create(n - 1, 1, 24);
    EXPECT_FALSE(SpriteSheet_SolveAlpha(black, small, solved));
    // A size mismatch fails and leaves the output empty.
    EXPECT_TRUE(solved.IsEmpty());
    EXPECT_FALSE(SpriteSheet_SolveAlpha(straight, white, solved)) << "32-bit input";
}

TEST(SpriteSheetTest, StraightAlphaTurnsBackIntoTheSamePremultipliedPixels)
{
    // Every valid premultiplied pixel (colour <= alpha) survives the trip.
    Image image;
    image.Create(256, 256, 32);
    // Rows run over alpha and columns over value, so both colour channels stay at or below alpha,
    // as a premultiplied pixel must.
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int value = 0; value < 256; ++value) {
            uint8_t* p = image.GetPixel(value, alpha);
            p[0] = static_cast<uint8_t>(std::min(value, alpha));
            p[1] = static_cast<uint8_t>(alpha - std::min(value, alpha));
            p[2] = static_cast<uint8_t>(alpha / 2);
            p[3] = static_cast<uint8_t>(alpha);
        }
    Image trip = image;
    SpriteSheet_Unpremultiply(trip);
    EXPECT_EQ(trip.GetPixel(0, 255)[2], 127);
    // 30*255/60 is 127.5, which comes out as 128.
    EXPECT_EQ(trip.GetPixel(30, 60)[0], 128); // 30 of 60 is half
    SpriteSheet_Premultiply(trip);
    EXPECT_EQ(trip.data, image.data);

    // Opaque images have nothing to convert.
    Image opaque = NumberedFrame(2, 3, 2, 24);
    const std::vector<uint8_t> before = opaque.data;
    SpriteSheet_Premultiply(opaque);
    SpriteSheet_Unpremultiply(opaque);
    EXPECT_EQ(opaque.data, before);
}
