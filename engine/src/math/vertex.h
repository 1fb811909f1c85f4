// vertex_t: the engine's one vertex record.
//
// Particle systems, models and fonts fill arrays of it; the vertex buffers
// hand them to OpenGL as interleaved arrays with a stride of 96 bytes, so the
// size and every offset below are binding (checked at compile time). It lives
// beside the math routines because the vertex transform routine works on it.
#pragma once

#include <cstddef>
#include <cstdint>

struct vertex_t {
    float position[3];  // offset 0: vertex array
    float positionW;    // 12: homogeneous coordinate for the vertex transform, 1.0 in models
    float tangent[3];   // 16: generic attribute ATTRIBUTE_TANGENT
    float tangentW;     // 28: not read
    float binormal[3];  // 32: generic attribute ATTRIBUTE_BINORMAL
    float binormalW;    // 44: not read
    float normal[3];    // 48: normal array
    float normalW;      // 60: not read
    float texCoord[2];  // 64: texture-coordinate array (s, t)
    float color[4];     // 72: colour array (r, g, b, a), 0..1
    int32_t boneIndex;  // 88: skinning palette index of the vertex's bone; not given to GL
    float boneWeight;   // 92: skinning weight; not given to GL
};

static_assert(sizeof(vertex_t) == 96, "vertex_t is given to OpenGL with stride 96");
static_assert(offsetof(vertex_t, position) == 0, "vertex_t layout");
static_assert(offsetof(vertex_t, positionW) == 12, "vertex_t layout");
static_assert(offsetof(vertex_t, tangent) == 16, "vertex_t layout");
static_assert(offsetof(vertex_t, tangentW) == 28, "vertex_t layout");
static_assert(offsetof(vertex_t, binormal) == 32, "vertex_t layout");
static_assert(offsetof(vertex_t, binormalW) == 44, "vertex_t layout");
static_assert(offsetof(vertex_t, normal) == 48, "vertex_t layout");
static_assert(offsetof(vertex_t, normalW) == 60, "vertex_t layout");
static_assert(offsetof(vertex_t, texCoord) == 64, "vertex_t layout");
static_assert(offsetof(vertex_t, color) == 72, "vertex_t layout");
static_assert(offsetof(vertex_t, boneIndex) == 88, "vertex_t layout");
static_assert(offsetof(vertex_t, boneWeight) == 92, "vertex_t layout");
