// Flipbooks: the frames of an animation in one image, as game engines play
// them on a single quad.
//
// CSpriteSheet places frames of one size and depth into a columns x rows
// atlas, row-major from the top left: frame i sits in column i % columns of
// row i / columns, counted from the top. Cells without a frame stay zero
// (black, and transparent at 32 bits). Its description is a small JSON
// object beside the image (SpriteSheet_DescribeJson).
//
// Alpha: a frame's alpha is the coverage of what was drawn, obtained from two
// renders of the same frame, one over black and one over white
// (SpriteSheet_SolveAlpha). Whatever the materials blend with (alpha blending,
// adding, modulating), the background shows through by the fraction that the
// white render is brighter than the black one, so the coverage is one minus
// that fraction and the black render is the colour already multiplied by it.
// Light that an additive material adds without covering anything counts with
// its brightness, so that a glow keeps showing under ordinary alpha blending.
// The result is premultiplied; SpriteSheet_Unpremultiply turns it into
// straight alpha (the PNG convention) and SpriteSheet_Premultiply back.
#pragma once

#include <string>

#include "texture/image.h"

#define SPRITESHEET_MAX_SIDE 16384             // pixels per side of a sheet; larger layouts are refused
#define SPRITESHEET_MAX_PIXELS (8192 * 8192)   // pixels of a sheet: 256 MB at 32 bits

enum ESpriteSheetAlpha {
    SPRITESHEET_OPAQUE,        // 24 bits over the scene's background
    SPRITESHEET_PREMULTIPLIED, // colour multiplied by coverage
    SPRITESHEET_STRAIGHT,      // colour as seen where covered, coverage beside it
};

struct SpriteSheetLayout {
    int frameWidth = 0;   // pixels
    int frameHeight = 0;  // pixels
    int columns = 0;      // >= 1
    int rows = 0;         // >= 1
    int frameCount = 0;   // 1 .. columns x rows
    double fps = 0;       // frames per second the flipbook plays at
    bool loop = false;    // the frames were taken so that the last leads into the first
    ESpriteSheetAlpha alpha = SPRITESHEET_OPAQUE;
};

// Whether a sheet of this layout is within the limits above (every count
// positive, frameCount <= columns x rows); otherwise false and the reason.
bool SpriteSheet_CheckLayout(const SpriteSheetLayout& layout, std::string& reason);

class CSpriteSheet {
public:
    // The empty sheet: columns x frameWidth by rows x frameHeight pixels, 24
    // bits when opaque, 32 otherwise. False when the layout is refused.
    bool Create(const SpriteSheetLayout& layout);
    // Copies frame index into its cell; false (nothing copied) for an index
    // outside the frame count or a frame of another size or depth.
    bool Place(int index, const Image& frame);
    // The pixels of a cell as a frame of its own; empty for a bad index.
    Image GetFrame(int index) const;

    const SpriteSheetLayout& GetLayout() const { return m_layout; }
    const Image& GetImage() const { return m_image; }

private:
    // The bottom row (images keep rows bottom first) and left column of a cell.
    void GetCellOrigin(int index, int& x, int& y) const;

    SpriteSheetLayout m_layout;
    Image m_image;
};

// The sheet's description, one JSON object: the image file name, the sheet
// and frame sizes, the frame count, fps, the layout (columns, rows, order),
// whether it loops and its alpha. Numbers are written in the C locale.
std::string SpriteSheet_DescribeJson(const SpriteSheetLayout& layout, const std::string& imageName);

// One 32-bit premultiplied frame from two 24-bit renders of it, over black and
// over white; false (result empty) when they differ in size or are not 24 bits.
bool SpriteSheet_SolveAlpha(const Image& overBlack, const Image& overWhite, Image& result);
// 32-bit images only; other depths are left alone. Pixels of alpha 0 become 0.
void SpriteSheet_Unpremultiply(Image& image);
void SpriteSheet_Premultiply(Image& image);
