/*
 * Tests the registry that holds console commands and variables. It covers splitting a line into
 * words, lookup by name without case or a leading slash or backslash, and button commands with +
 * and - signs. It also covers typed variables with ranges, read-only and load-time locks, toggle,
 * listings, and completion of names and parameters. The fixture initializes the console before
 * each test, records calls in s_calls, and remembers each name it registers so TearDown removes
 * them and the next test sees only the built-in entries. CConsoleCapture collects console output
 * so the tests compare exact text, ^ markers included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/registry.h"
#include "core/vfs.h"
#include "support/testsupport.h"

namespace {

// Commands and variables registered for one test and removed after it.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        // s_calls is static and outlives each test, so it is emptied here.
        s_calls.clear();
    }
    // Removing by name undoes every registration of the test, including ones made directly with a
    // name pushed to m_commands or m_variables.
    void TearDown() override
    {
        for (const std::string& name : m_commands)
            Registry().RemoveCommand(name.c_str());
        for (const std::string& name : m_variables)
            Registry().RemoveVariable(name.c_str());
    }

    // Registers a command whose callback records its arguments; the name is stored before adding
    // so TearDown removes it whatever AddCommand returns.
    RegistryCommand* AddCommand(const char* name, int numParams = 0, const RegistryParam* params = nullptr)
    {
        RegistryCommandDesc desc;
        desc.name = name;
        desc.callback = NewSlot(&RecordCall);
        desc.numParams = numParams;
        for (int i = 0; i < numParams; ++i)
            desc.params[i] = params[i];
        m_commands.push_back(name);
        return Registry().AddCommand(desc);
    }
    // bufferSize is the size of a string variable's storage, which limits how much of a long value
    // is kept (see test_string below).
    RegistryVariable* AddVariable(const char* name, void* storage, char type, int minimum = 0, int maximum = 0,
                                  bool readOnly = false, bool withCallback = false, int bufferSize = 0)
    {
        RegistryVariableDesc desc;
        desc.name = name;
        desc.storage = storage;
        desc.type = type;
        desc.minimum = minimum;
        desc.maximum = maximum;
        desc.readOnly = readOnly;
        desc.bufferSize = bufferSize;
        if (withCallback)
            desc.callback = NewSlot(&RecordChange);
        m_variables.push_back(name);
        return Registry().AddVariable(desc);
    }

    // Joins every parameter with '|', the command word included as parameter 0, giving for example
    // "/TEST_RUN|one|two three".
    static void RecordCall()
    {
        std::string call;
        for (int i = 0; i < Registry().GetNumParams(); ++i)
            call += std::string(i ? "|" : "") + Registry().GetParam(i);
        s_calls.push_back(call);
    }
    static void RecordChange(const char* name, void*) { s_calls.push_back(std::string("changed ") + name); }
    static void RecordButton(bool pressed) { s_calls.push_back(pressed ? "pressed" : "released"); }

    static std::vector<std::string> s_calls;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_variables;
};

std::vector<std::string> RegistryTest::s_calls;

} // namespace

TEST(RegistrySplitTest, WordsQuotesAndBackslashes)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"echo   a    b", {"echo", "a", "b"}},
        {"echo \"\" x", {"echo", "", "x"}},                // a quoted empty word counts
        {"echo \"a b\"", {"echo", "a b"}},
        {"echo \"say \\\"hi\\\"\"", {"echo", "say \"hi\""}}, // backslash quote inside quotes
        {"echo \"a\\nb\"", {"echo", "a\\nb"}},              // other marked characters keep the backslash
        {"echo a\\nb", {"echo", "a\\nb"}},                  // outside quotes nothing is special
        {"echo \"unclosed", {"echo", "unclosed"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        CRegistry::SplitWords(c.line, words);
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST_F(RegistryTest, CommandsAreFoundWithoutCaseOrSlash)
{
    AddCommand("Test_Run");
    Registry().Execute("/TEST_RUN one \"two three\"", false);
    Registry().Execute("\\test_run", false);
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[0], "/TEST_RUN|one|two three");
    // FindCommand also drops a + sign after the backslash and returns the name in the case it was
    // registered with.
    EXPECT_EQ(Registry().FindCommand("\\+test_run")->name, "Test_Run");

    CConsoleCapture capture;
    // The built-in echo prints its argument back through the console.
    Registry().Execute("/ECHO word", true);
    EXPECT_EQ(capture.Messages().back(), "word\n");
}

TEST_F(RegistryTest, DuplicateAndCallbackFreeRegistrationsAreRefused)
{
    ASSERT_NE(AddCommand("test_dup"), nullptr);
    CConsoleCapture capture;
    testing::internal::CaptureStderr();
    RegistryCommandDesc again;
    again.name = "TEST_DUP";
    again.callback = NewSlot(&RecordCall);
    // Duplicates are found without regard to case; a refused registration leaves the callback slot
    // with the caller, which deletes it here.
    EXPECT_EQ(Registry().AddCommand(again), nullptr);
    delete again.callback;
    RegistryCommandDesc none;
    none.name = "test_nocallback";
    EXPECT_EQ(Registry().AddCommand(none), nullptr);
    int value = 0;
    AddVariable("test_dupvar", &value, 'i');
    RegistryVariableDesc dupVar;
    dupVar.name = "Test_DupVar";
    dupVar.storage = &value;
    // A variable named like an existing one in another case is refused with the same
    // command-worded warning; the unnamed variable is refused without a console message, so only
    // three messages appear.
    EXPECT_EQ(Registry().AddVariable(dupVar), nullptr);
    RegistryVariableDesc unnamed;
    EXPECT_EQ(Registry().AddVariable(unnamed), nullptr);
    testing::internal::GetCapturedStderr();

    const std::vector<std::string>& m = capture.Messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], "^14Warning: Unable to add registry command that already exists: TEST_DUP\n");
    EXPECT_EQ(m[1], "^14Warning: No callback specified for registry command: test_nocallback\n");
    EXPECT_EQ(m[2], "^14Warning: Unable to add registry command that already exists: Test_DupVar\n");
}

TEST_F(RegistryTest, UsageLineAndRequiredCount)
{
    RegistryParam params[] = {{"file", COMPLETION_FILES, false}, {"mode", COMPLETION_NONE, true}};
    RegistryCommand* command = AddCommand("test_usage", 2, params);
    // requiredCount counts the parameters whose third field is false, so "file" gives 1 and the
    // optional "mode" adds none.
    EXPECT_EQ(command->requiredCount, 1);
    CConsoleCapture capture;
    // Too few arguments print usage, with required parameters in () and optional ones in [], and
    // skip the callback; one argument is enough to run it.
    Registry().Execute("test_usage", true);
    EXPECT_EQ(capture.All(), "^15Usage: ^6test_usage^5 (file) [mode]^15\n");
    EXPECT_TRUE(s_calls.empty());
    Registry().Execute("test_usage a.txt", true);
    EXPECT_EQ(s_calls.size(), 1u);
}

TEST_F(RegistryTest, ButtonCommands)
{
    RegistryCommandDesc desc;
    desc.name = "+test_fire";
    // A command with a button callback gets a key without its sign; + sets pressed and calls back
    // with true, while - clears it and calls back with false.
    desc.buttonCallback = NewSlot(&RecordButton);
    m_commands.push_back("+test_fire");
    RegistryCommand* command = Registry().AddCommand(desc);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->key, "test_fire");

    Registry().Execute("+test_fire", false);
    EXPECT_TRUE(command->pressed);
    Registry().Execute("-TEST_FIRE", false);
    EXPECT_FALSE(command->pressed);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"pressed", "released"}));

    // Without a sign a button command is not a command.
    CConsoleCapture capture;
    Registry().Execute("test_fire", true);
    EXPECT_EQ(capture.All(), "^6>^15test_fire\n^1*Invalid Command or Variable.\n^15");
    capture.Clear();
    // A sign on a plain command is refused the same way.
    AddCommand("test_plain");
    Registry().Execute("+test_plain", true);
    EXPECT_EQ(capture.All(), "^6>^15+test_plain\n^1*Invalid Command or Variable.\n^15");
}

TEST_F(RegistryTest, LineLengthLimit)
{
    AddCommand("test_long", 0);
    // The 10 characters of "test_long " plus 1014 x's make exactly 1024, which is still accepted.
    std::string line = "test_long " + std::string(1024 - 10, 'x');
    ASSERT_EQ(line.size(), 1024u);
    Registry().Execute(line.c_str(), false);
    EXPECT_EQ(s_calls.size(), 1u);

    // A single 1024-character word still fits the first-word buffer.
    std::string word(1024, 'q');
    CConsoleCapture capture;
    Registry().Execute(word.c_str(), true);
    EXPECT_EQ(capture.All(), "^1*Invalid Command or Variable.\n^15");

    capture.Clear();
    testing::internal::CaptureStderr();
    // At 1025 characters the line is refused with an error and the command does not run, so
    // s_calls stays at 1.
    Registry().Execute((line + "x").c_str(), false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.All(), "^1Error: Console command exceeds maximum length.\n");
    EXPECT_EQ(s_calls.size(), 1u);
}

TEST_F(RegistryTest, InvalidCommandOnlyWithEcho)
{
    CConsoleCapture capture;
    Registry().Execute("nosuchthing", false);
    EXPECT_TRUE(capture.Messages().empty());
    Registry().Execute("nosuchthing", true);
    EXPECT_EQ(capture.All(), "^1*Invalid Command or Variable.\n^15");
}

TEST_F(RegistryTest, VariablesOfEveryType)
{
    unsigned char flag = 0;
    int number = 5;
    float real = 0.5f;
    char text[8] = "abc";
    // The wide range on test_bool shows that a boolean accepts only 0 or 1 whatever its range.
    AddVariable("test_bool", &flag, 'B', -100000, 100000, false, true);
    AddVariable("test_int", &number, 'i', 1, 20, false, true);
    AddVariable("test_float", &real, 'f');
    AddVariable("test_string", text, 's', 0, 0, false, false, sizeof(text));

    CConsoleCapture capture;
    Registry().Execute("test_bool", true);
    // Naming a variable without a value prints its current value.
    EXPECT_EQ(capture.All(), "^15test_bool = \"0\"\n");

    // Cases run in order and share state: integers read 0x10 as 16 and 010 as 8, the out-of-range
    // 21 echoes the 8 left by 010, floats print six decimals, and the string is cut to
    // sizeof(text) - 1 = 7 characters, "longer_".
    struct Case {
        const char* line;
        const char* output;
        std::vector<std::string> calls;
    } cases[] = {
        {"test_bool 1", "^15test_bool = \"1\"\n", {"changed test_bool"}},
        // Invalid booleans neither echo nor call back.
        {"test_bool 2", "^1*Invalid value for test_bool, Must be 0 or 1.^15\n", {}},
        {"test_int 0x10", "^15test_int = \"16\"\n", {"changed test_int"}},
        {"test_int 010", "^15test_int = \"8\"\n", {"changed test_int"}},
        // Out of range: the value stays, then it is echoed and the callback runs.
        {"test_int 21", "^1*Error: test_int can only be 1 to 20.\n^15^15test_int = \"8\"\n", {"changed test_int"}},
        {"test_float 2.5", "^15test_float = \"2.500000\"\n", {}},
        {"test_string longer_than_buffer", "^15test_string = \"longer_^15\"\n", {}},
    };
    for (const Case& c : cases) {
        capture.Clear();
        s_calls.clear();
        Registry().Execute(c.line, true);
        EXPECT_EQ(capture.All(), c.output) << c.line;
        EXPECT_EQ(s_calls, c.calls) << c.line;
    }
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(number, 8);
    EXPECT_FLOAT_EQ(real, 2.5f);
    EXPECT_STREQ(text, "longer_");

    // Quiet (echo off) assignments print nothing but still call back.
    capture.Clear();
    s_calls.clear();
    Registry().Execute("test_int 3", false);
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(number, 3);
    EXPECT_EQ(s_calls.size(), 1u);
}

TEST_F(RegistryTest, ReadOnlyAndLockedVariables)
{
    int fixed = 7;
    int locked = 1;
    AddVariable("test_fixed", &fixed, 'i', 0, 100, true);
    RegistryVariableDesc desc;
    desc.name = "test_locked";
    desc.storage = &locked;
    desc.type = 'i';
    desc.maximum = 100;
    desc.locked = true;
    m_variables.push_back("test_locked");
    Registry().AddVariable(desc);

    CConsoleCapture capture;
    Registry().Execute("test_fixed 9", false); // refused even when quiet
    EXPECT_EQ(capture.All(), "^1*Error: test_fixed is read only.\n^15");
    EXPECT_EQ(fixed, 7);

    // Once runtime is set, locked variables refuse changes and print the error only when echo is
    // on, unlike read-only ones; after runtime is cleared, they accept changes again.
    Registry().SetRuntime(true);
    capture.Clear();
    Registry().Execute("test_locked 5", true);
    Registry().Execute("test_locked 6", false);
    Registry().SetRuntime(false);
    EXPECT_EQ(capture.All(), "^1*Error: test_locked can only be changed at load time.\n^15");
    EXPECT_EQ(locked, 1);
    Registry().Execute("test_locked 5", false);
    EXPECT_EQ(locked, 5);
}

TEST_F(RegistryTest, ToggleInvertsBooleansOnly)
{
    unsigned char flag = 0, fixed = 1;
    int number = 0;
    AddVariable("test_toggle", &flag, 'b', 0, 0, false, true);
    AddVariable("test_toggleint", &number, 'i');
    AddVariable("test_togglefixed", &fixed, 'b', 0, 0, true);

    CConsoleCapture capture;
    // toggle flips a 'b' variable between 0 and 1 silently and, unlike an assignment, does not run
    // the callback.
    Registry().Execute("toggle test_toggle", true);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_TRUE(s_calls.empty()); // no callback
    Registry().Execute("toggle test_toggle", true);
    EXPECT_EQ(flag, 0);

    Registry().Execute("toggle test_toggleint", true);
    Registry().Execute("toggle test_missing", true);
    Registry().Execute("toggle test_togglefixed", true);
    // Non-boolean and unknown names are reported, and a read-only boolean is refused and keeps 1.
    EXPECT_EQ(capture.All(), "^15Variable 'test_toggleint' is not of type boolean\n"
                             "^15Unknown variable 'test_missing'\n"
                             "^1*Error: test_togglefixed is read only.\n^15");
    EXPECT_EQ(fixed, 1);
}

TEST_F(RegistryTest, CommandWinsOverVariableOfTheSameName)
{
    int value = 0;
    AddVariable("test_shared", &value, 'i', 0, 10);
    AddCommand("test_shared");
    // When a command and a variable share a name the command runs and the variable keeps 0.
    Registry().Execute("test_shared 3", false);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(s_calls.size(), 1u);
}

TEST_F(RegistryTest, ListingsAndTable)
{
    unsigned char flag = 0;
    AddVariable("test_listed", &flag, 'b', 0, 0, true, true);
    CConsoleCapture capture;
    Registry().Execute("cvartable", false);
    // cvartable rows show the name, the type, and X or - for read only, locked and callback, in
    // that column order.
    EXPECT_TRUE(capture.Contains(" test_listed                     b    X - X\n"));
    EXPECT_EQ(capture.Messages()[1], "^6Variable Name                    Type R L C\n");
    EXPECT_EQ(capture.Messages().back(), "^5 - ^13C = Has a callback\n");

    capture.Clear();
    Registry().Execute("listcmds", false);
    EXPECT_EQ(capture.Messages()[0], "\n^6==== Available Commands ====^15\n");
    EXPECT_EQ(capture.Messages()[1], "^15execute\n");
    capture.Clear();
    Registry().Execute("cvarlist", false);
    EXPECT_EQ(capture.Messages()[0], "\n^6==== Available Variables ====^15\n");
    // test_listed is the last name cvarlist prints.
    EXPECT_EQ(capture.Messages().back(), "^15test_listed\n");
}

TEST_F(RegistryTest, CompletionOfNames)
{
    unsigned char a = 0, b = 0;
    AddVariable("Cvar_TestA", &a, 'b');
    AddVariable("cvar_testb", &b, 'b');
    CConsoleCapture capture;

    std::string line = "cvar";
    // Complete edits the line in place: with several matches it extends the line to their shared
    // prefix, adds a leading slash and lists the matches under a header.
    Registry().Complete(line, 256);
    // cvarlist, cvartable and the two variables share "cvar".
    EXPECT_EQ(line, "/cvar");
    EXPECT_EQ(capture.Messages()[0], "\n^6==== Match Results ====^15\n");
    EXPECT_TRUE(capture.Contains("cvarlist\n"));
    EXPECT_TRUE(capture.Contains("cvartable\n"));

    line = "cvar_t";
    Registry().Complete(line, 256);
    // Cvar_TestA and cvar_testb share "cvar_test" without regard to case, and the text is taken
    // from the first match.
    EXPECT_EQ(line, "/Cvar_Test"); // letter case of the first match, compared without case

    line = "/cmdl";
    capture.Clear();
    // A single match completes the whole name and lists nothing; a slash already typed is kept.
    Registry().Complete(line, 256);
    EXPECT_EQ(line, "/cmdlist");
    EXPECT_TRUE(capture.Messages().empty());

    line = "zzz";
    Registry().Complete(line, 256);
    EXPECT_EQ(line, "zzz");
    // No match leaves the line as it was and prints only a newline.
    EXPECT_EQ(capture.All(), "\n");

    // The completed line must fit the room left.
    line = "cmdl";
    // A room of 8 is not enough for the 8-character "/cmdlist", while 10 is.
    Registry().Complete(line, 8);
    EXPECT_EQ(line, "cmdl");
    Registry().Complete(line, 10);
    EXPECT_EQ(line, "/cmdlist");
}

TEST_F(RegistryTest, CompletionOfParameters)
{
    RegistryParam params[] = {{"name", COMPLETION_NAMES, false}, {"shader", COMPLETION_SHADERS, false}};
    AddCommand("test_complete", 2, params);
    // The shader provider filters its fixed names by a case-sensitive prefix; the names parameter
    // completes registered names, so "cmdl" becomes cmdlist.
    Registry().SetCompletionProvider(COMPLETION_SHADERS, [](const char* prefix, std::vector<std::string>& out) {
        for (const char* name : {"particles/glow", "particles/spark", "Other/thing"})
            if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
                out.push_back(name);
    });
    CConsoleCapture capture;
    std::string line = "test_complete cmdl";
    Registry().Complete(line, 256);
    EXPECT_EQ(line, "/test_complete cmdlist");

    line = "test_complete x particles/g";
    Registry().Complete(line, 256);
    EXPECT_EQ(line, "/test_complete x particles/glow");

    capture.Clear();
    line = "test_complete x particles/";
    Registry().Complete(line, 256); // two matches: listed, the line stays
    EXPECT_EQ(line, "test_complete x particles/");
    EXPECT_TRUE(capture.Contains("particles/spark\n"));

    line = "test_complete x other";
    Registry().Complete(line, 256); // case-sensitive
    EXPECT_EQ(line, "test_complete x other");
    // The provider is removed so it cannot answer completions in later tests.
    Registry().SetCompletionProvider(COMPLETION_SHADERS, nullptr);

    // More words than declared parameters: nothing to complete.
    line = "test_complete a b c";
    Registry().Complete(line, 256);
    EXPECT_EQ(line, "test_complete a b c");
}
