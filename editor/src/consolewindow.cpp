/*
 * Builds the dockable console: a read-only black log with a single-line input below it. The log
 * starts with the console's existing text and then receives every print through a signal slot. All
 * text passes through a parser of caret colour codes. The input runs lines on Enter, walks the
 * console history with Up and Down through m_historyIndex, and completes on Tab through the
 * registry.
 */
#include "consolewindow.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/console.h"
#include "core/registry.h"

namespace {

const wxSize CONSOLE_SIZE(400, 200); // initial and minimum size

// Engine text is 8-bit: UTF-8 when it is valid, else read byte for byte.
wxString FromEngineText(const std::string& text)
{
    wxString converted = wxString::FromUTF8(text.c_str());
    // FromUTF8 gives an empty string for invalid UTF-8. A non-empty input that converts to nothing
    // is therefore read again as Latin-1, one character per byte.
    if (converted.empty() && !text.empty())
        converted = wxString(text.c_str(), wxConvISO8859_1);
    return converted;
}

} // namespace

CConsole::CConsole(wxWindow* parent)
    : CDockWindow(parent, wxID_ANY, "Console", wxDefaultPosition, CONSOLE_SIZE, "Console Frame"), m_parent(parent)
{
    SetMinSize(CONSOLE_SIZE);
    wxPanel* client = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                                  "panel");
    const wxFont fixedPitch(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
    m_text = new wxTextCtrl(client, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_NOHIDESEL, wxDefaultValidator, "text");
    m_text->SetBackgroundColour(*wxBLACK);
    m_text->SetDefaultStyle(wxTextAttr(*wxWHITE, *wxBLACK, fixedPitch));
    // Tab completes instead of moving the focus.
    m_input = new wxTextCtrl(client, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator, "input");
    m_input->SetFont(fixedPitch);
    m_input->SetMaxLength(Console().GetInputMaximum());
    m_input->Bind(wxEVT_TEXT_ENTER, &CConsole::OnInputEnter, this);
    m_input->Bind(wxEVT_KEY_DOWN, &CConsole::OnInputKey, this);

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_text, 1, wxEXPAND);
    sizer->Add(m_input, 0, wxEXPAND);
    client->SetSizer(sizer);

    m_connection = NewSlot(this, &CConsole::AppendColouredText);
    Console().GetPrintSignal().Connect(m_connection);
    // Catches up on text printed before this window existed; from here on, the slot appends each
    // new print.
    AppendColouredText(Console().GetText());

    SetClient(client);
}

CConsole::~CConsole()
{
    // The signal outlives this window: the slot forgets us, leaves the signal,
    // and its last reference goes to the collector.
    m_connection->ClearTarget();
    Console().GetPrintSignal().Disconnect(m_connection);
    m_connection->Release();
}

void CConsole::SetTextColour(int code)
{
    // code is 0 to 19 as AppendColouredText produces it. Colour components are taken as 0 to 1 and
    // scaled to bytes, and the background is set again so that text stays on black.
    const ConsoleColor& colour = g_consoleColors[code];
    wxTextAttr style = m_text->GetDefaultStyle();
    style.SetTextColour(wxColour(static_cast<unsigned char>(colour.r * 255.0f),
                                 static_cast<unsigned char>(colour.g * 255.0f),
                                 static_cast<unsigned char>(colour.b * 255.0f)));
    style.SetBackgroundColour(*wxBLACK);
    m_text->SetDefaultStyle(style);
}

void CConsole::AppendColouredText(const char* text)
{
    std::string run;
    auto flush = [&]() {
        if (run.empty())
            return;
        m_text->AppendText(FromEngineText(run));
        run.clear();
    };
    // ^ followed by a digit sets a colour, and ^1 followed by another digit gives 10 to 19. ^^
    // prints one caret, ^* is dropped entirely, any other ^x prints both characters, and a
    // trailing ^ prints as is. For example, "a^12b^^c" prints a, switches to colour 12, then
    // prints b^c.
    for (const char* p = text; *p; ++p) {
        if (*p != '^' || p[1] == '\0') {
            run += *p;
            continue;
        }
        const char next = p[1];
        if (next >= '0' && next <= '9') {
            int code = next - '0';
            ++p;
            if (code == 1 && p[1] >= '0' && p[1] <= '9') {
                code = 10 + (p[1] - '0');
                ++p;
            }
            // The pending run is flushed before the colour changes, so it keeps the colour it was
            // written in.
            flush();
            SetTextColour(code);
        } else if (next == '^') {
            run += '^';
            ++p;
        } else if (next == '*') {
            ++p;
        } else {
            run += '^';
        }
    }
    flush();
    m_text->Refresh();
}

void CConsole::SetInput(const wxString& text)
{
    m_input->ChangeValue(text);
    m_input->SetInsertionPointEnd();
}

void CConsole::ShowHistoryEntry()
{
    const auto& history = Console().GetHistory();
    // m_historyIndex counts from 1 for history[0]; 0 means no entry is shown, and then the input
    // is left alone.
    if (m_historyIndex >= 1 && m_historyIndex <= static_cast<int>(history.size()))
        SetInput(FromEngineText(history[m_historyIndex - 1]));
}

void CConsole::OnInputEnter(wxCommandEvent&)
{
    const std::string line = m_input->GetValue().utf8_string();
    // History browsing restarts, so the next Up shows history[0] again.
    m_input->ChangeValue(wxString());
    m_historyIndex = 0;
    // The line may print, and printing appends to this window's log.
    Console().ExecuteLine(line.c_str(), true);
}

void CConsole::OnInputKey(wxKeyEvent& event)
{
    // Modified keys keep their usual meaning (the frame's accelerators, editing).
    if (event.GetModifiers() != wxMOD_NONE) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        // Up stops at the last entry and shows that entry again; with an empty history it shows
        // nothing.
        if (m_historyIndex < static_cast<int>(Console().GetHistory().size()))
            ++m_historyIndex;
        ShowHistoryEntry();
        return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        // Down from entry 1, or from 0, clears the input and leaves history browsing.
        if (m_historyIndex < 2) {
            m_historyIndex = 0;
            SetInput(wxString());
        } else {
            --m_historyIndex;
            ShowHistoryEntry();
        }
        return;
    case WXK_TAB: {
        std::string line = m_input->GetValue().utf8_string();
        // Complete rewrites line in place, limited to the input maximum plus one. The result
        // replaces the input, with the caret at its end.
        Registry().Complete(line, Console().GetInputMaximum() + 1);
        SetInput(FromEngineText(line));
        return;
    }
    default:
        // Other unmodified keys reach the text control as usual.
        event.Skip();
    }
}
