#include "renderer/screeninfo.h"

void ScreenInfo::SetSize(uint32_t newWidth, uint32_t newHeight)
{
    // A minimised editor canvas reports 0: an aspect of w / 0 would poison the
    // projection, and a 0-pixel attachment makes the offscreen target incomplete.
    width = newWidth > 0 ? newWidth : 1;
    height = newHeight > 0 ? newHeight : 1;
    halfWidth = width / 2;
    halfHeight = height / 2;
    aspect = static_cast<float>(width) / static_cast<float>(height);
    scaleX = static_cast<float>(width) * SCREENINFO_SCALE_X;
    scaleY = static_cast<float>(height) * SCREENINFO_SCALE_Y;
}

ScreenInfo& GetScreenInfo()
{
    static ScreenInfo s_screenInfo;
    return s_screenInfo;
}
