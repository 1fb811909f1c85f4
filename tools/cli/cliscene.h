// The scene of the command-line hosts: one effect at the origin under the
// editor preview's orbit camera, over a plain, checkered or gradient
// background. `render` draws it into an offscreen framebuffer on a fixed
// clock, `play` into its window on the engine clock; both start the graphics
// and draw each frame through the functions below, so a reference image of
// `render` also checks what `play` shows.
//
// The functions need a current GL context; CliScene_ParseSize needs nothing.
#pragma once

#include <cstdint>
#include <string>

class Camera;

#define CLISCENE_MAX_SIZE 4096 // pixels per side of a window or frame; larger sizes are refused

enum EBackground {
    BACKGROUND_PLAIN,    // the clear colour
    BACKGROUND_CHECKER,  // the preview's checkered background
    BACKGROUND_GRADIENT, // the preview's four-colour gradient
};

struct CliSceneView {
    int width = 640;                 // pixels, 1..CLISCENE_MAX_SIZE
    int height = 480;
    float camera[3] = {20, 0, 20};   // pitch and yaw in degrees, distance in world units
    EBackground background = BACKGROUND_PLAIN;
    float clearColor[3] = {0.5f, 0.5f, 0.5f}; // the preview's mid grey
};

// Reads "WIDTHxHEIGHT" (whole numbers, 1..CLISCENE_MAX_SIZE each); false
// and nothing changed otherwise.
bool CliScene_ParseSize(const std::string& text, int& width, int& height);

// The editor's first frame on the current context: the screen size,
// renderer, shaders, a state context (made current), client-memory vertex
// arrays, GLSL when present, the perspective, the clear colour and the
// viewport. Returns the state context.
uint32_t CliScene_StartGraphics(const CliSceneView& view);

// One frame up to the overlays: background, camera, the particle manager
// advanced to nowMs and drawn. The caller ends the frame (Renderer::EndFrame).
void CliScene_DrawFrame(const CliSceneView& view, uint32_t stateContext, Camera& camera, long long nowMs);
