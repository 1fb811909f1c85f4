/*
 * Tests the console's input line as driven by key events. Key builds a pressed InputEvent and
 * hands it to KeyEvent. Type sends each character as both key code and character, and Ctrl adds
 * the left-control modifier. SetUp rebuilds the console and installs a test clipboard, so paste
 * reads fixture-controlled text. The tests expect a 255-character input limit and a 32-entry
 * history.
 */
#include <gtest/gtest.h>

#include <SDL/SDL_keysym.h>

#include <string>

#include "core/clipboard.h"
#include "core/console.h"
#include "core/registry.h"
#include "support/testsupport.h"

namespace {

// Paste source. When m_hasText is false it reports no text and leaves the output string alone.
class CTestClipboard : public CClipboard {
public:
    bool GetText(std::string& text) override
    {
        if (!m_hasText)
            return false;
        text = m_text;
        return true;
    }
    std::string m_text;
    bool m_hasText = true;
};

class ConsoleKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Console().Free();
        Console().Initialize(65535, 255, 24, 64, 32);
        TestInitConsole();
        Console().SetClipboard(&m_clipboard);
    }
    // The clipboard is a fixture member destroyed after the test, so the console must stop
    // pointing at it.
    void TearDown() override { Console().SetClipboard(nullptr); }

    static void Key(int key, int character = 0, int modifiers = 0)
    {
        InputEvent event;
        event.type = INPUTEVENT_KEY_PRESSED;
        event.key = key;
        // The character field holds one byte. Passing 0 gives a key with no printable character,
        // as the cursor and control keys use.
        event.character = static_cast<uint8_t>(character);
        event.modifiers = modifiers;
        Console().KeyEvent(event);
    }
    static void Type(const std::string& text)
    {
        for (char c : text)
            Key(static_cast<unsigned char>(c), static_cast<unsigned char>(c));
    }
    static void Ctrl(int key) { Key(key, 0, KMOD_LCTRL); }

    CTestClipboard m_clipboard;
};

} // namespace

TEST_F(ConsoleKeysTest, EditingKeys)
{
    Type("helo");
    Key(SDLK_LEFT);
    Type("l");
    EXPECT_EQ(Console().GetInput(), "hello");
    EXPECT_EQ(Console().GetCursor(), 4);

    Key(SDLK_HOME);
    Key(SDLK_DELETE);
    EXPECT_EQ(Console().GetInput(), "ello");
    Key(SDLK_BACKSPACE); // cursor at 0: nothing
    EXPECT_EQ(Console().GetInput(), "ello");
    Key(SDLK_END);
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(Console().GetInput(), "ell");
    Key(SDLK_RIGHT); // already at the end
    EXPECT_EQ(Console().GetCursor(), 3);

    // Overwrite replaces at the cursor and extends at the end.
    Key(SDLK_INSERT);
    Key(SDLK_HOME);
    Type("ab");
    EXPECT_EQ(Console().GetInput(), "abl");
    Type("cd");
    EXPECT_EQ(Console().GetInput(), "abcd");
    Key(SDLK_INSERT);
    EXPECT_TRUE(Console().GetInsertMode());

    // Colour codes do not count in the display length; release events are ignored.
    Type("^5");
    // "abcd^5" is 6 characters, but the colour code is not counted, giving 4.
    EXPECT_EQ(Console().GetInputDisplayLength(), 4);
    InputEvent release;
    release.type = INPUTEVENT_KEY_RELEASED;
    release.key = 'x';
    release.character = 'x';
    Console().KeyEvent(release);
    EXPECT_EQ(Console().GetInput(), "abcd^5");
}

TEST_F(ConsoleKeysTest, InputStopsAtTheMaximumAndPasteIsCut)
{
    // 250 typed plus a 10-character paste would exceed 255, so only "01234" goes in.
    Type(std::string(250, 'a'));
    m_clipboard.m_text = "0123456789";
    Ctrl(SDLK_v);
    EXPECT_EQ(Console().GetInput().size(), 255u);
    EXPECT_EQ(Console().GetInput().substr(250), "01234");
    Type("z"); // full: ignored
    EXPECT_EQ(Console().GetInput().size(), 255u);
    EXPECT_EQ(Console().GetInput().back(), '4');
}

TEST_F(ConsoleKeysTest, PasteInsertsOrOverwritesAtTheCursor)
{
    Type("abcdef");
    Key(SDLK_HOME);
    Key(SDLK_RIGHT);
    m_clipboard.m_text = "XY";
    Ctrl(SDLK_v);
    EXPECT_EQ(Console().GetInput(), "aXYbcdef");
    // The cursor ends after the pasted text: 1 + 2 = 3.
    EXPECT_EQ(Console().GetCursor(), 3);

    Key(SDLK_INSERT); // overwrite
    Key(SDLK_END);
    // END then LEFT puts the cursor at 7 in the 8-character line. Overwrite replaces 'f' with '1'
    // and extends with "23".
    Key(SDLK_LEFT);
    m_clipboard.m_text = "123";
    Ctrl(SDLK_v);
    EXPECT_EQ(Console().GetInput(), "aXYbcde123");
    Key(SDLK_INSERT);

    m_clipboard.m_hasText = false; // no text: nothing happens
    Ctrl(SDLK_v);
    EXPECT_EQ(Console().GetInput(), "aXYbcde123");
}

