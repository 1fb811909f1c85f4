// The console's in-engine view: the newest log lines and the input line drawn
// over the top of the window with a bitmap font.
//
// The renderer draws it at the end of every frame while the console is open,
// and the console itself (through the view hooks the renderer installs) after
// every print in immediate-draw mode. Nothing is drawn unless a font is
// attached and the renderer is initialised; no font is attached by default.
// The view is CONSOLEVIEW_LINE_HEIGHT pixels per display line of the console,
// the last line holding the prompt, the input line and the blinking cursor.
// GL thread only.
#pragma once

class CTextFace;
class Shader;

#define CONSOLEVIEW_CURSOR_OVERWRITE 131 // character drawn as the cursor in overwrite mode

// The font of the view (null: the view draws nothing). Not owned.
void ConsoleView_SetFont(CTextFace* font);
CTextFace* ConsoleView_GetFont();
// A shader for the background (null: a translucent black rectangle). Not owned.
void ConsoleView_SetBackground(Shader* shader);

// Draws the view in the renderer's 2D mode.
void ConsoleView_Draw();
// The console's hooks: an orthographic projection covering the window and the
// console area with depth testing off; and draw-then-swap for immediate mode.
void ConsoleView_SetupImmediate();
void ConsoleView_DrawAndSwap();
