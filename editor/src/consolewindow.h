// CConsole: the dock window titled "Console" that mirrors the engine's log
// and takes console lines.
//
// A read-only rich text area, white on black in a fixed-pitch font, over a
// one-line input field. At construction the text area shows everything the
// engine console already holds and then receives every message as it is
// printed, through the console's print signal; the ^N colour codes become text
// colours (the console's colour table), "^^" shows one caret and "^*" nothing.
//
// The input field runs its line through the engine console on Enter (echoed
// and kept in the console's history, exactly as the in-engine console runs a
// typed line), steps through that history with Up and Down, and completes the
// line with Tab through the registry's completion.
//
// The window holds one connection to the print signal and gives it up when
// destroyed, so printing after the window is gone reaches nobody. It must be
// destroyed before the engine console is freed. User-interface thread only.
#pragma once

#include "core/sigslot.h"
#include "docking/dockwindow.h"

class wxKeyEvent;
class wxCommandEvent;
class wxTextCtrl;

class CConsole : public CDockWindow {
public:
    explicit CConsole(wxWindow* parent);
    ~CConsole() override;

    // Appends engine text, turning colour codes into text colours.
    void AppendColouredText(const char* text);

    wxTextCtrl* GetTextControl() const { return m_text; }
    wxTextCtrl* GetInputControl() const { return m_input; }

private:
    void SetTextColour(int code);
    void OnInputEnter(wxCommandEvent& event);
    void OnInputKey(wxKeyEvent& event);
    // Puts the history entry m_historyIndex (1 newest) into the input field.
    void ShowHistoryEntry();
    void SetInput(const wxString& text);

    wxTextCtrl* m_text;                                // the log, in the client panel
    wxTextCtrl* m_input;                               // the line being typed, below the log
    wxWindow* m_parent;                                // the main frame
    CMemberSlot<CConsole, const char*>* m_connection;  // one reference held by the print signal
    int m_historyIndex = 0;                            // 0 not browsing, k = history entry k (1 newest)
};