// Undo swaps the line with the one kept before the last edit, so a second Ctrl-Z swaps back.
TEST_F(ConsoleKeysTest, UndoSwapsWithTheLineBeforeTheLastEdit)
{
    Type("abc");
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(Console().GetInput(), "ab");
    Ctrl(SDLK_z);
    EXPECT_EQ(Console().GetInput(), "abc");
    EXPECT_EQ(Console().GetCursor(), 3);
    Ctrl(SDLK_z);
    EXPECT_EQ(Console().GetInput(), "ab");
}

TEST_F(ConsoleKeysTest, HistoryKeepsThirtyTwoAndBrowsesNewestFirst)
{
    // 33 commands go through a history of 32, so the first one drops out. Stdout is captured
    // because each Echo prints.
    for (int i = 0; i < 33; ++i) {
        Type("Echo " + std::to_string(i));
        testing::internal::CaptureStdout();
        Key(SDLK_RETURN);
        testing::internal::GetCapturedStdout();
    }
    ASSERT_EQ(Console().GetHistory().size(), 32u);
    EXPECT_EQ(Console().GetHistory().front(), "Echo 32");
    EXPECT_EQ(Console().GetHistory().back(), "Echo 1"); // "Echo 0" dropped
    EXPECT_EQ(Console().GetInput(), "");
    // After Enter the undo line holds the command just run, while the input is cleared.
    EXPECT_EQ(Console().GetUndo(), "Echo 32");

    // History index 0 is the fresh line. Up moves to older entries and Down back toward 0, and 40
    // presses stop at the oldest entry.
    Key(SDLK_UP);
    EXPECT_EQ(Console().GetInput(), "Echo 32");
    Key(SDLK_UP);
    EXPECT_EQ(Console().GetInput(), "Echo 31");
    EXPECT_EQ(Console().GetCursor(), 7);
    Key(SDLK_DOWN);
    EXPECT_EQ(Console().GetInput(), "Echo 32");
    Key(SDLK_DOWN);
    EXPECT_EQ(Console().GetInput(), "");
    EXPECT_EQ(Console().GetHistoryIndex(), 0);
    for (int i = 0; i < 40; ++i)
        Key(SDLK_UP);
    EXPECT_EQ(Console().GetInput(), "Echo 1");
}

TEST_F(ConsoleKeysTest, EnterExecutesWithEcho)
{
    CConsoleCapture capture;
    Type("Echo typed");
    Key(SDLK_RETURN);
    ASSERT_GE(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0], "^6>^15Echo typed\n");
    EXPECT_EQ(capture.Messages()[1], "typed\n");
}

// Completion replaces "cmdl" with "/cmdlist" and puts the cursor after its 8 characters.
TEST_F(ConsoleKeysTest, TabCompletesAndMovesTheCursorToTheEnd)
{
    CConsoleCapture capture;
    Type("cmdl");
    Key(SDLK_TAB);
    EXPECT_EQ(Console().GetInput(), "/cmdlist");
    EXPECT_EQ(Console().GetCursor(), 8);
}

TEST_F(ConsoleKeysTest, ScrollKeys)
{
    // With 24 display lines, offset 1 shows the newest line at the bottom. PageUp and Ctrl-Up move
    // one line, Ctrl-PageUp and Ctrl-PageDown move 23 (2 to 25 and back), and nothing goes below
    // 1.
    for (int i = 0; i < 100; ++i)
        Console().Print("line %i\n", i);
    EXPECT_EQ(Console().GetDisplayLine(23), "line 99");
    Key(SDLK_PAGEUP);
    EXPECT_EQ(Console().GetScrollOffset(), 2);
    EXPECT_EQ(Console().GetDisplayLine(23), "line 98");
    Ctrl(SDLK_PAGEUP);
    EXPECT_EQ(Console().GetScrollOffset(), 25);
    Ctrl(SDLK_UP);
    EXPECT_EQ(Console().GetScrollOffset(), 26);
    Ctrl(SDLK_DOWN);
    Ctrl(SDLK_PAGEDOWN);
    EXPECT_EQ(Console().GetScrollOffset(), 2);
    Ctrl(SDLK_PAGEDOWN);
    EXPECT_EQ(Console().GetScrollOffset(), 1);
    Key(SDLK_PAGEDOWN); // stays at 1
    EXPECT_EQ(Console().GetScrollOffset(), 1);

    Ctrl(SDLK_HOME); // the oldest text at the top
    EXPECT_EQ(Console().GetDisplayLine(0), "line 0");
    EXPECT_EQ(Console().GetDisplayLine(23), "line 23");
    Ctrl(SDLK_END);
    EXPECT_EQ(Console().GetScrollOffset(), 1);
}

TEST_F(ConsoleKeysTest, EscapeAndBackquoteToggleTheView)
{
    EXPECT_FALSE(Console().IsVisible());
    // The backquote toggles only with its '`' character set. Escape hides the console and clears
    // the input.
    Key(SDLK_BACKQUOTE, '`');
    EXPECT_TRUE(Console().IsVisible());
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Console().IsVisible());
    EXPECT_EQ(Console().GetInput(), "");
}
