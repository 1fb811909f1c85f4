#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/console.h"
#include "core/registry.h"
#include "support/testsupport.h"

namespace {

// A console of its own size for buffer tests; restores the standard one after.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { TestInitConsole(); }
    void TearDown() override
    {
        Console().Free();
        TestInitConsole();
    }
    void Reinitialize(unsigned capacity, int lines = 24, int widthPlusOne = 64)
    {
        Console().Free();
        Console().Initialize(capacity, 255, lines, widthPlusOne, 32);
    }
};

} // namespace

TEST(ConsoleColorTest, StripColorsFollowsTheCodeRules)
{
    struct Case {
        const char* text;
        const char* plain;
    } cases[] = {
        {"^15White", "White"},
        {"^1xRed", "xRed"},          // ^1 followed by a letter selects red
        {"^19Sky", "Sky"},
        {"^5Green^0", "Green"},
        {"a^^b", "a^b"},             // two carets print one
        {"^*restore", "^*restore"},  // caret-asterisk stays in the echo
        {"end^", "end^"},            // a trailing caret has nothing after it
        {"^123", "3"},               // two-digit code, then the digit 3
        {"^^15", "^15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Console_StripColors(c.text), c.plain) << c.text;
}

TEST_F(ConsoleTest, PrintStoresCodesAndEchoesPlainText)
{
    Reinitialize(1000);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Console().Print("^15hello ^13%i\n", 42);
    Console().PrintError("bad %s\n", "thing");
    Console().PrintWarning("careful\n");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "hello 42\n");
    EXPECT_EQ(err, "Error: bad thing\nWarning: careful\n");
    EXPECT_STREQ(Console().GetText(), "^15hello ^1342\n^1Error: bad thing\n^14Warning: careful\n");
}

TEST_F(ConsoleTest, ListenersTellProblemsFromPlainMessages)
{
    // What a listener sees is what went to standard error, message by message.
    CConsoleCapture capture;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Console().Print("^1Errors: none\n");
    Console().Print("Warning: without its colour\n");
    Console().PrintError("broken\n");
    Console().PrintWarning("odd\n");
    Console().Print("^14Warnings follow\n");
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(capture.Messages().size(), 5u);
    const bool expected[] = {false, false, true, true, false};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Console_IsProblem(capture.Messages()[i].c_str()), expected[i]) << capture.Messages()[i];
}

TEST_F(ConsoleTest, PrintBeforeInitializeAndAfterFreeIsDropped)
{
    Console().Free();
    CConsoleCapture capture; // connected after Free: nothing may reach it
    testing::internal::CaptureStdout();
    Console().Print("lost\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(Console().GetLength(), 0);
}

TEST_F(ConsoleTest, FreeDisconnectsListeners)
{
    CConsoleCapture* capture = new CConsoleCapture;
    EXPECT_EQ(Console().GetPrintSignal().GetNumConnections(), 1u);
    Console().Free();
    EXPECT_EQ(Console().GetPrintSignal().GetNumConnections(), 0u);
    delete capture;
}

TEST_F(ConsoleTest, FullBufferDropsWholeLinesFromTheFront)
{
    Reinitialize(40);
    Console().Print("0123456789\n");  // 11
    Console().Print("abcdefghij\n");  // 22
    Console().Print("ABCDEFGHIJ\n");  // 33
    ASSERT_EQ(Console().GetLength(), 33);
    // 33 + 8 + 1 > 40: the scan starts at position 9, the first newline there
    // is at 10, so the first line goes.
    Console().Print("xyzxyzx\n");
    EXPECT_STREQ(Console().GetText(), "abcdefghij\nABCDEFGHIJ\nxyzxyzx\n");
    // A longer message drops up to the first newline at or after its length:
    // 30 + 15 + 1 > 40, scan from 16 finds the newline at 21.
    Console().Print("0123456789abcd\n");
    EXPECT_STREQ(Console().GetText(), "xyzxyzx\n0123456789abcd\n");
}

TEST_F(ConsoleTest, MessagesAtOrBeyondCapacityAreCutSafely)
{
    Reinitialize(32);
    Console().Print("one\n");
    // No newline after the scan position: all but the last character goes.
    Console().Print("%s", std::string(20, 'a').c_str());
    EXPECT_EQ(Console().GetLength(), 24);
    Console().Print("%s", std::string(30, 'b').c_str());
    EXPECT_LE(Console().GetLength(), 31);
    EXPECT_EQ(std::string(Console().GetText()).back(), 'b');

    // Far beyond the capacity: the message is cut to its first capacity - 1
    // characters and replaces everything.
    std::string huge = "head" + std::string(500, 'c') + "tail\n";
    testing::internal::CaptureStdout();
    Console().Print("%s", huge.c_str());
    testing::internal::GetCapturedStdout();
    std::string text = Console().GetText();
    EXPECT_EQ(text, huge.substr(0, 31));
    // The buffer stays usable.
    Console().Print("next\n");
    EXPECT_EQ(std::string(Console().GetText()).substr(Console().GetLength() - 5), "next\n");
    EXPECT_LT(Console().GetLength(), 32);
}

TEST_F(ConsoleTest, DisplayLinesWrapAtBlanksAndScroll)
{
    Reinitialize(4096, 4, 11); // 4 lines of 10 characters
    Console().Print("first\n");
    Console().Print("the quick brown fox\n"); // wraps as "the quick" / "brown fox"
    Console().Print("abcdefghijklmnop\n");    // no blank: cut after 10
    EXPECT_EQ(Console().GetDisplayLine(0), "the quick");
    EXPECT_EQ(Console().GetDisplayLine(1), "brown fox");
    EXPECT_EQ(Console().GetDisplayLine(2), "abcdefghij");
    EXPECT_EQ(Console().GetDisplayLine(3), "klmnop");

    Console().SetScrollOffset(2);
    EXPECT_EQ(Console().GetDisplayLine(0), "first");
    EXPECT_EQ(Console().GetDisplayLine(3), "abcdefghij");

    // Asking for more than there is clamps so the oldest text is at the top.
    Console().SetScrollOffset(1000);
    EXPECT_EQ(Console().GetScrollOffset(), 2);
    EXPECT_EQ(Console().GetDisplayLine(0), "first");
}

TEST_F(ConsoleTest, EchoUsageAndQuoting)
{
    CConsoleCapture capture;
    Console().ExecuteLine("Echo hello", true);
    Console().ExecuteLine("Echo \"a b\"", true);
    Console().ExecuteLine("Echo a b", true);
    const std::vector<std::string>& m = capture.Messages();
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0], "^6>^15Echo hello\n");
    EXPECT_EQ(m[1], "hello\n");
    EXPECT_EQ(m[3], "a b\n");
    EXPECT_EQ(m[5], "^15Usage: ^6Echo ^5[text]^15\n");
}

