/*
 * Loads bitmap fonts from text description files, lays strings out as textured quads and draws
 * them through a shader and a dynamic vertex buffer. A CFont reads its file when constructed:
 * ReadFile drops comments and stray bytes, lowercases the text, splits it into lines of tokens and
 * passes each line to Interpret, which sets the shader, map size, scale and per-character widths.
 * ComputeGlyphs then turns those widths into texture coordinates inside a FONT_GRID by FONT_GRID
 * map. DrawText formats the text, BuildText fills the font's vertex array with one quad per
 * visible character, and the buffer is uploaded and drawn once per shader pass. CFontCache owns
 * the fonts under lowercased names, and ClearFonts empties it.
 */
#include "gui/font.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/assert.h"
#include "core/clocale.h"
#include "core/console.h"
#include "core/engine.h"
#include "core/file.h"
#include "gl/buffermanager.h"
#include "math/quadindices.h"
#include "renderer/framestats.h"
#include "shader/shader.h"
#include "shader/shadermanager.h"
#include "shader/shaderstage.h"

namespace {

const char* const STATS_FONT = "fonts/normal_bold.font"; // the frame-rate panel's text

// Has the shape FrameStats_SetTextDrawer expects, and looks the font up again on every call, so it
// keeps no pointer that ClearFonts could leave dangling.
void DrawStatsText(const char* text, float x, float y, float cellWidth, float lineHeight)
{
    GetFont(STATS_FONT)->DrawString(x, y, cellWidth, lineHeight, text);
}

// Fonts hold shaders and buffers; they are made again on first use.
void ClearFonts()
{
    CFontCache::GetInstance().Clear();
}

} // namespace

// The renderer sits below the fonts, so the font module hands the frame-rate
// panel its text drawer as soon as fonts are part of the program.
[[maybe_unused]] static const bool s_created =
    (CFontCache::GetInstance(), FrameStats_SetTextDrawer(DrawStatsText),
     Engine_SetGraphics(ENGINE_GRAPHICS_FONTS, {ClearFonts, nullptr, false}), true);

namespace {

enum EFontChar {
    FONTCHAR_DROPPED = 0,
    FONTCHAR_SEPARATOR,
    FONTCHAR_END_OF_LINE,
    FONTCHAR_COMMENT,
    FONTCHAR_TOKEN
};

// '#' is tested before the token range because it lies inside '!'..'}'; '~', DEL and every byte
// above 127 are dropped from the text.
int CharClass(unsigned char c)
{
    if (c == ' ' || c == '\t' || c == '\r')
        return FONTCHAR_SEPARATOR;
    if (c == '\n')
        return FONTCHAR_END_OF_LINE;
    if (c == '#')
        return FONTCHAR_COMMENT;
    if (c >= '!' && c <= '}')
        return FONTCHAR_TOKEN;
    return FONTCHAR_DROPPED;
}

// Accepts digits, '-' and '.' in any order, so "1-2" passes here and is left to CLocale_ToDouble;
// an empty token is refused.
bool IsNumber(const char* token)
{
    if (!*token)
        return false;
    for (const char* c = token; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || *c == '-' || *c == '.'))
            return false;
    return true;
}

// Whole numbers far outside every sensible size are kept in range before the
// conversion, which is undefined for values an int cannot hold.
int ToInt(const char* token)
{
    double value = CLocale_ToDouble(token);
    // For example, "99999999999" becomes 1000000000 here rather than overflowing the cast.
    value = std::max(-1.0e9, std::min(1.0e9, value));
    return static_cast<int>(value);
}

float ToFloat(const char* token)
{
    return static_cast<float>(CLocale_ToDouble(token));
}

} // namespace

// --- CFont --------------------------------------------------------------

CFont::CFont() = default;

CFont::CFont(const char* name) : m_name(name ? name : "")
{
    ReadFile();
    // The index list covers FONT_MAX_TEXT quads once and never changes; only the vertices are
    // re-uploaded, which is why the buffer is dynamic.
    QuadIndices_Build(m_indices, FONT_MAX_TEXT, eQuadIndexOrder_Strip);
    std::memset(m_vertices, 0, sizeof(m_vertices));

    char label[64];
    std::snprintf(label, sizeof(label), "%s:%i", Assert_SourceName(__FILE__), __LINE__);
    m_buffer = BufferManager::GetInstance().CreateVertexBuffer(m_vertices, FONT_MAX_VERTICES, true,
                                                               GL_DYNAMIC_DRAW_ARB, label);
    // When buffer creation fails, m_buffer stays null and DrawText returns before drawing.
    if (m_buffer)
        m_buffer->SetIndices(m_indices, FONT_MAX_INDICES / 3);
}

