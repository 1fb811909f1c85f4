/*
 * Builds flipbook atlases and the data that goes with them. SpriteSheet_CheckLayout vets a layout,
 * CSpriteSheet::Create allocates the sheet image from it, and Place and GetFrame copy whole frames
 * in and out of cells that GetCellOrigin locates. SpriteSheet_DescribeJson writes the layout as
 * JSON through the local JsonString and AlphaName helpers. SpriteSheet_SolveAlpha turns a pair of
 * 24-bit renders into a premultiplied 32-bit frame. The two conversion functions move 32-bit
 * pixels between premultiplied and straight alpha, rounding to nearest.
 */
#include "texture/spritesheet.h"

#include <algorithm>
#include <cstring>

#include "core/clocale.h"

namespace {

// Opaque and any unknown value both come out as "none".
const char* AlphaName(ESpriteSheetAlpha alpha)
{
    switch (alpha) {
    case SPRITESHEET_PREMULTIPLIED:
        return "premultiplied";
    case SPRITESHEET_STRAIGHT:
        return "straight";
    default:
        return "none";
    }
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            CLocale_Format(escaped, sizeof(escaped), "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Rounds to nearest for products of two bytes (0 to 65025): 100 * 128 = 12800 gives (12800 + 127)
// / 255 = 50.
uint8_t Divide255(int value)
{
    return static_cast<uint8_t>((value + 127) / 255);
}

} // namespace

bool SpriteSheet_CheckLayout(const SpriteSheetLayout& layout, std::string& reason)
{
    if (layout.frameWidth < 1 || layout.frameHeight < 1 || layout.columns < 1 || layout.rows < 1) {
        reason = "the frame size, columns and rows must be at least 1";
        return false;
    }
    // The products are taken in long long so that huge counts cannot overflow before they are
    // compared with the limits.
    const long long width = static_cast<long long>(layout.frameWidth) * layout.columns;
    const long long height = static_cast<long long>(layout.frameHeight) * layout.rows;
    if (width > SPRITESHEET_MAX_SIDE || height > SPRITESHEET_MAX_SIDE || width * height > SPRITESHEET_MAX_PIXELS) {
        reason = "a sheet of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is larger than " +
                 std::to_string(SPRITESHEET_MAX_SIDE) + " a side or " + std::to_string(SPRITESHEET_MAX_PIXELS) +
                 " pixels";
        return false;
    }
    // This runs after the size check, so columns and rows are each at most SPRITESHEET_MAX_SIDE
    // and their int product (at most 2^28) cannot overflow.
    if (layout.frameCount < 1 || layout.frameCount > layout.columns * layout.rows) {
        reason = "the frame count must be 1 to columns x rows";
        return false;
    }
    return true;
}

bool CSpriteSheet::Create(const SpriteSheetLayout& layout)
{
    std::string reason;
    // The image is cleared first, so a refused layout leaves it empty and Place and GetFrame then
    // refuse every index.
    m_image.Clear();
    if (!SpriteSheet_CheckLayout(layout, reason))
        return false;
    m_layout = layout;
    m_image.Create(layout.frameWidth * layout.columns, layout.frameHeight * layout.rows,
                   layout.alpha == SPRITESHEET_OPAQUE ? 24 : 32);
    return true;
}

void CSpriteSheet::GetCellOrigin(int index, int& x, int& y) const
{
    // Index 5 with 4 columns, 3 rows and 32 x 16 frames: column 1, row 1 from the top, so x = 32
    // and y = (3 - 1 - 1) * 16 = 16. Index 0 lands at y = 32, the top row.
    const int column = index % m_layout.columns;
    const int rowFromTop = index / m_layout.columns;
    x = column * m_layout.frameWidth;
    y = (m_layout.rows - 1 - rowFromTop) * m_layout.frameHeight;
}

bool CSpriteSheet::Place(int index, const Image& frame)
{
    if (m_image.IsEmpty() || index < 0 || index >= m_layout.frameCount || frame.width != m_layout.frameWidth ||
        frame.height != m_layout.frameHeight || frame.bitsPerPixel != m_image.bitsPerPixel)
        return false;
    int x = 0, y = 0;
    GetCellOrigin(index, x, y);
    // Equal width and depth make a frame row exactly as long as the span it fills in the sheet, so
    // one memcpy per row is enough. Both images keep rows bottom first, so row 0 of the frame goes
    // to the cell's bottom row.
    const size_t rowSize = frame.GetRowSize();
    for (int row = 0; row < frame.height; ++row)
        std::memcpy(m_image.GetPixel(x, y + row), frame.GetPixel(0, row), rowSize);
    return true;
}

Image CSpriteSheet::GetFrame(int index) const
{
    Image frame;
    if (m_image.IsEmpty() || index < 0 || index >= m_layout.frameCount)
        return frame;
    int x = 0, y = 0;
    GetCellOrigin(index, x, y);
    // The frame takes the sheet's depth, 24 or 32 bits, so the rows copy byte for byte.
    frame.Create(m_layout.frameWidth, m_layout.frameHeight, m_image.bitsPerPixel);
    const size_t rowSize = frame.GetRowSize();
    for (int row = 0; row < frame.height; ++row)
        std::memcpy(frame.GetPixel(0, row), m_image.GetPixel(x, y + row), rowSize);
    return frame;
}

std::string SpriteSheet_DescribeJson(const SpriteSheetLayout& layout, const std::string& imageName)
{
    char fps[64];
    // The C-locale formatter keeps a point as the decimal separator whatever locale the process
    // runs in; %.9g writes 30 as 30 and 12.5 as 12.5.
    CLocale_Format(fps, sizeof(fps), "%.9g", layout.fps);
    std::string json = "{\n";
    json += "  \"image\": " + JsonString(imageName) + ",\n";
    // The size is computed from the layout rather than read from an image, so the description
    // needs no sheet.
    json += "  \"width\": " + std::to_string(layout.frameWidth * layout.columns) + ",\n";
    json += "  \"height\": " + std::to_string(layout.frameHeight * layout.rows) + ",\n";
    json += "  \"frameWidth\": " + std::to_string(layout.frameWidth) + ",\n";
    json += "  \"frameHeight\": " + std::to_string(layout.frameHeight) + ",\n";
    json += "  \"frameCount\": " + std::to_string(layout.frameCount) + ",\n";
    json += "  \"fps\": " + std::string(fps) + ",\n";
    json += "  \"columns\": " + std::to_string(layout.columns) + ",\n";
    json += "  \"rows\": " + std::to_string(layout.rows) + ",\n";
    json += "  \"order\": \"row-major, from the top left\",\n";
    json += std::string("  \"loop\": ") + (layout.loop ? "true" : "false") + ",\n";
    json += "  \"alpha\": \"" + std::string(AlphaName(layout.alpha)) + "\"\n";
    json += "}\n";
    return json;
}

bool SpriteSheet_SolveAlpha(const Image& overBlack, const Image& overWhite, Image& result)
{
    result.Clear();
    // Equal depth and size make the two buffers index alike; an empty pair is refused, so the
    // result stays empty.
    if (overBlack.bitsPerPixel != 24 || overWhite.bitsPerPixel != 24 || overBlack.width != overWhite.width ||
        overBlack.height != overWhite.height || overBlack.IsEmpty())
        return false;
    result.Create(overBlack.width, overBlack.height, 32);
    const size_t count = static_cast<size_t>(overBlack.width) * static_cast<size_t>(overBlack.height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* black = overBlack.data.data() + i * 3;
        const uint8_t* white = overWhite.data.data() + i * 3;
        uint8_t* out = result.data.data() + i * 4;
        // The most the background shows through in any channel; rounding can
        // make the white render a little darker than the black one.
        int through = 0;
        int brightest = 0;
        for (int c = 0; c < 3; ++c) {
            // The difference is taken in int so it can go negative; because through starts at 0, a
            // white render darker than the black one counts as nothing showing through.
            through = std::max(through, static_cast<int>(white[c]) - static_cast<int>(black[c]));
            brightest = std::max(brightest, static_cast<int>(black[c]));
            out[c] = black[c];
        }
        // Coverage is 255 minus what shows through, raised to the brightest black channel so that
        // colour never exceeds alpha. Black (100, 50, 0) and white (150, 120, 80) give through 80
        // and alpha 175. An additive glow with black (60, 0, 0) and white (255, 255, 255) gives
        // through 255 and alpha max(0, 60) = 60.
        out[3] = static_cast<uint8_t>(std::max(255 - through, brightest));
    }
    return true;
}

void SpriteSheet_Unpremultiply(Image& image)
{
    if (image.bitsPerPixel != 32)
        return;
    // The i + 3 bound stops at the last complete four-byte pixel.
    for (size_t i = 0; i + 3 < image.data.size(); i += 4) {
        uint8_t* p = image.data.data() + i;
        const int alpha = p[3];
        // Rounds to nearest and clamps: colour 50 at alpha 100 gives (12750 + 50) / 100 = 128, and
        // colour 60 at alpha 60 gives 255. Alpha 0 has no colour to recover and yields 0.
        for (int c = 0; c < 3; ++c)
            p[c] = alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, (p[c] * 255 + alpha / 2) / alpha));
    }
}

void SpriteSheet_Premultiply(Image& image)
{
    if (image.bitsPerPixel != 32)
        return;
    for (size_t i = 0; i + 3 < image.data.size(); i += 4) {
        uint8_t* p = image.data.data() + i;
        // Alpha stays as it is; colour 128 at alpha 100 becomes 50.
        for (int c = 0; c < 3; ++c)
            p[c] = Divide255(p[c] * p[3]);
    }
}
