// The editor's OpenGL canvases and their render-state records.
//
// Each editor canvas draws with a GL context of its own (sharing textures,
// shaders and buffers with the preview's) and owns one record of the render
// state manager, which has to describe exactly that context: the manager
// compares requests with the record and skips GL calls it thinks redundant,
// so a record reset while another context was current would lie from then on.
//
// Canvases register their (context, record) pair once the record exists.
// ResetAll puts every registered context into the engine's default state
// together with its record, each with its own context current. A canvas that
// is not on screen cannot be made current: it is marked, and resets itself at
// the start of its next frame (ResetIfPending). User-interface thread only.
#pragma once

#include <cstdint>

class wxGLCanvas;
class wxGLContext;

void CanvasStates_Register(wxGLCanvas* canvas, wxGLContext* context, uint32_t record);
void CanvasStates_Unregister(wxGLCanvas* canvas);
// Resets every registered record with its context; then makes current's
// context current again and selects its record (when current is registered).
void CanvasStates_ResetAll(wxGLCanvas* current);
// With the canvas's context current: the reset ResetAll had to leave for later.
void CanvasStates_ResetIfPending(wxGLCanvas* canvas);
// True while the canvas still owes a reset.
bool CanvasStates_IsPending(const wxGLCanvas* canvas);
