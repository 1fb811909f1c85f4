// Font files and text layout without a GL context: the reader's messages and
// values, glyph coordinates, the cache, and the quads a text becomes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/vfs.h"
#include "gui/font.h"
#include "support/testsupport.h"

namespace {

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        FatalRecorder::Reset();
        testing::internal::CaptureStdout();
        ASSERT_EQ(vfs_startup(VORLUME_FIXTURES), 1);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        CFontCache::GetInstance().Clear();
        vfs_shutdown();
    }
};

std::string FontError(const char* text, int line)
{
    return std::string("^1Error: ") + text + " ^13(fonts/messages.font, line: " + std::to_string(line) + ").\n";
}

} // namespace

TEST_F(FontTest, EveryMessageWithItsLineNumber)
{
    CConsoleCapture capture;
    CFont* font = GetFont("fonts/messages.font");
    std::vector<std::string> errors;
    for (const std::string& message : capture.Messages())
        if (message.compare(0, 9, "^1Error: ") == 0)
            errors.push_back(message);
    const std::vector<std::string> expected = {
        FontError("Incorrect number of parameters", 1),
        FontError("Incorrect number of parameters", 2),
        FontError("Font map size elements must be positive.", 3),
        FontError("Incorrect number of parameters", 5),
        FontError("Font map scale elements must be positive.", 6),
        FontError("Character width must be positive.", 8),
        FontError("Character width must be positive.", 9),
        FontError("Unknown Command", 10),
        FontError("Incorrect number of parameters", 11),
    };
    EXPECT_EQ(errors, expected);
    EXPECT_TRUE(capture.Contains(" ^5- ^15Font: ^13fonts/messages.font\n"));

    // Refused and ignored lines changed nothing; the last line counted.
    EXPECT_EQ(font->GetMapWidth(), 1);
    EXPECT_EQ(font->GetMapHeight(), 1);
    EXPECT_FLOAT_EQ(font->GetScaleX(), 1.0f);
    EXPECT_EQ(font->GetWidth('A'), 9);
    EXPECT_EQ(font->GetWidth('B'), 0);
    EXPECT_EQ(font->GetShader(), nullptr);
}