void CFont::DrawString(float x, float y, float cellWidth, float lineHeight, const char* text)
{
    DrawText(this, x, y, cellWidth, lineHeight, "%s", text);
}

float CFont::StringWidth(const char* text, float cellWidth) const
{
    // Uses the same scale as DrawText, so the result is in the units DrawText draws with.
    const float scale = cellWidth * GetScaleX() / static_cast<float>(GetMapWidth()) * FONT_GRID;
    float width = 0.0f;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        width += static_cast<float>(GetWidth(*c));
    return width * scale;
}

CFont::~CFont()
{
    // The managers may be gone already when the cache goes at shutdown; they
    // took their shaders and buffers with them.
    if (m_buffer && BufferManager::HasInstance())
        BufferManager::GetInstance().ReleaseVertexBuffer(m_buffer);
    if (m_shader && ShaderManager::HasInstance())
        m_shader->Release();
}

// AddRef comes before Release, so setting the font's current shader again never drops its count to
// zero in between.
void CFont::SetShader(Shader* shader)
{
    if (shader)
        shader->AddRef();
    if (m_shader)
        m_shader->Release();
    m_shader = shader;
}

void CFont::ReadFile()
{
    CFile file;
    if (!file.Open(m_name.c_str(), "rb")) {
        Console().PrintError("Unable to open font file %s.\n", m_name.c_str());
        return;
    }
    std::string text;
    char block[4096];
    int got;
    while ((got = file.Read(block, sizeof(block))) > 0)
        text.append(block, static_cast<size_t>(got));
    file.Close();

    // line advances only inside finishLine, which runs only for non-empty lines, so blank and
    // comment-only lines are not counted in error messages.
    int line = 1;
    std::string current;
    bool inComment = false;
    std::vector<std::string> words;
    // words owns the strings that tokens points into, so it must outlive the Interpret call.
    auto finishLine = [&]() {
        words.clear();
        size_t start = 0;
        while (start < current.size()) {
            size_t end = current.find(' ', start);
            if (end == std::string::npos)
                end = current.size();
            if (end > start)
                words.push_back(current.substr(start, end - start));
            start = end + 1;
        }
        std::vector<const char*> tokens;
        for (const std::string& word : words)
            tokens.push_back(word.c_str());
        if (!tokens.empty())
            Interpret(tokens.data(), static_cast<int>(tokens.size()), line);
        ++line;
        current.clear();
    };
    // Runs of blanks turn into spaces, and finishLine skips the empty words they leave. For
    // example, "Fontmap_Size  256\t256 # map" gives the tokens "fontmap_size", "256" and "256".
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const int cls = CharClass(c);
        if (cls == FONTCHAR_END_OF_LINE) {
            inComment = false;
            if (!current.empty())
                finishLine();
            continue;
        }
        if (inComment || cls == FONTCHAR_DROPPED)
            continue;
        // A '#' in the middle of a line discards the rest of that line up to the newline.
        if (cls == FONTCHAR_COMMENT)
            inComment = true;
        else if (cls == FONTCHAR_SEPARATOR)
            current += current.empty() ? "" : " ";
        else
            current += static_cast<char>(std::tolower(c));
    }
    if (!current.empty())
        finishLine();

    Console().Print(" ^5- ^15Font: ^13%s\n", m_name.c_str());
    ComputeGlyphs();
}

