// The renderer's window-space drawing, as the systems above it see it.
//
// Lens flares and fonts sit above the renderer and draw in its 2D mode; they
// reach it through these two small interfaces instead of the renderer itself,
// so the particle runtime and the fonts link neither the frame nor the queue
// and run in tests where no renderer was ever initialised.
//
// CRender2D is installed by the renderer while it is initialised (null
// otherwise): a caller that finds none skips its 2D drawing. CTextFace is what
// the console view and the frame-rate panel draw text with; fonts implement it.
// GL thread only.
#pragma once

class CRender2D {
public:
    // 2D mode: both matrices pushed, pixel coordinates with the origin at the
    // top left and y downwards, depth test off. End2D pops both.
    virtual void Begin2D() = 0;
    virtual void End2D() = 0;
    // One textured quad at position (top left) of size, in 2D-mode pixels.
    virtual void DrawQuad(const float position[2], const float size[2]) = 0;

protected:
    ~CRender2D() = default;
};

// The renderer's 2D drawing while it is initialised; null before and after.
CRender2D* Render2D();
// Installs the 2D drawing (the renderer's own Initialize and Shutdown do).
void Render2D_Set(CRender2D* render);

class CTextFace {
public:
    // Draws one line of text (colour codes honoured) at (x, y) in the current
    // colour: cellWidth is the on-screen width of a full character cell and
    // lineHeight the line height.
    virtual void DrawString(float x, float y, float cellWidth, float lineHeight, const char* text) = 0;
    // Width in screen units of text drawn with that cell width; colour codes
    // count as characters.
    virtual float StringWidth(const char* text, float cellWidth) const = 0;

protected:
    ~CTextFace() = default;
};