TEST_F(FontTest, SizeLineSetsEveryWidthAndScaleIgnoresTheLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "LOCPATH set?";
    CFont* font = GetFont("fonts/sizes.font");
    EXPECT_EQ(font->GetMapWidth(), 256);
    EXPECT_EQ(font->GetMapHeight(), 128);
    EXPECT_FLOAT_EQ(font->GetCellWidth(), 16.0f);
    EXPECT_FLOAT_EQ(font->GetCellHeight(), 8.0f);
    EXPECT_FLOAT_EQ(font->GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(font->GetScaleY(), 2.0f);
    EXPECT_EQ(font->GetWidth('A'), 16); // the earlier width line was overwritten
    EXPECT_EQ(font->GetWidth('B'), 8);
    EXPECT_EQ(font->GetWidth(0), 16);
    EXPECT_EQ(font->GetWidth(255), 16);
    EXPECT_EQ(font->GetWidth(' '), 0);

    // 'A' (65) sits in row 4, column 1; a full-width glyph spans its cell.
    const float* a = font->GetGlyph('A');
    const float expectedA[8] = {1 / 16.0f, 0.75f, 1 / 16.0f, 0.6875f, 2 / 16.0f, 0.75f, 2 / 16.0f, 0.6875f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(a[i], expectedA[i]) << i;
    // 'B' (66) is half as wide and centred in column 2.
    const float* b = font->GetGlyph('B');
    EXPECT_FLOAT_EQ(b[0], 2.25f / 16.0f);
    EXPECT_FLOAT_EQ(b[4], 2.75f / 16.0f);
}

TEST_F(FontTest, CacheGivesOneFontPerNameAndNeverNull)
{
    CFont* font = GetFont("Fonts/Sizes.FONT");
    EXPECT_EQ(GetFont("fonts/sizes.font"), font);
    EXPECT_EQ(font->GetName(), "fonts/sizes.font");

    CFont* empty = GetFont("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetFont(nullptr), empty);
    EXPECT_EQ(empty->GetShader(), nullptr);

    CConsoleCapture capture;
    CFont* missing = GetFont("fonts/missing.font");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"^1Error: Unable to open font file fonts/missing.font.\n"});
    EXPECT_EQ(missing->GetShader(), nullptr);
    EXPECT_EQ(CFontCache::GetInstance().GetNumFonts(), 2u);
}

TEST_F(FontTest, TextBecomesQuadsWithColourCodes)
{
    CFont* font = GetFont("fonts/sizes.font"); // 16 pixels per glyph, 'B' 8, space 0
    const float red[4] = {1, 0, 0, 0.5f};

    struct Quad {
        float left, top;
        float color[4];
    };
    struct LayoutCase {
        const char* text;
        std::vector<Quad> quads;
    };
    const float purple[4] = {0.5f, 0, 0.5f, 0.5f}; // console colour 12, the alpha kept
    const float green[4] = {0, 1, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    auto quad = [](float left, float top, const float* color) {
        Quad q{left, top, {color[0], color[1], color[2], color[3]}};
        return q;
    };
    const LayoutCase cases[] = {
        {"AB", {quad(0, 0, red), quad(16, 0, red)}},
        // "^1" "2" is code 12; "^*" brings back the colour before it
        {"^12A^*B", {quad(0, 0, purple), quad(16, 0, red)}},
        // "^5" is code 5; with nothing remembered yet "^*" gives white
        {"^*A^5B", {quad(0, 0, white), quad(16, 0, green)}},
        // "^^" draws one caret
        {"^^A", {quad(0, 0, red), quad(16, 0, red)}},
        // width 0 (the space) is neither drawn nor advanced over
        {"A A", {quad(0, 0, red), quad(16, 0, red)}},
        // a line feed goes back to x 0, one line height lower
        {"AB\nA", {quad(0, 0, red), quad(16, 0, red), quad(0, 10, red)}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.text);
        const int count = font->BuildText(c.text, 10.0f, red);
        ASSERT_EQ(count, static_cast<int>(c.quads.size()));
        for (int k = 0; k < count; ++k) {
            const vertex_t* v = font->GetVertices() + k * 4;
            const Quad& q = c.quads[k];
            EXPECT_FLOAT_EQ(v[0].position[0], q.left) << k;
            EXPECT_FLOAT_EQ(v[0].position[1], q.top) << k;
            EXPECT_FLOAT_EQ(v[1].position[1], q.top + 10.0f) << k;
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(v[3].color[i], q.color[i]) << k;
        }
    }

    // Corners: (left, top), (left, bottom), (right, top), (right, bottom) with
    // the glyph's coordinates in that order.
    ASSERT_EQ(font->BuildText("B", 10.0f, red), 1);
    const vertex_t* v = font->GetVertices();
    const float* glyph = font->GetGlyph('B');
    const float xs[4] = {0, 0, 8, 8};
    const float ys[4] = {0, 10, 0, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].position[0], xs[i]);
        EXPECT_FLOAT_EQ(v[i].position[1], ys[i]);
        EXPECT_FLOAT_EQ(v[i].texCoord[0], glyph[i * 2]);
        EXPECT_FLOAT_EQ(v[i].texCoord[1], glyph[i * 2 + 1]);
    }
}

TEST_F(FontTest, CodesDrawNothingWithoutACaretGlyph)
{
    const std::string dir = TestTempDir();
    WriteFileText(dir + "/nocaret.font", "fontmap_size 256 256\n94 0\n");
    vfs_shutdown();
    testing::internal::CaptureStdout();
    ASSERT_EQ(vfs_startup(dir.c_str()), 1);
    testing::internal::GetCapturedStdout();
    const float red[4] = {1, 0, 0, 1};
    CFont* font = GetFont("nocaret.font");
    ASSERT_EQ(font->BuildText("^5A", 10.0f, red), 1); // the digit is consumed all the same
    EXPECT_FLOAT_EQ(font->GetVertices()[0].color[1], 0.0f);
    EXPECT_FLOAT_EQ(font->GetVertices()[0].color[0], 1.0f);
}
