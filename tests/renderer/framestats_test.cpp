#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "renderer/framestats.h"
#include "gl/glrecorder.h"
#include "gl/statemanager.h"

namespace {

const uint64_t TICKS_PER_SECOND = 6000; // 60 frames per second = 100 ticks
uint64_t s_now = 0;

uint64_t TestCounter()
{
    return s_now;
}

std::vector<std::string> s_texts;

void RecordText(const char* text, float x, float y, float cellWidth, float lineHeight)
{
    char place[64];
    std::snprintf(place, sizeof(place), " @%g,%g %gx%g", x, y, cellWidth, lineHeight);
    s_texts.push_back(std::string(text) + place);
}

// A fresh clock at a time far from 0 and fresh statistics.
class FrameStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_now = 600000;
        FrameStats_SetClock(TestCounter, TICKS_PER_SECOND);
        m_stats.Reset();
    }
    void TearDown() override
    {
        FrameStats_SetClock(nullptr, 0);
        FrameStats_SetTextDrawer(nullptr);
    }
    void Frames(int count, uint64_t ticks)
    {
        for (int i = 0; i < count; ++i) {
            s_now += ticks;
            m_stats.Update();
        }
    }

    FrameStats m_stats;
};

TEST_F(FrameStatsTest, MedianOfFifteenIgnoresASingleSlowFrame)
{
    // The ring starts with zeros: seven frames are not enough for a non-zero median.
    Frames(7, 100);
    EXPECT_EQ(m_stats.fps, 0.0f);
    Frames(8, 100);
    EXPECT_FLOAT_EQ(m_stats.fps, 60.0f);
    Frames(1, 600); // one frame at 10 per second
    EXPECT_FLOAT_EQ(m_stats.fps, 60.0f);
    Frames(15, 100);
    EXPECT_FLOAT_EQ(m_stats.fps, 60.0f);
}

TEST_F(FrameStatsTest, MinimumFollowsTheMedianFromTheFirstFrame)
{
    // A slow first frame: the median of a ring of zeros is 0, and that is the minimum.
    Frames(1, 3000);
    EXPECT_EQ(m_stats.fps, 0.0f);
    EXPECT_EQ(m_stats.minFps, 0.0f);
    EXPECT_EQ(m_stats.maxFps, -1.0f);
    Frames(30, 100);
    EXPECT_EQ(m_stats.minFps, 0.0f);
}

TEST_F(FrameStatsTest, EqualCounterReadingsAddNoFrame)
{
    Frames(20, 100);
    const FrameStats before = m_stats;
    Frames(3, 0);
    EXPECT_EQ(m_stats.fps, before.fps);
    EXPECT_EQ(m_stats.periodFrames, before.periodFrames);
    EXPECT_EQ(m_stats.periodSum, before.periodSum);
    EXPECT_TRUE(std::isfinite(m_stats.fps));
    // The next frame measures over the time since the last counted one.
    Frames(1, 100);
    EXPECT_FLOAT_EQ(m_stats.fps, 60.0f);
    EXPECT_FLOAT_EQ(m_stats.minFps, 0.0f);
}

TEST_F(FrameStatsTest, MaximumAndHistoryStartAfterSeventyNinePeriods)
{
    // At 50 per second (120 ticks) a period of over 1/30 s (200 ticks) closes every second frame.
    Frames(1, 120);
    int frames = 0;
    while (m_stats.historyIndex != FRAMESTATS_HISTORY_SIZE - 1) {
        Frames(1, 120);
        EXPECT_EQ(m_stats.maxFps, -1.0f);
        ASSERT_LT(++frames, 1000);
    }
    EXPECT_EQ(frames, 79 * 2);
    for (float entry : m_stats.history)
        EXPECT_EQ(entry, 1.0f);
    EXPECT_EQ(m_stats.avgFps, 1.0f);

    Frames(1, 120);
    EXPECT_FLOAT_EQ(m_stats.maxFps, 50.0f);
    Frames(1, 120); // closes the period: written at index 79
    EXPECT_EQ(m_stats.historyIndex, 0);
    EXPECT_FLOAT_EQ(m_stats.history[FRAMESTATS_HISTORY_SIZE - 1], 50.0f);
    EXPECT_NEAR(m_stats.avgFps, (79 * 1.0f + 50.0f) * 0.0125f, 1e-3f);

    // Eighty written periods later the average is the true one.
    Frames(80 * 2, 120);
    EXPECT_NEAR(m_stats.avgFps, 50.0f, 1e-3f);
    Frames(30, 60); // 100 per second raises the maximum
    EXPECT_FLOAT_EQ(m_stats.maxFps, 100.0f);
    EXPECT_FLOAT_EQ(m_stats.minFps, 0.0f);
}

