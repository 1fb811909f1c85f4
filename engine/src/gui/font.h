// Bitmap fonts: short texts with the console's colour codes, drawn in GL.
//
// A font is a 16 x 16 grid of character cells in a texture; the texture and
// its drawing state come from a shader. A small text file (read through the
// virtual file system) names the shader, gives the grid's pixel size and
// scale and lists character widths:
//
//     fontmap_shader fonts/normal_bold     the shader (GetShader of that name)
//     fontmap_size 256 256                 map pixels; every width becomes 256 / 16
//     fontmap_scale 1 1                    horizontal and vertical factors
//     65 12                                character code and width in font pixels
//
// "#" starts a comment, letters are lower-cased, numbers are read in the C
// locale. A bad line is one console error with the file name and the count of
// non-empty lines, and is skipped.
//
// Fonts are made once per lower-case name and kept in the font cache, which
// owns them; GetFont never answers null (a missing file gives a font that
// draws nothing). A font holds a reference on its shader and one vertex buffer
// of FONT_MAX_TEXT quads.
// GL thread only.
#pragma once

#include <map>
#include <string>

#include "core/singleton.h"
#include "math/vertex.h"
#include "renderer/render2d.h"

class Shader;
class VertexBuffer;

#define FONT_NUM_CHARS 256                      // character codes, one cell each
#define FONT_GRID 16                            // cells per row and column of the map
#define FONT_MAX_TEXT 1024                      // text buffer; a text of 1024 characters or more is not drawn
#define FONT_MAX_VERTICES (FONT_MAX_TEXT * 4)   // 4 corners per character
#define FONT_MAX_INDICES (FONT_MAX_TEXT * 6)    // 2 triangles per character

class CFont : public CTextFace {
public:
    // The built-in empty font: no shader, no file, draws nothing.
    CFont();
    // Reads the font file at name (a lower-case path of the virtual file
    // system) and creates the vertex buffer; a missing file is one error and
    // leaves a font without a shader.
    explicit CFont(const char* name);
    virtual ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // The text face: DrawText of one line, and the width it takes.
    void DrawString(float x, float y, float cellWidth, float lineHeight, const char* text) override;
    float StringWidth(const char* text, float cellWidth) const override;

    // Lays out text from the pen at (0, 0): line height lineHeight (already
    // scaled), vertex colour starting at startColor. Fills the vertices and
    // returns the number of quads. Colour codes change the colour and draw
    // nothing; "^^" draws one caret; a line feed starts a new line.
    int BuildText(const char* text, float lineHeight, const float startColor[4]);

    const std::string& GetName() const { return m_name; }
    Shader* GetShader() const { return m_shader; }
    int GetWidth(int code) const { return m_widths[code & 0xFF]; }
    // Texture coordinates of a character: (u0, vTop), (u0, vBottom), (u1, vTop), (u1, vBottom).
    const float* GetGlyph(int code) const { return m_glyphs[code & 0xFF]; }
    int GetMapWidth() const { return m_mapWidth; }
    int GetMapHeight() const { return m_mapHeight; }
    float GetCellWidth() const { return m_cellWidth; }
    float GetCellHeight() const { return m_cellHeight; }
    float GetScaleX() const { return m_scale[0]; }
    float GetScaleY() const { return m_scale[1]; }
    const vertex_t* GetVertices() const { return m_vertices; }
    VertexBuffer* GetVertexBuffer() const { return m_buffer; }

private:
    void ReadFile();
    void Interpret(const char* const* tokens, int count, int line);
    void SetShader(Shader* shader);
    void ComputeGlyphs();

    std::string m_name;                    // lower case; empty for the built-in font
    Shader* m_shader = nullptr;            // one reference held; none until the file names one
    int m_widths[FONT_NUM_CHARS] = {};     // font pixels, >= 0; 0 is neither drawn nor advanced over
    float m_glyphs[FONT_NUM_CHARS][8] = {};
    int m_mapWidth = 1;                    // pixels of the whole map, > 0
    int m_mapHeight = 1;
    float m_cellWidth = 1.0f / FONT_GRID;  // map size / 16
    float m_cellHeight = 1.0f / FONT_GRID;
    float m_scale[2] = {1.0f, 1.0f};       // horizontal, vertical; > 0
    vertex_t m_vertices[FONT_MAX_VERTICES] = {};
    unsigned m_indices[FONT_MAX_INDICES] = {};
    VertexBuffer* m_buffer = nullptr;      // dynamic; none for the built-in font
};

// The fonts by lower-case name, plus the built-in empty font.
class CFontCache : public CSingleton<CFontCache> {
public:
    CFontCache();
    ~CFontCache();
    // The font of that name (any case), made on first use; the empty name
    // gives the built-in empty font. Never null.
    CFont* GetFont(const char* name);
    // Deletes every font but the built-in one (pointers to them become invalid).
    void Clear();
    size_t GetNumFonts() const { return m_fonts.size(); }

private:
    std::map<std::string, CFont*> m_fonts;
    CFont* m_empty;
};

inline CFont* GetFont(const char* name)
{
    return CFontCache::GetInstance().GetFont(name);
}

// Draws one formatted text with font at (x, y): w is the on-screen width of a
// full map cell and h the line height, both before the font's map scale.
// Nothing is drawn without a format or a font shader, or when the text needs
// FONT_MAX_TEXT characters or more.
void DrawText(CFont* font, float x, float y, float w, float h, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