void CFont::Interpret(const char* const* tokens, int count, int line)
{
    const char* file = m_name.c_str();
    // This check covers every command, so a width line needs both of its numbers too.
    if (count < 2) {
        Console().PrintError("Incorrect number of parameters ^13(%s, line: %i).\n", file, line);
        return;
    }
    const char* command = tokens[0];
    if (std::strcmp(command, "fontmap_shader") == 0) {
        // A name too long for a shader is the file's fault: a warning and the
        // cut name, never the assertion behind the shader's SetName.
        std::string name = tokens[1];
        const size_t keep = SHADER_MAX_NAME_LENGTH - 2;
        if (name.size() > keep) {
            Console().PrintWarning("Shader name of %zu characters cut to %zu ^13(%s, line: %i).\n", name.size(), keep,
                                   file, line);
            name.resize(keep);
        }
        SetShader(Shaders().GetShader(name.c_str()));
    } else if (std::strcmp(command, "fontmap_size") == 0) {
        if (count != 3) {
            Console().PrintError("Incorrect number of parameters ^13(%s, line: %i).\n", file, line);
            return;
        }
        // Values that are not numbers are ignored without an error.
        if (!IsNumber(tokens[1]) || !IsNumber(tokens[2]))
            return;
        const int width = ToInt(tokens[1]);
        const int height = ToInt(tokens[2]);
        if (width <= 0 || height <= 0) {
            Console().PrintError("Font map size elements must be positive. ^13(%s, line: %i).\n", file, line);
            return;
        }
        m_mapWidth = width;
        m_mapHeight = height;
        m_cellWidth = static_cast<float>(width) / FONT_GRID;
        m_cellHeight = static_cast<float>(height) / FONT_GRID;
        // Each fontmap_size resets every width to one full cell, so any width lines that come
        // before it in the file are overwritten.
        for (int& w : m_widths)
            w = width / FONT_GRID;
    } else if (std::strcmp(command, "fontmap_scale") == 0) {
        if (count != 3) {
            Console().PrintError("Incorrect number of parameters ^13(%s, line: %i).\n", file, line);
            return;
        }
        if (!IsNumber(tokens[1]) || !IsNumber(tokens[2]))
            return;
        const float x = ToFloat(tokens[1]);
        const float y = ToFloat(tokens[2]);
        // Written as !(x > 0) so that a NaN is refused as well.
        if (!(x > 0.0f) || !(y > 0.0f)) {
            Console().PrintError("Font map scale elements must be positive. ^13(%s, line: %i).\n", file, line);
            return;
        }
        m_scale[0] = x;
        m_scale[1] = y;
    } else if (IsNumber(tokens[0]) && IsNumber(tokens[1])) {
        const int code = ToInt(tokens[0]);
        const int width = ToInt(tokens[1]);
        // A width of 0 is accepted and hides that character, because BuildText skips zero-width
        // characters. For example, "65 10" makes 'A' 10 map pixels wide.
        if (code < 0 || code >= FONT_NUM_CHARS || width < 0) {
            Console().PrintError("Character width must be positive. ^13(%s, line: %i).\n", file, line);
            return;
        }
        m_widths[code] = width;
    } else {
        Console().PrintError("Unknown Command ^13(%s, line: %i).\n", file, line);
    }
}

// Cells run row by row from the top of the texture, where v is 1. For example, c = FONT_GRID + 2
// is row 1, column 2, with vTop = 1 - 1/FONT_GRID. Corners are stored top-left, bottom-left,
// top-right, bottom-right, the order BuildText writes its quad corners in.
void CFont::ComputeGlyphs()
{
    for (int c = 0; c < FONT_NUM_CHARS; ++c) {
        const int row = c / FONT_GRID;
        const int column = c % FONT_GRID;
        // Half the character's width in cells: glyphs sit centred in their cell.
        const float half = 8.0f * static_cast<float>(m_widths[c]) / static_cast<float>(m_mapWidth);
        const float u0 = (column + 0.5f - half) / FONT_GRID;
        const float u1 = (column + 0.5f + half) / FONT_GRID;
        const float vTop = 1.0f - static_cast<float>(row) / FONT_GRID;
        const float vBottom = 1.0f - static_cast<float>(row + 1) / FONT_GRID;
        const float glyph[8] = {u0, vTop, u0, vBottom, u1, vTop, u1, vBottom};
        std::memcpy(m_glyphs[c], glyph, sizeof(glyph));
    }
}

