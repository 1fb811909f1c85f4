/*
 * Draws the editor's small icons pixel by pixel in code and packs them into a toolkit image list.
 * Each CPicture is a square of colours that starts as the mask colour, and its drawing helpers
 * clip every pixel to the square, so shapes may run past the edges. ToImage turns the pixels into
 * a masked wxImage and scales pictures of another size to EDITOR_IMAGE_SIZE. Each free function
 * builds one picture, later drawing calls overwriting earlier ones. EditorImages_Create lists them
 * in image-index order, so a picture's place in that array is the index callers use.
 */
#include "editorimages.h"

#include <cmath>
#include <vector>

#include <wx/image.h>
#include <wx/imaglist.h>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

const Rgb MASK = {255, 0, 255}; // the transparent colour; no picture uses it

const Rgb BLACK = {0, 0, 0};
const Rgb WHITE = {255, 255, 255};
const Rgb GREY = {160, 160, 160};
const Rgb DARK_GREY = {96, 96, 96};
const Rgb LIGHT_GREY = {208, 208, 208};
const Rgb RED = {220, 30, 30};
const Rgb GREEN = {40, 170, 40};
const Rgb BLUE = {40, 80, 220};
const Rgb LIGHT_BLUE = {150, 190, 240};
const Rgb DARK_BLUE = {20, 30, 120};
const Rgb BLUE_GREY = {110, 130, 160};
const Rgb YELLOW = {250, 220, 30};
const Rgb ORANGE = {240, 140, 20};
const Rgb PINK = {240, 110, 190};

// A square picture being drawn; pixels start transparent.
class CPicture {
public:
    explicit CPicture(int size) : m_size(size), m_pixels(size * size, MASK) {}

