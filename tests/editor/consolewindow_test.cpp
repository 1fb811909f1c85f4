// The console window: the engine's log with colour codes turned into colours,
// and the input line that runs typed lines, recalls them and completes them.
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "consolewindow.h"
#include "core/console.h"
#include "editortest.h"

namespace {

// Turns a console colour entry's float channels into bytes by scaling by 255 and truncating, e.g.
// 0.5 gives 127; this is the colour expected on text of that code.
wxColour CodeColour(int code)
{
    const ConsoleColor& c = g_consoleColors[code];
    return wxColour(static_cast<unsigned char>(c.r * 255.0f), static_cast<unsigned char>(c.g * 255.0f),
                    static_cast<unsigned char>(c.b * 255.0f));
}

// Each test gets a fresh host frame with a CConsole inside it; m_start marks where the test's own
// text begins, so the log already shown is ignored.
class ConsoleWindowTest : public CEditorTest {
protected:
    void SetUp() override
    {
        CEditorTest::SetUp();
        m_host = new wxFrame(nullptr, wxID_ANY, "console host");
        // The console is a child of the host, so destroying the host destroys the console too.
        m_console = new CConsole(m_host);
        m_console->Show();
        m_host->Show();
    }
    void TearDown() override
    {
        // A test may already have destroyed the host and cleared the pointer.
        if (m_host)
            m_host->Destroy();
        // Destroy is deferred; pumping lets it finish before the base teardown.
        Pump();
        CEditorTest::TearDown();
    }
    // Text appended by this test only.
    wxString NewText() { return m_console->GetTextControl()->GetValue().Mid(m_start); }
    // NewText and ColourAt count from this position, so positions in a test are relative to the
    // text it added.
    void Begin() { m_start = m_console->GetTextControl()->GetLastPosition(); }
    wxColour ColourAt(long position)
    {
        wxTextAttr style;
        EXPECT_TRUE(m_console->GetTextControl()->GetStyle(m_start + position, style));
        return style.GetTextColour();
    }

    // Real key presses into the input line, through the X server.
    void Type(const char* text)
    {
        FocusInput();
        // The simulator sends real key events through the display server, so the input line must
        // have the focus first, and Pump delivers them.
        wxUIActionSimulator keys;
        keys.Text(text);
        Pump();
    }
    void Press(int key)
    {
        FocusInput();
        wxUIActionSimulator keys;
        keys.Char(key);
        Pump();
    }
    void FocusInput()
    {
        // Raising the host lets the window manager give it keyboard focus, which SetFocus alone
        // may not get.
        m_host->Raise();
        m_console->GetInputControl()->SetFocus();
        ASSERT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == m_console->GetInputControl(); }))
            << "the input line never got the focus";
    }
    wxString Input() { return m_console->GetInputControl()->GetValue(); }

    wxFrame* m_host = nullptr;
    CConsole* m_console = nullptr;
    long m_start = 0;
};

TEST_F(ConsoleWindowTest, ShowsEverythingLoggedBeforeItExisted)
{
    // The banner printed at start-up, before any window.
    const wxString text = m_console->GetTextControl()->GetValue();
    // The banner was printed before this window existed, so finding it shows the log is replayed;
    // no "^6" in it shows colour codes are stripped in the replay too.
    EXPECT_NE(text.Find("==== Initializing Widgets ===="), wxNOT_FOUND);
    EXPECT_NE(text.Find("- Build: wxWidgets"), wxNOT_FOUND) << text.Right(300);
    EXPECT_EQ(text.Find("^6"), wxNOT_FOUND);
    EXPECT_EQ(m_console->GetName(), "Console Frame");
    EXPECT_EQ(m_console->GetTitle(), "Console");
    EXPECT_EQ(m_console->GetMinSize(), wxSize(400, 200));
    EXPECT_EQ(m_console->GetTextControl()->GetName(), "text");
    EXPECT_TRUE(m_console->GetTextControl()->IsMultiLine());
    EXPECT_FALSE(m_console->GetTextControl()->IsEditable());
}

TEST_F(ConsoleWindowTest, PrintedMessagesArriveAsTheyArePrinted)
{
    Begin();
    // The check follows without a Pump: printed text reaches the control synchronously.
    Console().Print("first %d\n", 1);
    EXPECT_EQ(NewText(), "first 1\n");
    Console().PrintError("broken\n");
    EXPECT_EQ(NewText(), "first 1\nError: broken\n");
    // "first 1\n" is 8 characters, so position 8 is the "E" of "Error".
    EXPECT_EQ(ColourAt(8), CodeColour(1)); // "Error" in red
}

