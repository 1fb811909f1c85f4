// ScreenInfo: the one description of the window the engine draws into.
//
// The renderer fills it (SetResolution); overlays, 2D particle systems and the
// console view read it. Besides the pixel size it keeps the halves, the aspect
// and the scale pair that maps the virtual SCREENINFO_VIRTUAL_WIDTH x
// SCREENINFO_VIRTUAL_HEIGHT space of the overlays onto the window.
//
// Invariant: width and height are at least 1 once set through SetSize, so the
// aspect is always finite and every offscreen target built at this size is a
// real one. width, height and fullScreen are the storage of r_screenWidth,
// r_screenHeight and r_screenFull. Main thread only.
#pragma once

#include <cstdint>

#define SCREENINFO_VIRTUAL_WIDTH 640  // overlay coordinates span 0..640 horizontally
#define SCREENINFO_VIRTUAL_HEIGHT 480 // and 0..480 vertically
#define SCREENINFO_SCALE_X 0.0015625f     // 1 / 640
#define SCREENINFO_SCALE_Y 0.0020833334f  // 1 / 480

struct ScreenInfo {
    uint32_t width = 640;        // pixels, >= 1
    uint32_t height = 480;       // pixels, >= 1
    uint32_t halfWidth = 320;    // width / 2, integer division
    uint32_t halfHeight = 240;   // height / 2, integer division
    uint32_t bitsPerPixel = 32;  // colour depth of the window
    float aspect = 640.0f / 480.0f; // width / height
    float fieldOfView = 60.0f;   // vertical, degrees
    float scaleX = 1.0f;         // width / 640
    float scaleY = 1.0f;         // height / 480
    bool fullScreen = false;     // r_screenFull, for the window owner

    // Takes a window size and derives the rest. A zero width or height (a
    // minimised window) counts as one pixel.
    void SetSize(uint32_t newWidth, uint32_t newHeight);
};

// The process-wide record.
ScreenInfo& GetScreenInfo();
