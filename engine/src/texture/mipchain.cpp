/*
 * Builds each smaller mip level by bilinear sampling of level 0, halving width and height (never
 * below 1) until both reach 1. Each level is a new entry in the returned list, largest first. With
 * renormalize, the first three channels of each blended texel are read as a vector, scaled to unit
 * length and stored again.
 */
#include "texture/mipchain.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps into 0..255 and then drops the fraction, so 254.9 becomes 254.
uint8_t ClampByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

} // namespace

std::vector<MipLevel> BuildMipChain(const uint8_t* level0, int width, int height, unsigned bytesPerPixel,
                                    bool renormalize)
{
    std::vector<MipLevel> levels;
    // A null pointer, a non-positive size or zero bytes per texel returns no levels.
    if (!level0 || width <= 0 || height <= 0 || bytesPerPixel == 0)
        return levels;
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    // Clamping only the upper bound keeps x0 + 1 and y0 + 1 inside level 0 on the last column or
    // row; x and y never go below 0.
    auto texel = [&](int x, int y) {
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        return level0 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * bytesPerPixel;
    };

    int w = width, h = height;
    while (w > 1 || h > 1) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        MipLevel level;
        level.width = w;
        level.height = h;
        level.data.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * bytesPerPixel);
        for (int j = 0; j < h; ++j) {
            // Spreads the rows over 0..height-1 of level 0: width 4 to 2 gives x = 0 and 1.5, the
            // second blending columns 1 and 2 equally.
            const float y = static_cast<float>(height - 1) * j / h;
            const int y0 = static_cast<int>(y);
            const float fy = y - y0;
            for (int k = 0; k < w; ++k) {
                const float x = static_cast<float>(width - 1) * k / w;
                const int x0 = static_cast<int>(x);
                const float fx = x - x0;
                const uint8_t* p00 = texel(x0, y0);
                const uint8_t* p10 = texel(x0 + 1, y0);
                const uint8_t* p01 = texel(x0, y0 + 1);
                const uint8_t* p11 = texel(x0 + 1, y0 + 1);
                uint8_t* out = level.data.data() + (static_cast<size_t>(j) * w + k) * bytesPerPixel;
                for (unsigned c = 0; c < bytesPerPixel; ++c) {
                    float value = fy * (fx * p11[c] + (1 - fx) * p01[c]) + (1 - fy) * (fx * p10[c] + (1 - fx) * p00[c]);
                    out[c] = ClampByte(value);
                }
                if (renormalize && bytesPerPixel >= 3) {
                    float v[3];
                    for (int c = 0; c < 3; ++c)
                        v[c] = 2.0f * out[c] / 255.0f - 1.0f;
                    float lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                    // A vector of near-zero length is left unscaled, which avoids dividing by
                    // zero.
                    if (lengthSquared >= 0.000001f) {
                        float scale = 1.0f / std::sqrt(lengthSquared);
                        for (float& component : v)
                            component *= scale;
                    }
                    for (int c = 0; c < 3; ++c)
                        out[c] = ClampByte(std::round((v[c] + 1.0f) * 127.5f));
                }
            }
        }
        levels.push_back(std::move(level));
    }
    return levels;
}
