/*
 * Measures the frame rate from a tick counter and draws it as a panel. Update converts the counter
 * to seconds, keeps the median of a ring of recent rates, tracks the lowest and highest, and folds
 * per-period averages into the history the graph shows. The counter, its tick length, the ring and
 * the last frame time are file-level and shared by every FrameStats; SetClock or the first
 * constructor starts them. Draw uses only one object's figures and passes its text to the
 * installed drawer.
 */
#include "renderer/framestats.h"

#include <algorithm>

#include "core/clocale.h"
#include "platform/platform.h"
#include "gl/glfunctions.h"
#include "gl/statemanager.h"

namespace {

FrameStatsCounter s_counter = Platform_GetCounter;
double s_secondsPerTick = 0.0;     // 1 / counter frequency
double s_lastFrameTime = 0.0;      // seconds
float s_samples[FRAMESTATS_NUM_SAMPLES];
int s_sampleIndex = 0;             // 0..14
FrameStatsTextDrawer s_textDrawer = nullptr;

const float FRAMESTATS_GRAPH_WIDTH = 80.0f;  // pixels of the virtual space
const float FRAMESTATS_GRAPH_HEIGHT = 40.0f;

void StartTiming(uint64_t frequency)
{
    // A zero frequency leaves the tick length at 0, so every reading converts to 0 seconds and
    // Update never records a frame.
    s_secondsPerTick = frequency ? 1.0 / static_cast<double>(frequency) : 0.0;
    s_lastFrameTime = 0.0;
    std::fill(std::begin(s_samples), std::end(s_samples), 0.0f);
    s_sampleIndex = 0;
}

} // namespace

void FrameStats_SetClock(FrameStatsCounter counter, uint64_t frequency)
{
    // With no counter given, the passed frequency is ignored and the platform's is used.
    s_counter = counter ? counter : Platform_GetCounter;
    StartTiming(counter ? frequency : Platform_GetCounterFrequency());
}

void FrameStats_SetTextDrawer(FrameStatsTextDrawer drawer)
{
    s_textDrawer = drawer;
}

FrameStats::FrameStats()
{
    // Only the first object starts the timing, so later ones do not wipe the shared ring.
    if (s_secondsPerTick == 0.0)
        StartTiming(Platform_GetCounterFrequency());
    Reset();
}

void FrameStats::Reset()
{
    fps = 0.0f;
    // -1 marks an extreme as unknown. History entries start at 1.0, so avgFps starts at their
    // mean, 1.
    maxFps = -1.0f;
    minFps = -1.0f;
    avgFps = 1.0f;
    periodSum = 0.0f;
    periodFrames = 0;
    std::fill(std::begin(history), std::end(history), 1.0f);
    historyIndex = 0;
    periodStart = 0.0;
}

void FrameStats::Update()
{
    const double now = static_cast<double>(s_counter()) * s_secondsPerTick;
    const double elapsed = now - s_lastFrameTime;
    if (elapsed <= 0.0)
        return; // no measurable time since the last frame: measured with the next one
    s_samples[s_sampleIndex] = static_cast<float>(1.0 / elapsed);
    s_lastFrameTime = now;
    s_sampleIndex = (s_sampleIndex + 1) % FRAMESTATS_NUM_SAMPLES;

    float sorted[FRAMESTATS_NUM_SAMPLES];
    std::copy(std::begin(s_samples), std::end(s_samples), sorted);
    // nth_element places the median at index 7 without a full sort. The ring starts at zero and
    // every sample is positive, so the first seven frames after StartTiming have a median of 0,
    // and minFps takes that 0.
    std::nth_element(sorted, sorted + FRAMESTATS_NUM_SAMPLES / 2, sorted + FRAMESTATS_NUM_SAMPLES);
    fps = sorted[FRAMESTATS_NUM_SAMPLES / 2]; // the 8th smallest

    // maxFps is first taken when historyIndex reaches its last slot, 79, while no maximum is
    // known; after that it only rises.
    if ((maxFps > 0.0f && fps > maxFps) || (maxFps < 0.0f && historyIndex == FRAMESTATS_HISTORY_SIZE - 1))
        maxFps = fps;
    if (fps < minFps || minFps == -1.0f)
        minFps = fps;

    periodSum += fps;
    ++periodFrames;
    // The first recorded frame opens the first period.
    if (periodStart == 0.0)
        periodStart = now;

    if (now - periodStart > FRAMESTATS_PERIOD) {
        // Entries are written only once maxFps is known. Before that the index still advances,
        // leaving 1.0 in the slots it passes.
        if (maxFps > -1.0f)
            history[historyIndex] = periodSum / static_cast<float>(periodFrames);
        historyIndex = (historyIndex + 1) % FRAMESTATS_HISTORY_SIZE;
        periodStart = now;
        periodSum = 0.0f;
        periodFrames = 0;
        float sum = 0.0f;
        for (float entry : history)
            sum += entry;
        // 0.0125 is 1/80, so avgFps is the mean of all 80 entries, unwritten 1.0 entries included.
        avgFps = sum * 0.0125f;
    }
}

