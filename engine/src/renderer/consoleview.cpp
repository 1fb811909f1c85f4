/*
 * Draws the engine console over the top of the window: a background strip as tall as the console's
 * display lines, the log lines above a prompt row, the scrolled input text and a blinking cursor.
 * The font and background shader are process-wide pointers set from outside, and Draw does nothing
 * until a font is set and the renderer is initialised. SetupImmediate sets the projection the
 * console's immediate mode needs, and DrawAndSwap draws and presents in one step for that mode.
 */
#include "renderer/consoleview.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/clock.h"
#include "core/console.h"
#include "renderer/render2d.h"
#include "renderer/renderer.h"
#include "gl/statemanager.h"
#include "shader/shader.h"
#include "shader/shaderstage.h"

namespace {

CTextFace* s_font = nullptr;
Shader* s_background = nullptr;

} // namespace

void ConsoleView_SetFont(CTextFace* font)
{
    s_font = font;
}

CTextFace* ConsoleView_GetFont()
{
    return s_font;
}

void ConsoleView_SetBackground(Shader* shader)
{
    s_background = shader;
}

void ConsoleView_Draw()
{
    if (!s_font || !Renderer::GetInstance().GetInitialized())
        return;
    CEngineConsole& console = Console();
    StateManager& states = States();
    const int lines = console.GetNumDisplayLines();
    const float cell = static_cast<float>(console.GetCharWidth());
    const float lineHeight = static_cast<float>(console.GetLineHeight());
    // The strip spans the window width and lines * lineHeight pixels; for example, 20 lines of 16
    // pixels give a strip 320 pixels tall.
    const float area[2] = {static_cast<float>(GetScreenInfo().width), lines * lineHeight};
    const float origin[2] = {0.0f, 0.0f};
    const GLFunctions& gl = GL();

    // Every pass of the shader is applied and draws the same strip quad.
    if (s_background) {
        gl.Color4f(0.25f, 0.25f, 0.3f, 1.0f);
        s_background->Begin();
        while (s_background->NextPass()) {
            s_background->CurrentPass()->Apply();
            Renderer::GetInstance().DrawQuad(origin, area);
            s_background->AdvancePass();
        }
    } else {
        // Texturing is off so the quad is a flat colour, and 0.75 alpha under this blend function
        // lets the scene show through. Texturing comes back on for the text.
        states.SetTexture2D(false);
        states.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Color4f(0.0f, 0.0f, 0.0f, 0.75f);
        Renderer::GetInstance().DrawQuad(origin, area);
        states.SetTexture2D(true);
    }

    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Display line 0 sits above the top edge: the lines end one row early
    // to leave the last row to the prompt.
    for (int i = 1; i < lines; ++i)
        s_font->DrawString(0.0f, (i - 1) * lineHeight, cell, lineHeight, console.GetDisplayLine(i).c_str());

    const float promptY = (lines - 1) * lineHeight;
    s_font->DrawString(0.0f, promptY, cell, lineHeight, "^6>");
    const std::string& input = console.GetInput();
    const int width = console.GetLineWidth();
    int start = 0;
    // When the input is longer than the line width, the shown characters end at the cursor. With
    // width 10, 25 input characters and the cursor at 25, start is 15 and characters 15 to 24 are
    // shown.
    if (width > 0 && static_cast<int>(input.size()) > width)
        start = std::max(0, console.GetCursor() - width);
    // A negative width is taken as 0, so no input text is drawn.
    const std::string shown = input.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(width, 0)));
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    s_font->DrawString(cell, promptY, cell, lineHeight, shown.c_str());

    // Alpha follows a sine of the clock, going from 0 to 1 and back every 2*pi/0.01, about 628
    // clock units.
    const float alpha = static_cast<float>((std::sin(static_cast<double>(Clock_Now()) * 0.01) + 1.0) * 0.5);
    // The cursor sits one cell in, past the prompt, plus the measured width of the shown text
    // before it. Measuring through the font keeps it lined up with what DrawString drew.
    const float cursorX = cell + s_font->StringWidth(input.substr(static_cast<size_t>(start),
                                                                 static_cast<size_t>(console.GetCursor() - start)).c_str(), cell);
    states.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Color4f(1.0f, 1.0f, 1.0f, alpha);
    // Insert mode shows an underscore and overwrite mode the CONSOLEVIEW_CURSOR_OVERWRITE glyph,
    // each as a one-character string.
    const char cursor[2] = {console.GetInsertMode() ? '_' : static_cast<char>(CONSOLEVIEW_CURSOR_OVERWRITE), '\0'};
    s_font->DrawString(cursorX, promptY, cell, lineHeight, cursor);
    // Opaque white is left current for whatever draws next.
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void ConsoleView_SetupImmediate()
{
    const CEngineConsole& console = Console();
    const ScreenInfo& screen = GetScreenInfo();
    // The projection covers the larger of the window and the console's full text area, so nothing
    // is clipped. A 640-wide window with 100 columns of 8 pixels gives an 800-wide projection.
    const double width = std::max<double>(screen.width, console.GetLineWidth() * console.GetCharWidth());
    const double height = std::max<double>(screen.height, console.GetNumDisplayLines() * console.GetLineHeight());
    const GLFunctions& gl = GL();
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // Bottom and top are swapped so y grows downwards from the top left, as the view's coordinates
    // assume.
    gl.Ortho(0.0, width, height, 0.0, -1.0, 1.0);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    States().SetDepthTest(false);
}

void ConsoleView_DrawAndSwap()
{
    ConsoleView_Draw();
    Renderer::GetInstance().SwapWindow();
}