// Positions are in map pixels: x advances by each character's width, and y moves down one
// lineHeight per newline. The return value is the number of quads written, at most FONT_MAX_TEXT.
int CFont::BuildText(const char* text, float lineHeight, const float startColor[4])
{
    float color[4] = {startColor[0], startColor[1], startColor[2], startColor[3]};
    float remembered[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float penX = 0.0f;
    float top = 0.0f;
    float bottom = lineHeight;
    int quads = 0;

    for (const char* p = text; *p && quads < FONT_MAX_TEXT; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (b == '\n') {
            penX = 0.0f;
            top = bottom;
            bottom += lineHeight;
            continue;
        }
        // "^5" and "^12" select colours 5 and 12, while "^1x" selects colour 1. "^*" restores the
        // colour saved by the most recent code, so only one level is kept. Any other character
        // after a caret lets the caret draw as itself.
        if (b == '^') {
            const char next = p[1];
            if (next >= '0' && next <= '9') {
                int code = next - '0';
                int consumed = 1;
                if (next == '1' && p[2] >= '0' && p[2] <= '9') {
                    code = 10 + (p[2] - '0');
                    consumed = 2;
                }
                // A font without a caret glyph shows codes as nothing at all.
                if (m_widths['^'] != 0) {
                    std::memcpy(remembered, color, sizeof(color));
                    color[0] = g_consoleColors[code].r;
                    color[1] = g_consoleColors[code].g;
                    color[2] = g_consoleColors[code].b;
                }
                p += consumed;
                continue;
            }
            if (next == '*') {
                std::memcpy(color, remembered, sizeof(color));
                ++p;
                continue;
            }
            if (next == '^')
                ++p; // one caret is drawn for two
        }

        const int width = m_widths[b];
        // A zero-width character does not advance the pen either.
        if (width == 0)
            continue;
        const float* glyph = m_glyphs[b];
        const float xs[4] = {penX, penX, penX + width, penX + width};
        const float ys[4] = {top, bottom, top, bottom};
        vertex_t* corner = m_vertices + quads * 4;
        for (int i = 0; i < 4; ++i) {
            corner[i].position[0] = xs[i];
            corner[i].position[1] = ys[i];
            corner[i].position[2] = 0.0f;
            corner[i].texCoord[0] = glyph[i * 2];
            corner[i].texCoord[1] = glyph[i * 2 + 1];
            std::memcpy(corner[i].color, color, sizeof(color));
        }
        penX += width;
        ++quads;
    }
    return quads;
}

// --- Cache --------------------------------------------------------------

CFontCache::CFontCache() : m_empty(new CFont) {}

CFontCache::~CFontCache()
{
    Clear();
    delete m_empty;
}

CFont* CFontCache::GetFont(const char* name)
{
    std::string key(name ? name : "");
    // Lowercasing makes lookups ignore case. The key is also the path the new font opens.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key.empty())
        return m_empty;
    auto found = m_fonts.find(key);
    if (found != m_fonts.end())
        return found->second;
    // A font whose file failed to open is still cached, so its error is printed only once until
    // Clear.
    CFont* font = new CFont(key.c_str());
    m_fonts[key] = font;
    return font;
}

void CFontCache::Clear()
{
    // Any CFont pointer handed out earlier dangles after this call.
    for (auto& entry : m_fonts)
        delete entry.second;
    m_fonts.clear();
}

// --- Drawing ------------------------------------------------------------

void DrawText(CFont* font, float x, float y, float w, float h, const char* format, ...)
{
    const GLFunctions& gl = GL();
    // A font without a shader or a vertex buffer draws nothing.
    if (!format || !font || !font->GetShader() || !font->GetVertexBuffer())
        return;
    char text[FONT_MAX_TEXT];
    va_list args;
    va_start(args, format);
    const int length = CLocale_VFormat(text, sizeof(text), format, args);
    va_end(args);
    // For example, a text that formats to FONT_MAX_TEXT characters or more is not drawn at all.
    if (length < 0 || length >= FONT_MAX_TEXT)
        return; // a cut text would draw something other than what was asked

    // A full map cell is w x scale units wide; glyph x positions are in font pixels.
    const float scaleX = w * font->GetScaleX() / static_cast<float>(font->GetMapWidth()) * FONT_GRID;
    const float lineHeight = h * font->GetScaleY();
    float color[4];
    // The current GL colour becomes the starting vertex colour, so callers tint text with their
    // usual colour call.
    gl.GetFloatv(GL_CURRENT_COLOR, color);
    const int quads = font->BuildText(text, lineHeight, color);

    VertexBuffer* buffer = font->GetVertexBuffer();
    // Only the quads just built are uploaded, 4 vertices each.
    buffer->Update(font->GetVertices(), static_cast<size_t>(quads) * 4 * sizeof(vertex_t));
    buffer->Bind();
    gl.PushMatrix();
    gl.Translatef(x, y, 0.0f);
    // Only x is scaled, because BuildText already gave y in lineHeight units. A z scale of 0
    // flattens the quads into the plane at the translated position.
    gl.Scalef(scaleX, 1.0f, 0.0f);
    gl.EnableClientState(GL_COLOR_ARRAY);
    Shader* shader = font->GetShader();
    shader->Begin();
    while (shader->NextPass()) {
        shader->CurrentPass()->Apply();
        // The pass is still applied and advanced when there are no quads, so the shader always
        // runs through all of its passes. Each quad takes 6 indices.
        if (quads > 0)
            buffer->Draw(quads * 6);
        shader->AdvancePass();
    }
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.PopMatrix();
    buffer->Unbind();
}