float FrameStats::GraphHeight(float entry) const
{
    const float range = maxFps - minFps;
    // The negated test also returns 0 for a NaN range.
    if (!(range > 0.0f))
        return 0.0f;
    // The height is linear in the range: min 30, max 60 and entry 45 give 20 of 40. Entries
    // outside the range are clamped to the box.
    const float y = (entry - minFps) / range * FRAMESTATS_GRAPH_HEIGHT;
    return std::clamp(y, 0.0f, FRAMESTATS_GRAPH_HEIGHT);
}

void FrameStats::FormatText(char* buffer, unsigned size) const
{
    CLocale_Format(buffer, size, "FPS: %.2f\nMax: %.2f\nMin: %.2f\nAvg: %.2f", fps, maxFps, minFps, avgFps);
}

void FrameStats::Draw(float scaleX, float scaleY) const
{
    const GLFunctions& gl = GL();
    StateManager& states = States();

    states.UseProgram(0);
    gl.PushMatrix();
    // The panel is laid out in 640 x 480 units, and this scale maps it onto the window until the
    // final PopMatrix.
    gl.Scalef(scaleX, scaleY, 1.0f);

    states.SetTexture2D(false);
    states.SetDepthTest(false);
    states.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    gl.Color4f(0.0f, 0.0f, 0.0f, 0.75f);
    // Background strip 150 by 50 units along the bottom edge.
    gl.Begin(GL_TRIANGLE_STRIP);
    gl.Vertex2f(0, 430);
    gl.Vertex2f(0, 480);
    gl.Vertex2f(150, 430);
    gl.Vertex2f(150, 480);
    gl.End();

    gl.PushMatrix();
    // The graph box sits at (65, 435) and is 80 by 40.
    gl.Translatef(65, 435, 0);
    for (int pass = 0; pass < 2; ++pass) {
        // A filled box, then its outline.
        if (pass == 0)
            gl.Color4f(0.0f, 0.0f, 0.3f, 0.75f);
        else
            gl.Color4f(0.5f, 0.0f, 0.75f, 1.0f);
        gl.PolygonMode(GL_FRONT_AND_BACK, pass == 0 ? GL_FILL : GL_LINE);
        gl.Begin(GL_QUADS);
        gl.Vertex2f(0, 0);
        gl.Vertex2f(0, FRAMESTATS_GRAPH_HEIGHT);
        gl.Vertex2f(FRAMESTATS_GRAPH_WIDTH, FRAMESTATS_GRAPH_HEIGHT);
        gl.Vertex2f(FRAMESTATS_GRAPH_WIDTH, 0);
        gl.End();
    }
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    if (maxFps > -1.0f) {
        // Newest entry at the right.
        gl.Color4f(1.0f, 0.5f, 0.0f, 1.0f);
        gl.Begin(GL_LINE_STRIP);
        // i = 1 is the entry written last, just behind historyIndex, drawn at x = 80; each older
        // entry moves one unit left, giving 79 points. Heights are subtracted from 40 because y
        // grows downwards.
        for (int i = 1; i < FRAMESTATS_HISTORY_SIZE; ++i) {
            const float entry = history[(historyIndex - i + FRAMESTATS_HISTORY_SIZE) % FRAMESTATS_HISTORY_SIZE];
            gl.Vertex2f(FRAMESTATS_GRAPH_WIDTH - static_cast<float>(i - 1), FRAMESTATS_GRAPH_HEIGHT - GraphHeight(entry));
        }
        gl.End();
    }
    gl.PopMatrix();

    states.SetTexture2D(true);
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (s_textDrawer) {
        char text[128];
        FormatText(text, sizeof(text));
        // Text starts at (2, 431) in 12-unit cells; 128 bytes hold the four lines.
        s_textDrawer(text, 2.0f, 431.0f, 12.0f, 12.0f);
    }
    gl.PopMatrix();
}
