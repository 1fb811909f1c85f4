/*
 * Maintains an axis-aligned box from min and max plus the fields that Recompute derives from them.
 * Build seeds the box from the first indexed vertex and widens it through ExtendBy, while Extend
 * only widens it. Every public mutator except Build with recompute false ends in Recompute, so the
 * derived fields keep following min and max.
 */
#include "renderer/boundingbox.h"

#include <cstring>

#include "math/mathlib.h"
#include "gl/glfunctions.h"

BoundingBox::BoundingBox()
{
    std::memset(min, 0, sizeof(min));
    std::memset(max, 0, sizeof(max));
    // Even the empty box gets its derived fields, all zero, so none of them is left unset.
    Recompute();
}

void BoundingBox::ExtendBy(const vertex_t* vertices, const uint32_t* triangles, int triangleCount)
{
    // triangleCount * 3 is formed in 64 bits so a large count cannot overflow int. For example, 2
    // triangles read indices 0 to 5.
    for (int64_t i = 0; i < static_cast<int64_t>(triangleCount) * 3; ++i) {
        const float* p = vertices[triangles[i]].position;
        for (int axis = 0; axis < 3; ++axis) {
            if (p[axis] < min[axis])
                min[axis] = p[axis];
            if (p[axis] > max[axis])
                max[axis] = p[axis];
        }
    }
}

void BoundingBox::Build(const vertex_t* vertices, const uint32_t* triangles, int triangleCount, bool recompute)
{
    if (triangleCount <= 0 || !vertices || !triangles) {
        std::memset(min, 0, sizeof(min));
        std::memset(max, 0, sizeof(max));
    } else {
        // Seeding from a real vertex needs no infinite sentinels; ExtendBy then revisits that
        // vertex without effect.
        std::memcpy(min, vertices[triangles[0]].position, sizeof(min));
        std::memcpy(max, min, sizeof(max));
        ExtendBy(vertices, triangles, triangleCount);
    }
    if (recompute)
        Recompute();
}

void BoundingBox::Extend(const vertex_t* vertices, const uint32_t* triangles, int triangleCount)
{
    if (triangleCount > 0 && vertices && triangles)
        ExtendBy(vertices, triangles, triangleCount);
    Recompute();
}

void BoundingBox::Translate(const float v[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        min[axis] += v[axis];
        max[axis] += v[axis];
    }
    Recompute();
}

void BoundingBox::Scale(const float v[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        min[axis] *= v[axis];
        max[axis] *= v[axis];
    }
    Recompute();
}

void BoundingBox::CopyFrom(const BoundingBox& box)
{
    std::memcpy(min, box.min, sizeof(min));
    std::memcpy(max, box.max, sizeof(max));
    Recompute();
}

void BoundingBox::Recompute()
{
    const float* lo = min;
    const float* hi = max;
    // Corners 0 to 3 go round the min-z face, and 4 to 7 go round the max-z face starting above
    // corner 3. Draw's edge table depends on this order.
    const float order[8][3] = {
        {lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {lo[0], hi[1], lo[2]},
        {lo[0], hi[1], hi[2]}, {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]},
    };
    std::memcpy(corners, order, sizeof(corners));
    for (int axis = 0; axis < 3; ++axis) {
        // For example, min (0, 0, 0) and max (2, 4, 4) give halfSize and centre (1, 2, 2) and
        // radius 3.
        halfSize[axis] = (max[axis] - min[axis]) * 0.5f;
        centre[axis] = min[axis] + halfSize[axis];
        halfExtents[axis] = halfSize[axis];
    }
    radius = Vec3_Length(halfSize);
}

void BoundingBox::Draw() const
{
    // Corner pairs of the 12 edges, in the corner order of Recompute.
    static const int s_edges[12][2] = {
        {0, 1}, {1, 2}, {2, 3}, {3, 0}, // min-z face
        {5, 6}, {6, 7}, {7, 4}, {4, 5}, // max-z face
        {0, 5}, {1, 6}, {2, 7}, {3, 4}, // joining edges
    };
    const GLFunctions& gl = GL();
    gl.Begin(GL_LINES);
    for (const auto& edge : s_edges)
        for (int end : edge)
            gl.Vertex3f(corners[end][0], corners[end][1], corners[end][2]);
    gl.End();
}