    void Set(int x, int y, Rgb c)
    {
        // Out-of-range pixels are ignored; this clipping is what lets every other helper draw
        // without checking bounds.
        if (x >= 0 && y >= 0 && x < m_size && y < m_size)
            m_pixels[y * m_size + x] = c;
    }
    // Filled rectangle, corners inclusive.
    void Fill(int x0, int y0, int x1, int y1, Rgb c)
    {
        // Draws nothing when x0 > x1 or y0 > y1.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
    void Outline(int x0, int y0, int x1, int y1, Rgb c)
    {
        // The four edges run through the inclusive corners, so an outline matches the Fill of the
        // same corners.
        Line(x0, y0, x1, y0, c);
        Line(x1, y0, x1, y1, c);
        Line(x1, y1, x0, y1, c);
        Line(x0, y1, x0, y0, c);
    }
    // Every step-th pixel of the line (step 1: all of them).
    void Line(int x0, int y0, int x1, int y1, Rgb c, int step = 1)
    {
        // Integer line stepping: dx is the horizontal distance, dy the negated vertical one, and
        // error tracks the drift from the true line. From (0, 0) to (4, 2) it sets (0, 0), (1, 1),
        // (2, 1), (3, 2) and (4, 2).
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (int n = 0;; ++n) {
            // n counts the pixels visited from the start, so step 2 sets the first, third, fifth
            // and so on; the end pixel is set only when its count is a multiple of step.
            if (n % step == 0)
                Set(x0, y0, c);
            // The end point is always visited before the loop stops, so equal end points give one
            // pixel.
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    // The line plus copies one pixel right and one pixel down, so it is two pixels wide in every
    // direction.
    void ThickLine(int x0, int y0, int x1, int y1, Rgb c)
    {
        Line(x0, y0, x1, y1, c);
        Line(x0 + 1, y0, x1 + 1, y1, c);
        Line(x0, y0 + 1, x1, y1 + 1, c);
    }
    // Pixels whose centres lie between radius inner and outer of (cx, cy).
    void Ring(float cx, float cy, float inner, float outer, Rgb c)
    {
        for (int y = 0; y < m_size; ++y)
            for (int x = 0; x < m_size; ++x) {
                // Measured from the pixel's centre: with the centre at (8, 8), pixel (7, 7) is
                // about 0.71 away.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                if (d >= inner && d <= outer)
                    Set(x, y, c);
            }
    }
    // An inner radius of -1 admits every distance from 0, so the ring fills to a disc.
    void Disc(float cx, float cy, float radius, Rgb c) { Ring(cx, cy, -1.0f, radius, c); }

    // A 3 x 5 digit with its top-left corner at (x, y).
    void Digit(int x, int y, int digit, Rgb c)
    {
        static const char* const s_font[10] = {
            "111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
            "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111",
        };
        // digit must be 0 to 9, the font's ten entries. Each pattern has 15 characters read three
        // to a row over five rows: character i goes to column i % 3 and row i / 3, and only a '1'
        // sets a pixel.
        for (int i = 0; i < 15; ++i)
            if (s_font[digit][i] == '1')
                Set(x + i % 3, y + i / 3, c);
    }

    wxImage ToImage() const
    {
        wxImage image(m_size, m_size);
        for (int y = 0; y < m_size; ++y)
            for (int x = 0; x < m_size; ++x) {
                const Rgb c = m_pixels[y * m_size + x];
                image.SetRGB(x, y, c.r, c.g, c.b);
            }
        // Pixels left at the mask colour become transparent.
        image.SetMaskColour(MASK.r, MASK.g, MASK.b);
        // Nearest sampling keeps exact colours, so the mask colour stays exact after scaling and
        // pixel edges stay hard.
        if (m_size != EDITOR_IMAGE_SIZE)
            image.Rescale(EDITOR_IMAGE_SIZE, EDITOR_IMAGE_SIZE, wxIMAGE_QUALITY_NEAREST);
        return image;
    }

private:
    int m_size;
    std::vector<Rgb> m_pixels; // row-major
};

CPicture Shader()
{
    CPicture p(16);
    p.Disc(8, 8, 7, ORANGE);
    p.Disc(8, 8, 4.5f, YELLOW);
    p.Fill(1, 1, 5, 5, BLUE);
    p.Disc(12, 12, 2.5f, RED);
    return p;
}

CPicture PageLarge()
{
    CPicture p(32);
    p.Fill(4, 2, 27, 29, WHITE);
    p.Outline(4, 2, 27, 29, BLUE);
    p.Outline(5, 3, 26, 28, BLUE);
    for (int y = 8; y <= 24; y += 4)
        p.Line(9, y, 22, y, LIGHT_GREY);
    return p;
}

CPicture Folder()
{
    CPicture p(16);
    p.Fill(3, 1, 12, 14, LIGHT_BLUE);
    p.Outline(3, 1, 12, 14, BLUE);
    // Clears a 3 by 3 corner at the top right back to the mask colour, then outlines a triangle
    // inside it.
    p.Fill(10, 1, 12, 3, MASK);
    p.Line(10, 1, 12, 3, BLUE);
    p.Line(10, 1, 10, 3, BLUE);
    p.Line(10, 3, 12, 3, BLUE);
    return p;
}

CPicture Plus(Rgb c)
{
    CPicture p(16);
    // Two overlapping bars, four pixels thick, make the plus.
    p.Fill(6, 2, 9, 13, c);
    p.Fill(2, 6, 13, 9, c);
    return p;
}

CPicture Cross(Rgb c)
{
    CPicture p(16);
    // Each diagonal is drawn three times from both ends, offset by i, to thicken the two strokes.
    for (int i = 0; i < 3; ++i) {
        p.Line(2 + i, 2, 13, 13 - i, c);
        p.Line(2, 2 + i, 13 - i, 13, c);
        p.Line(13 - i, 2, 2, 13 - i, c);
        p.Line(13, 2 + i, 2 + i, 13, c);
    }
    return p;
}

CPicture Cluster()
{
    CPicture p(16);
    p.Disc(5, 5, 3.5f, BLUE_GREY);
    p.Disc(11, 6, 3, BLUE_GREY);
    p.Disc(7, 11, 3.5f, BLUE_GREY);
    p.Disc(9, 8, 2.5f, YELLOW);
    return p;
}

CPicture Prism()
{
    CPicture p(16);
    for (int y = 0; y < 12; ++y) {
        // half grows by one every two rows, so row y is 2 * half + 1 pixels wide around x = 8: 1
        // pixel at y 0, 11 at y 11. The shadow row lies two pixels right and down, and every
        // coloured row is drawn after the shadows that fall on it.
        const int half = y / 2;
        p.Line(8 - half + 2, y + 3, 8 + half + 2, y + 3, DARK_GREY); // shadow
        for (int x = 8 - half; x <= 8 + half; ++x) {
            // Red falls 15 per row, green rises 14 per column, blue rises 14 per row: the pixel at
            // x 8, y 0 is (255, 112, 80).
            const Rgb c = {static_cast<unsigned char>(255 - y * 15), static_cast<unsigned char>(x * 14),
                           static_cast<unsigned char>(80 + y * 14)};
            p.Set(x, y + 1, c);
        }
    }
    return p;
}

CPicture Letters()
{
    CPicture p(16);
    // "A"
    p.Line(1, 13, 4, 2, BLUE);
    p.Line(4, 2, 7, 13, BLUE);
    p.Line(3, 9, 6, 9, BLUE);
    // "b"
    p.Line(9, 2, 9, 13, BLUE);
    p.Outline(9, 8, 14, 13, BLUE);
    return p;
}

CPicture DottedArrows()
{
    CPicture p(16);
    // Step 2 makes the shafts dotted; the heads are drawn solid.
    p.Line(1, 4, 13, 4, GREY, 2);
    p.Line(11, 2, 13, 4, GREY);
    p.Line(11, 6, 13, 4, GREY);
    p.Line(14, 11, 2, 11, GREY, 2);
    p.Line(4, 9, 2, 11, GREY);
    p.Line(4, 13, 2, 11, GREY);
    return p;
}

CPicture Reload()
{
    CPicture p(16);
    p.Ring(8, 8, 4, 6.5f, YELLOW);
    // Clearing these bands back to the mask colour cuts the ring into two arcs.
    p.Fill(7, 0, 9, 5, MASK); // gaps where the arrows start
    p.Fill(7, 10, 9, 15, MASK);
    p.Fill(9, 0, 11, 4, ORANGE); // arrow heads
    p.Fill(5, 11, 7, 15, ORANGE);
    return p;
}

CPicture RingPicture()
{
    CPicture p(16);
    p.Ring(8, 8, 4, 7, DARK_BLUE);
    return p;
}

CPicture DoubleArrow()
{
    CPicture p(16);
    p.Fill(3, 7, 12, 8, DARK_BLUE);
    for (int i = 0; i < 4; ++i) {
        p.Line(3 + i, 7 - i, 3 + i, 8 + i, DARK_BLUE);
        p.Line(12 - i, 7 - i, 12 - i, 8 + i, DARK_BLUE);
    }
    return p;
}

CPicture Blob()
{
    CPicture p(16);
    p.Disc(8, 8, 6, DARK_BLUE);
    return p;
}

CPicture Burst()
{
    CPicture p(16);
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398f;
        p.Line(8, 8, 8 + static_cast<int>(std::lround(6 * std::cos(a))), 8 + static_cast<int>(std::lround(6 * std::sin(a))), PINK);
        // Dots sit at radius 6.5 around (8.5, 8.5), the centre of pixel (8, 8), beyond the ends of
        // the rays.
        p.Disc(8.5f + 6.5f * std::cos(a), 8.5f + 6.5f * std::sin(a), 1.2f, PINK);
    }
    p.Disc(8, 8, 2, WHITE);
    return p;
}

// Curve pictures: the points and, through them, straight or smooth lines.
CPicture Spline(bool smooth)
{
    CPicture p(16);
    const int xs[4] = {1, 5, 10, 14}, ys[4] = {13, 4, 11, 2};
    if (smooth) {
        int px = xs[0], py = ys[0];
        for (int x = 1; x <= 14; ++x) {
            // A sine sampled at each column and joined to the previous point by a line, so steep
            // parts have no gaps. The first segment starts at the first control point (1, 13); at
            // x 1 the sine gives 7.5, which lround makes 8.
            const int y = static_cast<int>(std::lround(7.5 - 5.5 * std::sin((x - 1) * 0.55)));
            p.Line(px, py, x, y, BLACK);
            px = x;
            py = y;
        }
    } else {
        for (int i = 0; i < 3; ++i)
            p.Line(xs[i], ys[i], xs[i + 1], ys[i + 1], BLACK);
    }
    // The 3 by 3 point markers are drawn last so they cover the curve.
    for (int i = 0; i < 4; ++i)
        p.Fill(xs[i] - 1, ys[i] - 1, xs[i] + 1, ys[i] + 1, RED);
    return p;
}

CPicture GreySquare()
{
    CPicture p(16);
    p.Fill(1, 1, 14, 14, GREY);
    p.Outline(1, 1, 14, 14, DARK_GREY);
    return p;
}

CPicture Gradient()
{
    CPicture p(16);
    for (int x = 0; x < 16; ++x) {
        // x * 17 runs from 0 to 255 over the 16 columns; red falls as blue rises.
        const unsigned char t = static_cast<unsigned char>(x * 17);
        p.Line(x, 0, x, 15, Rgb{static_cast<unsigned char>(255 - t), 0, t});
    }
    return p;
}

CPicture Checker()
{
    CPicture p(16);
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx)
            p.Fill(cx * 4, cy * 4, cx * 4 + 3, cy * 4 + 3, (cx + cy) % 2 ? ORANGE : BLUE);
    return p;
}

CPicture CameraPicture()
{
    CPicture p(16);
    p.Fill(1, 5, 14, 13, GREY);
    p.Outline(1, 5, 14, 13, DARK_GREY);
    p.Fill(4, 3, 7, 4, DARK_GREY);
    p.Disc(8, 9, 3, BLUE);
    p.Disc(8, 9, 1.2f, LIGHT_BLUE);
    return p;
}

CPicture Emblem()
{
    CPicture p(32);
    p.Disc(16, 16, 15, GREY);
    p.Ring(16, 16, 10, 13, BLUE);
    p.Disc(16, 16, 5, BLUE);
    p.ThickLine(16, 3, 16, 29, DARK_GREY);
    p.ThickLine(3, 16, 29, 16, DARK_GREY);
    return p;
}

CPicture Grid()
{
    CPicture p(16);
    // i takes 1, 8 and 15: three lines each way.
    for (int i = 1; i <= 15; i += 7) {
        p.Line(i, 1, i, 15, BLACK);
        p.Line(1, i, 15, i, BLACK);
    }
    return p;
}

CPicture Subdivide(int divisions)
{
    CPicture p(16);
    p.Line(1, 10, 7, 1, BLACK);
    // Numbers from 10 get two digits: Subdivide(16) puts a 1 at x 7 and a 6 at x 11.
    if (divisions >= 10) {
        p.Digit(7, 10, divisions / 10, BLACK);
        p.Digit(11, 10, divisions % 10, BLACK);
    } else {
        p.Digit(10, 10, divisions, BLACK);
    }
    return p;
}

CPicture Snap()
{
    CPicture p(16);
    p.Ring(8, 8, 3, 6.5f, RED);
    // Clearing the rows from 0 to 8 leaves the lower half of the ring; the red arms and blue tips
    // then close it into the shape.
    p.Fill(1, 0, 15, 8, MASK);
    p.Fill(2, 3, 4, 8, RED);
    p.Fill(12, 3, 14, 8, RED);
    p.Fill(2, 1, 4, 3, BLUE);
    p.Fill(12, 1, 14, 3, BLUE);
    return p;
}

CPicture Legend()
{
    CPicture p(16);
    p.Fill(0, 0, 15, 15, WHITE);
    p.Outline(0, 0, 15, 15, DARK_GREY);
    const Rgb colours[3] = {RED, GREEN, BLUE};
    for (int i = 0; i < 3; ++i) {
        p.Fill(2, 3 + i * 4, 4, 5 + i * 4, colours[i]);
        p.Line(6, 4 + i * 4, 13, 4 + i * 4, BLACK);
    }
    return p;
}

CPicture FourWayArrow()
{
    CPicture p(16);
    p.Line(8, 1, 8, 14, BLACK);
    p.Line(1, 8, 14, 8, BLACK);
    for (int i = 1; i <= 3; ++i) {
        p.Line(8 - i, 1 + i, 8 + i, 1 + i, BLACK);
        p.Line(8 - i, 14 - i, 8 + i, 14 - i, BLACK);
        p.Line(1 + i, 8 - i, 1 + i, 8 + i, BLACK);
        p.Line(14 - i, 8 - i, 14 - i, 8 + i, BLACK);
    }
    return p;
}

// Works on a copy and adds a red square, outlined in black, at the bottom right.
CPicture WithNode(CPicture p)
{
    p.Fill(10, 10, 14, 14, RED);
    p.Outline(10, 10, 14, 14, BLACK);
    return p;
}

} // namespace

// CPicture has no default constructor, so the array compiles only with exactly EDITOR_NUM_IMAGES
// entries.
wxImageList* EditorImages_Create()
{
    // In index order; see EEditorImage.
    const CPicture pictures[EDITOR_NUM_IMAGES] = {
        Shader(), Shader(), PageLarge(), Folder(), Plus(GREEN), Cross(RED), Cluster(), Prism(),
        Letters(), DottedArrows(), Reload(), RingPicture(), DoubleArrow(), Blob(), Burst(), Spline(false),
        Spline(true), GreySquare(), Gradient(), Checker(), CameraPicture(), Emblem(), Grid(), Subdivide(2),
        Subdivide(4), Subdivide(8), Subdivide(16), Snap(), Legend(), FourWayArrow(), WithNode(Plus(GREEN)),
        WithNode(Cross(RED)),
    };
    // Masks on, room for every picture; the new list is returned and nothing here deletes it.
    wxImageList* list = new wxImageList(EDITOR_IMAGE_SIZE, EDITOR_IMAGE_SIZE, true, EDITOR_NUM_IMAGES);
    // Added in array order, so each picture's list index equals its array position.
    for (const CPicture& picture : pictures)
        list->Add(wxBitmap(picture.ToImage()));
    return list;
}
