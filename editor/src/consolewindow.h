// CConsole: the dock window titled "Console" that mirrors the engine's log.
//
// A read-only rich text area, white on black in a fixed-pitch font. At
// construction it shows everything the engine console already holds and then
// receives every message as it is printed, through the console's print
// signal; the ^N colour codes become text colours (the console's colour
// table), "^^" shows one caret and "^*" nothing. There is no input line.
//
// The window holds one connection to the print signal and gives it up when
// destroyed, so printing after the window is gone reaches nobody. It must be
// destroyed before the engine console is freed. User-interface thread only.
#pragma once

#include "core/sigslot.h"
#include "docking/dockwindow.h"

class wxTextCtrl;

class CConsole : public CDockWindow {
public:
    explicit CConsole(wxWindow* parent);
    ~CConsole() override;

    // Appends engine text, turning colour codes into text colours.
    void AppendColouredText(const char* text);

    wxTextCtrl* GetTextControl() const { return m_text; }

private:
    void SetTextColour(int code);

    wxTextCtrl* m_text;                                // the client, a child of this window
    wxWindow* m_parent;                                // the main frame
    CMemberSlot<CConsole, const char*>* m_connection;  // one reference held by the print signal
};
