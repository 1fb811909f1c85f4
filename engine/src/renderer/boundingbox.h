// BoundingBox: the axis-aligned box that models and meshes carry.
//
// min and max are kept as given (Scale by a negative factor leaves min above
// max; nothing reorders them); Recompute derives the corners, half size,
// centre and radius from them. A box built from no triangles is empty: all
// zeros.
#pragma once

#include <cstdint>

#include "math/vertex.h"

class BoundingBox {
public:
    BoundingBox();

    // min = max = the first triangle's first vertex, then every vertex of every
    // triangle extends them; Recompute when recompute. No triangles: an empty
    // box, and nothing is read.
    void Build(const vertex_t* vertices, const uint32_t* triangles, int triangleCount, bool recompute);
    // Extends min and max by every vertex of the triangles, then Recompute.
    void Extend(const vertex_t* vertices, const uint32_t* triangles, int triangleCount);
    void Translate(const float v[3]);
    void Scale(const float v[3]); // componentwise
    void CopyFrom(const BoundingBox& box);
    void Recompute();
    // The 12 edges as GL_LINES; colour and state are the caller's.
    void Draw() const;

    float halfSize[3];      // (max - min) / 2
    float min[3];
    float max[3];
    float corners[8][3];    // see Recompute for the order
    float centre[3];        // min + halfSize
    float halfExtents[3];   // a copy of halfSize
    float radius;           // length of halfSize

private:
    void ExtendBy(const vertex_t* vertices, const uint32_t* triangles, int triangleCount);
};
