/*
 * Holds the process-wide CRender2D pointer that Render2D returns and Render2D_Set replaces.
 */
#include "renderer/render2d.h"

namespace {

CRender2D* s_render2d = nullptr;

} // namespace

CRender2D* Render2D()
{
    return s_render2d;
}

void Render2D_Set(CRender2D* render)
{
    s_render2d = render;
}
