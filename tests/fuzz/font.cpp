// Font files (.font) as text drawing asks for them: the font cache's GetFont,
// which reads the file through the file system and names its shader, then
// the layout of a text in it. With no GL capabilities the font's vertex
// buffer is a client-side array, so nothing needs a context.
#include "fuzz/fuzzsupport.h"
#include "gui/font.h"
#include "shader/shadermanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_started = (FuzzStart(), Shaders().Initialize(), true);
    (void)s_started;
    FuzzWriteFile("fuzz.font", data, size);
    CFont* font = GetFont("fuzz.font");
    // Lay out every character code once, colour codes and line feeds included.
    char text[FONT_NUM_CHARS];
    for (int i = 0; i < FONT_NUM_CHARS - 1; ++i)
        text[i] = static_cast<char>(i + 1);
    text[FONT_NUM_CHARS - 1] = '\0';
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    font->BuildText(text, 16.0f * font->GetScaleY(), white);
    font->StringWidth(text, font->GetCellWidth());
    CFontCache::GetInstance().Clear();
    Shaders().Clear();
    Shaders().Initialize();
    return 0;
}
