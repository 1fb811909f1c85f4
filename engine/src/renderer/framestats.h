// FrameStats: the renderer's frame rate and its panel.
//
// Update runs once per frame. It takes the instantaneous rate from the
// high-resolution counter, smooths it with the median of the last
// FRAMESTATS_NUM_SAMPLES frames (a ring that starts filled with zeros, so the
// first frames give low medians), keeps the lowest and highest rate, and
// averages the rates of every 1/30-second period into a history of
// FRAMESTATS_HISTORY_SIZE entries for the panel's graph. The highest rate, and
// with it the history and the graph, is only taken once the history index has
// gone round to its last slot (about 2.6 seconds); until then maxFps is -1.
//
// The counter is the platform's unless a test installs its own clock. The
// sample ring and the last frame time are process-wide; installing a clock
// starts them afresh. A frame whose counter reading equals the previous one
// has no measurable duration: it is not counted, and the next frame measures
// over both.
//
// Draw (inside the renderer's 2D mode) draws the panel in the virtual
// 640 x 480 space; its text goes to a drawer that the font module installs,
// because fonts sit above the renderer. Main thread only.
#pragma once

#include <cstdint>

#define FRAMESTATS_NUM_SAMPLES 15  // frames in the median
#define FRAMESTATS_HISTORY_SIZE 80 // graph entries, one per period
#define FRAMESTATS_PERIOD (1.0 / 30.0) // seconds averaged into one history entry

// The counter and its ticks per second.
typedef uint64_t (*FrameStatsCounter)();

// Draws text at (x, y) of the virtual 640 x 480 space with the panel's font,
// cell width and line height; "\n" starts a new line.
typedef void (*FrameStatsTextDrawer)(const char* text, float x, float y, float cellWidth, float lineHeight);

// Installs a counter (null: the platform's) and starts the timing afresh.
void FrameStats_SetClock(FrameStatsCounter counter, uint64_t frequency);
// Installs the drawer of the panel's text (null: no text).
void FrameStats_SetTextDrawer(FrameStatsTextDrawer drawer);

class FrameStats {
public:
    FrameStats();

    void Reset();
    void Update();
    // The panel; scaleX and scaleY map 640 x 480 onto the window.
    void Draw(float scaleX, float scaleY) const;

    // The panel's text for the current figures, with C-locale numbers.
    void FormatText(char* buffer, unsigned size) const;
    // Height (0..40 pixels) of a history entry in the graph; 0 while the
    // lowest and highest rate are equal.
    float GraphHeight(float entry) const;

    float fps;            // median of the samples, frames per second
    float maxFps;         // highest rate; -1 until known
    float minFps;         // lowest rate; -1 until the first frame
    float avgFps;         // mean of the history entries
    float periodSum;      // rates summed over the current period
    uint32_t periodFrames;  // frames in the current period
    float history[FRAMESTATS_HISTORY_SIZE]; // per-period average rates, 1.0 until written
    int historyIndex;     // next history entry, 0..79
    double periodStart;   // counter seconds at the start of the period; 0 before the first frame
};
