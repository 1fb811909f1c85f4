/*
 * Keeps the registered canvases in a vector searched linearly. Each entry has a pending flag:
 * ResetAll sets it for hidden canvases, and ResetIfPending or a later visible ResetAll clears it.
 */
#include "canvasstates.h"

#include <vector>

#include <wx/glcanvas.h>

#include "gl/statemanager.h"

namespace {

struct CanvasState {
    wxGLCanvas* canvas;
    wxGLContext* context;
    uint32_t record;      // state manager record index
    bool pending;         // a reset is owed to the next frame
};

std::vector<CanvasState> s_canvases;

CanvasState* Find(const wxGLCanvas* canvas)
{
    for (CanvasState& entry : s_canvases)
        if (entry.canvas == canvas)
            return &entry;
    return nullptr;
}

void ResetSelected()
{
    States().ResetState();
    States().ResetBindings();
}

} // namespace

void CanvasStates_Register(wxGLCanvas* canvas, wxGLContext* context, uint32_t record)
{
    // Registering a canvas again replaces its pair and keeps its pending flag, so no canvas is
    // listed twice.
    if (CanvasState* entry = Find(canvas)) {
        entry->context = context;
        entry->record = record;
        return;
    }
    s_canvases.push_back({canvas, context, record, false});
}

void CanvasStates_Unregister(wxGLCanvas* canvas)
{
    for (size_t i = 0; i < s_canvases.size(); ++i)
        if (s_canvases[i].canvas == canvas) {
            s_canvases.erase(s_canvases.begin() + i);
            return;
        }
}

void CanvasStates_ResetAll(wxGLCanvas* current)
{
    for (CanvasState& entry : s_canvases) {
        if (!entry.canvas->IsShownOnScreen()) {
            entry.pending = true;
            continue;
        }
        // The context is made current before its record is selected and reset, so the reset's GL
        // calls reach the context that the record describes.
        entry.canvas->SetCurrent(*entry.context);
        States().SetContext(entry.record);
        ResetSelected();
        entry.pending = false;
    }
    // The loop leaves the last visible canvas's context current, and this restores the caller's. A
    // hidden current canvas gets only its record selected.
    if (CanvasState* entry = Find(current)) {
        if (current->IsShownOnScreen())
            current->SetCurrent(*entry->context);
        States().SetContext(entry->record);
    }
}

void CanvasStates_ResetIfPending(wxGLCanvas* canvas)
{
    CanvasState* entry = Find(canvas);
    if (!entry || !entry->pending)
        return;
    // There is no SetCurrent here, because the caller already has this canvas's context current.
    States().SetContext(entry->record);
    ResetSelected();
    entry->pending = false;
}

bool CanvasStates_IsPending(const wxGLCanvas* canvas)
{
    const CanvasState* entry = Find(canvas);
    return entry && entry->pending;
}