TEST_F(ConsoleWindowTest, ColourCodesBecomeColoursAndOnlyTheirTextShows)
{
    struct Case {
        const char* input;
        const char* shown;
        long position; // a character of the shown text
        int colour;    // the colour code it must have, -1: not checked
    };
    // Two-digit codes such as ^19 and ^10 are read whole; a lone code shows nothing; "^^" shows
    // one caret; "^*" vanishes with its caret; a trailing caret and an unknown letter after a
    // caret stay as they are. In the second case position 10 is the "x", after ^13.
    const Case cases[] = {
        {"^1Error", "Error", 0, 1},
        {" ^5- ^15Build: ^13x\n", " - Build: x\n", 10, 13},
        {" ^5- ^15Build", " - Build", 3, 15},
        {"^19z", "z", 0, 19},
        {"^10z", "z", 0, 10},
        {"^1", "", 0, -1},
        {"^1x", "x", 0, 1},
        {"a^^b", "a^b", 1, -1},
        {"^^3", "^3", 1, -1},
        {"x^*y", "xy", 1, -1},
        {"end^", "end^", 3, -1},
        {"^q", "^q", 0, -1},
        {"^7grey^0black", "greyblack", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Each case starts from code 15, so no colour is carried over from the case before.
        m_console->AppendColouredText("^15");
        Begin();
        m_console->AppendColouredText(c.input);
        EXPECT_EQ(NewText(), wxString(c.shown));
        if (c.colour >= 0) {
            EXPECT_EQ(ColourAt(c.position), CodeColour(c.colour));
        }
    }
}

TEST_F(ConsoleWindowTest, TypedLinesRunAndUpAndDownWalkTheirHistory)
{
    Begin();
    Type("Echo hi");
    Press(WXK_RETURN);
    // The typed line is echoed with a ">" prefix before the command's own output.
    EXPECT_EQ(NewText(), ">Echo hi\nhi\n");
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(Console().GetHistory().front(), "Echo hi");

    Type("Echo \"two words\"");
    Press(WXK_RETURN);
    EXPECT_TRUE(NewText().EndsWith(">Echo \"two words\"\ntwo words\n")) << NewText();

    struct Step {
        int key;
        const char* input; // the input line after the key
    };
    // Up walks from the newest line to older ones; Down walks back, past the newest line to an
    // empty input, and stays empty when pressed again.
    const Step steps[] = {
        {WXK_UP, "Echo \"two words\""}, {WXK_UP, "Echo hi"}, {WXK_DOWN, "Echo \"two words\""},
        {WXK_DOWN, ""},                 {WXK_DOWN, ""},        {WXK_UP, "Echo \"two words\""},
    };
    for (const Step& step : steps) {
        Press(step.key);
        EXPECT_EQ(Input(), step.input) << "after key " << step.key;
    }
    // A recalled line runs again as it stands.
    Begin();
    // The steps left the input on "Echo \"two words\"", so this Up moves to the older "Echo hi".
    Press(WXK_UP);
    Press(WXK_RETURN);
    EXPECT_EQ(NewText(), ">Echo hi\nhi\n");
}

TEST_F(ConsoleWindowTest, TabCompletesFromTheRegistryAndKeepsTheFocus)
{
    struct Case {
        const char* typed;
        const char* completed;
        const char* listed; // a candidate printed when several remain; null for none
    };
    // Matching ignores case and completions gain a leading "/"; with several candidates
    // ("Screenshot", "ScreenshotPNG") the input gets their common part and the candidates are
    // printed; no match leaves the typed text alone.
    const Case cases[] = {
        {"colort", "/ColorTable", nullptr},
        {"ech", "/Echo", nullptr},
        {"screensh", "/Screenshot", "ScreenshotPNG"},
        {"nosuchcommand", "nosuchcommand", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // ChangeValue clears the line without sending a text-changed event.
        m_console->GetInputControl()->ChangeValue(wxString());
        Type(c.typed);
        ASSERT_EQ(Input(), c.typed);
        Begin();
        Press(WXK_TAB);
        EXPECT_EQ(Input(), c.completed);
        EXPECT_EQ(wxWindow::FindFocus(), m_console->GetInputControl());
        // The caret must sit at the end of the completed text.
        EXPECT_EQ(m_console->GetInputControl()->GetInsertionPoint(), Input().length());
        if (c.listed) {
            EXPECT_NE(NewText().Find(c.listed), wxNOT_FOUND) << NewText();
        }
    }
}

TEST_F(ConsoleWindowTest, ADestroyedWindowNoLongerListens)
{
    // The count is taken with the window present, so other listeners do not affect the check.
    const size_t withWindow = Console().GetPrintSignal().GetNumConnections();
    m_host->Destroy();
    m_host = nullptr;
    Pump();
    // Destroying the host removes exactly the one connection its console made.
    EXPECT_EQ(Console().GetPrintSignal().GetNumConnections(), withWindow - 1);
    // Printing now reaches no freed window (AddressSanitizer watches).
    Console().Print("after the window\n");

    // A second window connects once and sees the line printed before it.
    wxFrame* host = new wxFrame(nullptr, wxID_ANY, "second");
    CConsole* console = new CConsole(host);
    EXPECT_EQ(Console().GetPrintSignal().GetNumConnections(), withWindow);
    // The new window shows a line printed while no console window existed.
    EXPECT_NE(console->GetTextControl()->GetValue().Find("after the window"), wxNOT_FOUND);
    host->Destroy();
    Pump();
}

} // namespace
