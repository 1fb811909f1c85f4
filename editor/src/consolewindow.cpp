#include "consolewindow.h"

#include <wx/textctrl.h>

#include "core/console.h"

namespace {

const wxSize CONSOLE_SIZE(400, 200); // initial and minimum size

} // namespace

CConsole::CConsole(wxWindow* parent)
    : CDockWindow(parent, wxID_ANY, "Console", wxDefaultPosition, CONSOLE_SIZE, "Console Frame"), m_parent(parent)
{
    SetMinSize(CONSOLE_SIZE);
    m_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_NOHIDESEL, wxDefaultValidator, "text");
    m_text->SetBackgroundColour(*wxBLACK);
    m_text->SetDefaultStyle(wxTextAttr(*wxWHITE, *wxBLACK, wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE))));

    m_connection = NewSlot(this, &CConsole::AppendColouredText);
    Console().GetPrintSignal().Connect(m_connection);
    AppendColouredText(Console().GetText());

    SetClient(m_text);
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
        // Engine text is 8-bit: UTF-8 when it is valid, else read byte for byte.
        wxString converted = wxString::FromUTF8(run.c_str());
        if (converted.empty())
            converted = wxString(run.c_str(), wxConvISO8859_1);
        m_text->AppendText(converted);
        run.clear();
    };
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
