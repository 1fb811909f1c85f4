/*
 * Tests CBasicParser's two directions: loading a brace-enclosed block of "property words..." lines
 * into a struct, and saving that struct back as tabbed text. Both go through a table of named
 * groups, each listing properties with a data type, element count and byte offset into the record.
 * TestRecord has one property of each data type, and s_table maps names onto its fields. Load runs
 * a parse with console messages captured and standard error silenced, and returns the messages and
 * error count. Save writes to a temporary file and reads the text back, which lets tests
 * round-trip.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <string>
#include <vector>

#include "core/basicparser.h"
#include "core/console.h"
#include "core/file.h"
#include "math/spline/spline.h"
#include "support/testsupport.h"

namespace {

// A record with one property of every data type.
struct TestRecord {
    // Copying is deleted because the destructor deletes the curve pointers, so a copy would delete
    // them twice.
    TestRecord() = default;
    TestRecord(const TestRecord&) = delete;
    TestRecord& operator=(const TestRecord&) = delete;
    ~TestRecord()
    {
        for (CSpline* curve : curves)
            delete curve;
    }

    // Starts at 'q' so a test can tell that a load left the letter untouched.
    char letter = 'q';
    bool flags[2] = {false, false};
    int counts[2] = {0, 0};
    float vector[3] = {0.0f, 0.0f, 0.0f};
    std::string name;
    // Owned by the record. The loads below fill null slots with new curves and replace existing
    // ones.
    CSpline* curves[2] = {nullptr, nullptr};
};

// Byte offset of a record field as an int, the form ParserProperty takes to locate a field inside
// the record pointer passed to LoadBlock and SaveTable.
#define FIELD(f) static_cast<int>(offsetof(TestRecord, f))

// Each entry gives name, data type, an extra string, element count and field offset. The all-null
// entry ends the list.
const ParserProperty s_mainProperties[] = {
    {"letter", CBasicParser::eDataType_Char, nullptr, 1, FIELD(letter)},
    {"flags", CBasicParser::eDataType_Bool, nullptr, 2, FIELD(flags)},
    {"counts", CBasicParser::eDataType_Int, nullptr, 2, FIELD(counts)},
    {nullptr, 0, nullptr, 0, 0},
};
// An element count of 3 for "vector" means a "vector" line must carry exactly three words.
const ParserProperty s_moreProperties[] = {
    {"vector", CBasicParser::eDataType_Float, nullptr, 3, FIELD(vector)},
    {"name", CBasicParser::eDataType_String, "shader", 1, FIELD(name)},
    {"curves", CBasicParser::eDataType_Spline, "size", 2, FIELD(curves)},
    {nullptr, 0, nullptr, 0, 0},
};
// A group's name is written as a "#Main"-style header line on save. The null pair ends the table.
const ParserGroup s_table[] = {
    {"Main", s_mainProperties},
    {"More Things", s_moreProperties},
    {nullptr, nullptr},
};

// Loads text into record and returns the messages printed.
std::vector<std::string> Load(const std::string& text, TestRecord& record, int* errors = nullptr)
{
    // The console is set up before the capture connects, because prints to a freed console reach
    // no listener.
    TestInitConsole();
    CConsoleCapture capture;
    // Parser errors also echo to standard error, so stderr is captured here and dropped at the
    // next capture call.
    testing::internal::CaptureStderr();
    CBasicParser parser;
    parser.LoadBlock(text.c_str(), s_table, &record);
    testing::internal::GetCapturedStderr();
    if (errors)
        *errors = parser.GetNumErrors();
    return capture.Messages();
}

std::string Save(const TestRecord& record, const ParserGroup* table = s_table)
{
    // The file lives in an inner scope so CFile is destroyed, and its output written, before the
    // text is read back.
    std::string path = TestTempDir() + "/table.txt";
    {
        CFile file(true);
        EXPECT_TRUE(file.Open(path.c_str(), "wt"));
        CBasicParser parser;
        EXPECT_TRUE(parser.SaveTable(&file, table, &record));
    }
    return ReadFileText(path);
}

// Gives the record a quadratic curve of 2 nodes and a linear curve of 1 node. This is the starting
// state the curve-failure cases assume and the exact text the save test expects.
void SetCurves(TestRecord& record)
{
    record.curves[0] = new CQuadraticSpline;
    record.curves[0]->AddNode(0.0f, SplineValue{1.0f, 0.5f, 0.25f});
    record.curves[0]->AddNode(1.0f, SplineValue{-2.0f, 0.0f, 3.125f});
    record.curves[1] = new CLinearSpline;
    record.curves[1]->AddNode(0.5f, SplineValue{4.0f, 0.0f, 0.0f});
}

// "^1" is the console colour code printed before every parser error.
const char* const s_error = "^1Error: ";

} // namespace

// "Xyz" stores only its first character, lowered to 'x', and the quoted name keeps its blank but
// is lowered too. A curve is written as kind, node count, then four numbers per node: time, x, y,
// z.
TEST(BasicParserTest, LoadsEveryDataTypeWithLettersLowered)
{
    TestRecord record;
    int errors = -1;
    std::vector<std::string> messages = Load("{\n"
                                             "  Letter Xyz\n"
                                             "\tFLAGS True 0\n"
                                             "counts 42 -7\n"
                                             "vector 0.5 -1.25 3\n"
                                             "name \"Particles/Two Words\"\n"
                                             "curves LINEAR 2 1 3 4 5 0 0.5 0.25 0.125 Quadratic 0\n"
                                             "}\n",
                                             record, &errors);
    EXPECT_EQ(messages, std::vector<std::string>());
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(record.letter, 'x');
    EXPECT_TRUE(record.flags[0]);
    EXPECT_FALSE(record.flags[1]);
    EXPECT_EQ(record.counts[0], 42);
    EXPECT_EQ(record.counts[1], -7);
    EXPECT_EQ(record.vector[0], 0.5f);
    EXPECT_EQ(record.vector[1], -1.25f);
    EXPECT_EQ(record.vector[2], 3.0f);
    EXPECT_EQ(record.name, "particles/two words");
    ASSERT_NE(record.curves[0], nullptr);
    EXPECT_STREQ(record.curves[0]->GetTypeName(), "linear");
    // "LINEAR 2 1 3 4 5 0 0.5 0.25 0.125" gives nodes at time 1 (3,4,5) and time 0
    // (0.5,0.25,0.125). After sorting, node 0 is the time-0 node with z 0.125 and node 1 has x 3.
    ASSERT_EQ(record.curves[0]->GetNumNodes(), 2);
    // Nodes go in through the sorted insert.
    EXPECT_EQ(record.curves[0]->GetNode(0).time, 0.0f);
    EXPECT_EQ(record.curves[0]->GetNode(0).value.z, 0.125f);
    EXPECT_EQ(record.curves[0]->GetNode(1).value.x, 3.0f);
    ASSERT_NE(record.curves[1], nullptr);
    EXPECT_STREQ(record.curves[1]->GetTypeName(), "quadratic");
    EXPECT_EQ(record.curves[1]->GetNumNodes(), 0);
}

// Only "1" and "true" in any case read as true. "yes", "2" and "01" read as false without any
// message, and surrounding quotes are removed first.
TEST(BasicParserTest, BooleanWords)
{
    const struct {
        const char* word;
        bool value;
    } cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"1", true},    {"yes", false},
                 {"0", false},   {"false", false}, {"2", false}, {"01", false}, {"\"true\"", true}};
    for (const auto& c : cases) {
        TestRecord record;
        // The second flag starts opposite to the expected value, so it shows the word took effect
        // whichever way it reads.
        record.flags[1] = !c.value;
        std::vector<std::string> messages = Load(std::string("{\nflags ") + c.word + " " + c.word + "\n}", record);
        EXPECT_TRUE(messages.empty()) << c.word;
        EXPECT_EQ(record.flags[0], c.value) << c.word;
        EXPECT_EQ(record.flags[1], c.value) << c.word;
    }
}

// Each line has too many or too few words for its property. "name \"\"" counts as no word, and
// "flags 1" is one word short of two.
TEST(BasicParserTest, WrongWordCountsKeepTheOldValues)
{
    const char* const lines[] = {
        "counts 5",        "counts 1 2 3", "counts", "vector 1 2", "vector 1 2 3 4", "letter",
        "letter a b",      "name",         "name \"\"", "name a b", "flags 1",
    };
    for (const char* line : lines) {
        TestRecord record;
        record.counts[0] = 11;
        record.counts[1] = 12;
        record.vector[0] = 7.0f;
        record.name = "old";
        int errors = 0;
        // The good "counts 3 4" line after the bad one shows a count error does not stop the
        // block.
        std::vector<std::string> messages = Load(std::string("{\n") + line + "\ncounts 3 4\n}\n", record, &errors);
        ASSERT_EQ(messages.size(), 1u) << line;
        EXPECT_EQ(messages[0], std::string(s_error) + "Incorrect number of parameters.\n") << line;
        EXPECT_EQ(errors, 1);
        // The wrong line changed nothing; the next line still loaded.
        EXPECT_EQ(record.vector[0], 7.0f) << line;
        EXPECT_EQ(record.name, "old") << line;
        EXPECT_EQ(record.letter, 'q') << line;
        EXPECT_EQ(record.counts[0], 3) << line;
        EXPECT_FALSE(record.flags[0]) << line;
    }
}

// Lines before the opening brace and misplaced braces end the load: counts stays at its earlier
// value even though a good block follows. An unknown property inside the block only reports and
// goes on. "#" ends a line anywhere, text after the closing brace is ignored, and control, tilde,
// DEL and high bytes are removed, so "cou\x01nts~" reads as "counts".
TEST(BasicParserTest, BlockStructureMessages)
{
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> messages; // without the error prefix
        int counts0;                       // counts[0] afterwards (starts at -1)
    } cases[] = {
        {"empty text", "", {}, -1},
        {"only comments and blanks", "# nothing\n   \n\t\n#{\n", {}, -1},
        {"comments, blank lines and trailing text", "\n# head\n{ # open\n\n   \ncounts 1 2 # two\n#counts 8 9\n}\n", {}, 1},
        {"no final line end", "{\ncounts 4 5\n}", {}, 4},
        {"line before the brace", "counts 1 2\n{\ncounts 3 4\n}\n", {"Unknown Command.\n"}, -1},
        {"second opening brace", "{\ncounts 1 2\n{\ncounts 3 4\n}\n", {"Incorrect bracket placement.\n"}, 1},
        {"closing brace first", "}\n{\ncounts 1 2\n}\n", {"Incorrect bracket placement.\n"}, -1},
        {"not closed", "{\ncounts 6 7\n", {"Unexpected end of file, stage not closed.\n"}, 6},
        {"unknown property goes on", "{\nsize 1\ncounts 2 3\n}\n", {"Unknown Command.\n"}, 2},
        {"quotes only", "{\n\"\"\ncounts 2 3\n}\n", {"Unknown Command.\n"}, 2},
        {"text after the block is not read", "{\n}\ncounts 1 2\n", {}, -1},
        {"CR LF line ends", "{\r\ncounts 8 9\r\n}\r\n", {}, 8},
        {"dropped characters", "{\ncou\x01nts~ 5\x7f 6\xe9\n}\n", {}, 5},
    };
    for (const auto& c : cases) {
        TestRecord record;
        record.counts[0] = -1;
        int errors = 0;
        std::vector<std::string> messages = Load(c.text, record, &errors);
        std::vector<std::string> expected;
        for (const std::string& m : c.messages)
            expected.push_back(s_error + m);
        EXPECT_EQ(messages, expected) << c.name;
        // Each message printed is counted as exactly one error.
        EXPECT_EQ(errors, static_cast<int>(expected.size())) << c.name;
        EXPECT_EQ(record.counts[0], c.counts0) << c.name;
    }
}

// Every curve element holds a curve afterwards, and no read goes past the words.
TEST(BasicParserTest, CurvesThatCannotBeReadLeaveValidCurves)
{
    // This message is expected exactly as printed, which has no line end, unlike the count error
    // below it.
    const std::string unknown = "^1Error: Unable to allocate spline of type 'cubic'";
    const std::string count = "^1Error: Incorrect number of parameters.\n";
    const struct {
        const char* name;
        const char* line;
        std::vector<std::string> messages;
        const char* kinds[2];  // kind of each curve afterwards
        int nodes[2];          // its node count
    } cases[] = {
        // Before each line: a quadratic curve of 2 nodes and a linear one of 1 node.
        {"unknown kind repeats for every curve", "curves cubic 1 0 1 1 1 linear 1 0 1 1 1", {unknown, unknown},
         {"linear", "linear"}, {0, 0}},
        {"negative node count", "curves quadratic -1 linear 1 0 1 1 1", {count}, {"quadratic", "linear"}, {0, 1}},
        {"count beyond int", "curves linear 99999999999 0 1 1 1", {count}, {"linear", "linear"}, {0, 1}},
        {"count whose 4n overflows", "curves quadratic 1073741825 0 1 1 1", {count}, {"quadratic", "linear"}, {0, 1}},
        {"fewer numbers than nodes", "curves linear 2 0 1 1 1 1 2 2", {count}, {"linear", "linear"}, {0, 1}},
        {"no count for the second curve", "curves linear 3 0 1 1 1 1 2 2 2 2 3 3 3 quadratic", {count},
         {"linear", "linear"}, {3, 1}},
        {"no words at all", "curves", {count}, {"quadratic", "linear"}, {2, 1}},
        {"count word not a number", "curves linear x linear 0", {}, {"linear", "linear"}, {0, 0}},
    };
    // An unknown kind leaves both curves as empty linear ones, with one message per curve. A bad
    // count, such as a negative one, one past int, or 1073741825 (times 4 wraps to 4 in 32 bits),
    // or too few numbers (2 nodes need 8, only 7 given), empties that curve and leaves the next
    // one as it was. A non-number count reads as zero nodes without a message.
    for (const auto& c : cases) {
        TestRecord record;
        SetCurves(record);
        record.name = "any"; // an empty string saves as "", which loads as no word
        std::vector<std::string> messages = Load(std::string("{\n") + c.line + "\n}\n", record);
        EXPECT_EQ(messages, c.messages) << c.name;
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(record.curves[i], nullptr) << c.name;
            EXPECT_STREQ(record.curves[i]->GetTypeName(), c.kinds[i]) << c.name << " curve " << i;
            EXPECT_EQ(record.curves[i]->GetNumNodes(), c.nodes[i]) << c.name << " curve " << i;
            // An empty curve still evaluates, and gives 0.
            if (c.nodes[i] == 0) {
                EXPECT_EQ(record.curves[i]->Evaluate(0.5f).x, 0.0f) << c.name;
            }
        }
        // What is left saves as a loadable line.
        TestRecord reloaded;
        // Whatever state a failure leaves must save to text that loads again without messages.
        std::string text = Save(record);
        EXPECT_TRUE(Load("{\n" + text + "}\n", reloaded).empty()) << c.name << "\n" << text;
    }
}

// Saved layout: a blank line and a tabbed "#Group" header per group, then a tabbed line per
// property with every value followed by a space. Floats use six decimals (0.1234567 becomes
// 0.123457), strings are quoted with their case kept, and each curve is kind, count, then time x y
// z per node.
TEST(BasicParserTest, SaveTableWritesOneTabbedLinePerProperty)
{
    TestRecord record;
    record.letter = 'z';
    record.flags[1] = true;
    record.counts[0] = -3;
    record.counts[1] = 2000000000;
    record.vector[0] = 0.1234567f;
    record.vector[1] = -2.0f;
    record.vector[2] = 1e6f;
    record.name = "Mixed Case/Name";
    SetCurves(record);
    EXPECT_EQ(Save(record), "\n"
                            "\t#Main\n"
                            "\tletter z \n"
                            "\tflags 0 1 \n"
                            "\tcounts -3 2000000000 \n"
                            "\n"
                            "\t#More Things\n"
                            "\tvector 0.123457 -2.000000 1000000.000000 \n"
                            "\tname \"Mixed Case/Name\" \n"
                            "\tcurves quadratic 2 0.000000 1.000000 0.500000 0.250000 1.000000 -2.000000 0.000000 "
                            "3.125000 linear 1 0.500000 4.000000 0.000000 0.000000 \n");
}

// Under a decimal-comma locale, saving must still write dots and loading must still read them, so
// the text survives a round trip unchanged.
TEST(BasicParserTest, SavedTextLoadsBackUnderACommaLocale)
{
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "test locale missing (LOCPATH)";
    char probe[16];
    snprintf(probe, sizeof(probe), "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale should use a decimal comma";

    TestRecord record;
    record.vector[0] = 0.25f;
    record.vector[1] = -1.5f;
    record.vector[2] = 1234.5f;
    record.name = "a.b";
    SetCurves(record);
    std::string text = Save(record);
    TestRecord loaded;
    std::vector<std::string> messages = Load("{\n" + text + "}\n", loaded);
    // The C locale is restored before any ASSERT can return early and leave the comma locale set
    // for later tests.
    setlocale(LC_ALL, "C");

    EXPECT_NE(text.find("\tvector 0.250000 -1.500000 1234.500000 \n"), std::string::npos) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(loaded.vector[0], 0.25f);
    EXPECT_EQ(loaded.vector[1], -1.5f);
    EXPECT_EQ(loaded.vector[2], 1234.5f);
    ASSERT_NE(loaded.curves[0], nullptr);
    EXPECT_EQ(loaded.curves[0]->GetNode(1).value.z, 3.125f);
    EXPECT_EQ(Save(loaded), text);
}

// Type codes 9 and 0 are unknown to both load and save. The checks expect text recorded by
// FatalRecorder instead of the run stopping.
TEST(BasicParserTest, UnknownDataTypesAndLongLinesAreAssertions)
{
    TestInitConsole();
    static const ParserProperty s_badProperties[] = {
        {"odd", 9, nullptr, 1, 0},
        {"zero", 0, nullptr, 1, 0},
        {nullptr, 0, nullptr, 0, 0},
    };
    static const ParserGroup s_badTable[] = {{"Bad", s_badProperties}, {nullptr, nullptr}};
    TestRecord record;
    // Standard output is captured because the assertion texts are printed there as well.
    testing::internal::CaptureStdout();

    FatalRecorder::Reset();
    CBasicParser loader;
    loader.LoadBlock("{\nodd 1\n}\n", s_badTable, &record);
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("CBasicParser::LoadFindCallback() - Unknown data type provided!"),
              std::string::npos);

    FatalRecorder::Reset();
    std::string path = TestTempDir() + "/bad.txt";
    CFile file(true);
    ASSERT_TRUE(file.Open(path.c_str(), "wt"));
    CBasicParser saver;
    // Saving reports failure with false when a property's type is unknown.
    EXPECT_FALSE(saver.SaveTable(&file, s_badTable, &record));
    ASSERT_GE(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("Trying to save unknown datatype!"), std::string::npos);

    FatalRecorder::Reset();
    CBasicParser tabbed;
    // A string of BASICPARSER_MAX_TABBED - 1 characters fits without a fatal message. One more
    // character gives exactly one.
    tabbed.SaveTabbedString("%s", std::string(BASICPARSER_MAX_TABBED - 1, 'x').c_str());
    EXPECT_TRUE(FatalRecorder::Texts().empty());
    tabbed.SaveTabbedString("%s", std::string(BASICPARSER_MAX_TABBED, 'x').c_str());
    file.Close();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find(
                  "CBasicParser::SaveTabbedString() - Variable argument string exceeds max buffer size!"),
              std::string::npos);
    // Reset so later tests start with no recorded fatal texts.
    FatalRecorder::Reset();
}
