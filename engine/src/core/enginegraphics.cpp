/*
 * Keeps one graphics record per slot and drives them as a group: setting a slot out of range is
 * ignored, release runs every release function, and reload releases the records not kept, runs the
 * optional step, then reloads slots from last to first.
 */
#include "core/engine.h"

namespace {

EngineGraphics s_graphics[ENGINE_NUM_GRAPHICS];

} // namespace

void Engine_SetGraphics(EEngineGraphics slot, const EngineGraphics& graphics)
{
    if (slot >= 0 && slot < ENGINE_NUM_GRAPHICS)
        s_graphics[slot] = graphics;
}

void Engine_ReleaseGraphics()
{
    for (const EngineGraphics& graphics : s_graphics)
        if (graphics.release)
            graphics.release();
}

void Engine_ReloadGraphics(EngineFunction afterRelease)
{
    for (const EngineGraphics& graphics : s_graphics)
        if (graphics.release && !graphics.keptOnReload)
            graphics.release();
    if (afterRelease)
        afterRelease();
    for (int slot = ENGINE_NUM_GRAPHICS - 1; slot >= 0; --slot)
        if (s_graphics[slot].reload)
            s_graphics[slot].reload();
}
