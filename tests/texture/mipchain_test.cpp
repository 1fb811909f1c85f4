#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "texture/mipchain.h"

TEST(MipChainTest, LevelSizesHalveDownToOne)
{
    std::vector<uint8_t> image(256 * 128 * 3, 200);
    std::vector<MipLevel> levels = BuildMipChain(image.data(), 256, 128, 3, false);
    const int expected[][2] = {{128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    ASSERT_EQ(levels.size(), 8u);
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].width, expected[i][0]);
        EXPECT_EQ(levels[i].height, expected[i][1]);
        EXPECT_EQ(levels[i].data.size(), static_cast<size_t>(expected[i][0] * expected[i][1] * 3));
        EXPECT_EQ(levels[i].data[0], 200);
    }
    EXPECT_TRUE(BuildMipChain(image.data(), 1, 1, 3, false).empty());
}

TEST(MipChainTest, ThinImagesStayInside)
{
    // One column and one row: the sampler's right and upper neighbours repeat
    // the edge instead of reading past the image (AddressSanitizer watches).
    std::vector<uint8_t> column = {0, 10, 20, 30, 40, 50, 60, 70};
    std::vector<MipLevel> levels = BuildMipChain(column.data(), 1, 8, 1, false);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].width, 1);
    EXPECT_EQ(levels[0].height, 4);
    // Texel j samples y = 7 * j / 4 from level 0.
    EXPECT_EQ(levels[0].data[1], static_cast<uint8_t>(10 * 1.75f));
    EXPECT_EQ(levels[2].data.size(), 1u);

    std::vector<uint8_t> row(5 * 4, 255);
    levels = BuildMipChain(row.data(), 5, 1, 4, false);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1].width, 1);
    EXPECT_EQ(levels[1].data[3], 255);
}

TEST(MipChainTest, BilinearSamplingFromLevelZero)
{
    // 4 x 1 grey ramp: level 1 texel k samples x = 3k/2.
    std::vector<uint8_t> ramp = {0, 100, 200, 255};
    std::vector<MipLevel> levels = BuildMipChain(ramp.data(), 4, 1, 1, false);
    ASSERT_EQ(levels[0].width, 2);
    EXPECT_EQ(levels[0].data[0], 0);
    EXPECT_EQ(levels[0].data[1], 150); // halfway between 100 and 200
    EXPECT_EQ(levels[1].data[0], 0);   // every level samples level 0
}

TEST(MipChainTest, RenormalisedTexelsAreUnitVectors)
{
    // Two opposite normals average to a short vector that must come back unit length.
    std::vector<uint8_t> normals = {255, 128, 128, 128, 255, 128};
    std::vector<MipLevel> levels = BuildMipChain(normals.data(), 2, 1, 3, true);
    ASSERT_EQ(levels.size(), 1u);
    const uint8_t* t = levels[0].data.data();
    float v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = 2.0f * t[c] / 255.0f - 1.0f;
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 0.02f);

    // The flat normal stays flat; without renormalising the average is kept.
    std::vector<uint8_t> flat = {128, 128, 255, 128, 128, 255};
    EXPECT_EQ(BuildMipChain(flat.data(), 2, 1, 3, true)[0].data[2], 255);
    EXPECT_EQ(BuildMipChain(normals.data(), 2, 1, 3, false)[0].data[0], 255);
}