TEST_F(ConsoleTest, ColorTableListsTwentyCodes)
{
    CConsoleCapture capture;
    Console().ExecuteLine("ColorTable ignored words", false);
    const std::vector<std::string>& m = capture.Messages();
    ASSERT_EQ(m.size(), 21u);
    EXPECT_EQ(m[0], "\n^6==== Console Color Table ====\n");
    EXPECT_EQ(m[1], "^15  0) ^0Color: Black\n");
    EXPECT_EQ(m[10], "^15  9) ^9Color: Dark Green\n");
    EXPECT_EQ(m[11], "^15 10) ^10Color: Dark Yellow\n");
    EXPECT_EQ(m[20], "^15 19) ^19Color: Sky Blue\n");
}

TEST_F(ConsoleTest, SaveBufferWritesTheBufferWithCodes)
{
    Reinitialize(4096);
    Console().Print("^5saved ^13line\n");
    std::string path = TestTempDir() + "/buffer.txt";
    CConsoleCapture capture;
    Console().ExecuteLine(("SaveBuffer " + path).c_str(), false);
    EXPECT_EQ(ReadFileText(path), "^5saved ^13line\n");
    EXPECT_TRUE(capture.Contains("^15Console buffer saved to ^13" + path + "\n"));

    capture.Clear();
    testing::internal::CaptureStderr();
    Console().SaveBuffer("/nonexistent-folder/x.txt");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(capture.Contains("^1Error: Unable to open file /nonexistent-folder/x.txt for output.\n"));

    capture.Clear();
    Console().ExecuteLine("SaveBuffer", false);
    EXPECT_TRUE(capture.Contains("^15Usage: ^6SaveBuffer ^5[file_name]^15\n"));
}

TEST_F(ConsoleTest, NumbersIgnoreTheProcessLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "test locale missing (LOCPATH)";
    CConsoleCapture capture;
    Console().Print("%.2f\n", 0.5);
    float value = 1.0f;
    RegistryVariableDesc desc;
    desc.name = "test_localeFloat";
    desc.storage = &value;
    desc.type = 'f';
    Registry().AddVariable(desc);
    Console().ExecuteLine("test_localeFloat 2.25", true);
    std::setlocale(LC_ALL, "C");
    Registry().RemoveVariable("test_localeFloat");
    EXPECT_EQ(capture.Messages()[0], "0.50\n");
    EXPECT_FLOAT_EQ(value, 2.25f);
    EXPECT_TRUE(capture.Contains("^15test_localeFloat = \"2.250000\"\n"));
}