TEST_F(FrameStatsTest, GraphHeightNeverDividesByZero)
{
    m_stats.minFps = 60.0f;
    m_stats.maxFps = 60.0f;
    EXPECT_EQ(m_stats.GraphHeight(60.0f), 0.0f);
    m_stats.minFps = 0.0f;
    const float cases[][2] = {{30.0f, 20.0f}, {60.0f, 40.0f}, {90.0f, 40.0f}, {-5.0f, 0.0f}};
    for (const auto& test : cases)
        EXPECT_FLOAT_EQ(m_stats.GraphHeight(test[0]), test[1]) << test[0];
}

TEST_F(FrameStatsTest, PanelDrawsTheGraphOnlyOnceTheMaximumIsKnown)
{
    StateManager& states = States();
    states.Reset();
    states.SetContext(states.CreateContext());
    CGLRecorder gl;
    states.ResetState();
    FrameStats_SetTextDrawer(RecordText);
    s_texts.clear();

    gl.Clear();
    m_stats.Draw(2.0f, 1.5f);
    EXPECT_EQ(gl.Count("glBegin(GL_LINE_STRIP)"), 0);
    EXPECT_EQ(gl.Calls().front(), "glPushMatrix()");
    EXPECT_EQ(gl.Calls()[1], "glScalef(2, 1.5, 1)");
    EXPECT_EQ(gl.Count("glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"), 1);
    EXPECT_EQ(gl.Calls().back(), "glPopMatrix()");
    EXPECT_EQ(gl.Count("glPushMatrix()"), gl.Count("glPopMatrix()"));
    EXPECT_TRUE(states.Current().blend);
    EXPECT_FALSE(states.Current().depthTest);
    ASSERT_EQ(s_texts.size(), 1u);
    EXPECT_EQ(s_texts[0], "FPS: 0.00\nMax: -1.00\nMin: -1.00\nAvg: 1.00 @2,431 12x12");

    // Newest entry at the right edge, oldest of the 79 at x = 2.
    m_stats.minFps = 0.0f;
    m_stats.maxFps = 40.0f;
    m_stats.historyIndex = 5;
    m_stats.history[4] = 40.0f; // newest
    m_stats.history[6] = 10.0f; // oldest drawn
    gl.Clear();
    m_stats.Draw(1.0f, 1.0f);
    std::vector<std::string> strip;
    bool inStrip = false;
    for (const std::string& call : gl.Calls()) {
        if (call == "glBegin(GL_LINE_STRIP)")
            inStrip = true;
        else if (call == "glEnd()")
            inStrip = false;
        else if (inStrip)
            strip.push_back(call);
    }
    ASSERT_EQ(strip.size(), 79u);
    EXPECT_EQ(strip.front(), "glVertex2f(80, 0)");
    EXPECT_EQ(strip[1], "glVertex2f(79, 39)");
    EXPECT_EQ(strip.back(), "glVertex2f(2, 30)");
}

TEST_F(FrameStatsTest, PanelTextIgnoresTheLocale)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "test locale missing (LOCPATH)";
    m_stats.fps = 59.5f;
    m_stats.maxFps = 61.25f;
    m_stats.minFps = 12.0f;
    char text[128];
    m_stats.FormatText(text, sizeof(text));
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_STREQ(text, "FPS: 59.50\nMax: 61.25\nMin: 12.00\nAvg: 1.00");
}

} // namespace
