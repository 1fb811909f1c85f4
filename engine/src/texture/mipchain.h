// Mip chains built on the processor, for drivers that cannot generate them and
// for normal maps (whose texels must stay unit vectors).
//
// Every level is sampled bilinearly from level 0, not from the previous level.
// Neighbours past the last column or row repeat the edge texel, so images of
// one pixel in either direction never read outside level 0.
#pragma once

#include <cstdint>
#include <vector>

struct MipLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data; // rows bottom first, bytesPerPixel per texel
};

// The levels below level 0 (w/2 x h/2 ... 1 x 1); empty for a 1 x 1 image.
// renormalize: read texels as vectors (2c/255 - 1) and scale them to unit length.
std::vector<MipLevel> BuildMipChain(const uint8_t* level0, int width, int height, unsigned bytesPerPixel,
                                    bool renormalize);
