// Frustum: the perspective projection and the six clipping planes of the view.
//
// SetPerspective keeps the glFrustum parameters and sets the four side planes
// of a camera at the origin looking down -z; ExtractPlanes takes all six from
// the view record's clip matrix. Planes are (normal, d) with n.p - d = 0, a
// point being outside a plane when n.p - d < 0. Zero planes (as constructed)
// put nothing outside. A process-wide singleton.
#pragma once

#include "core/singleton.h"

class BoundingBox;

// Outcode bits of ClassifyPoint.
#define FRUSTUM_OUT_LEFT 1
#define FRUSTUM_OUT_RIGHT 2
#define FRUSTUM_OUT_TOP 4
#define FRUSTUM_OUT_BOTTOM 8
#define FRUSTUM_OUT_NEAR 16
#define FRUSTUM_OUT_FAR 32

// ClassifyBox results.
enum EFrustumClass {
    FRUSTUM_OUTSIDE = 0,   // every corner outside one plane
    FRUSTUM_INTERSECTS = 1,
    FRUSTUM_INSIDE = 2,
};

// Plane slots, in storage order.
enum EFrustumPlane {
    FRUSTUM_PLANE_LEFT,
    FRUSTUM_PLANE_RIGHT,
    FRUSTUM_PLANE_TOP,
    FRUSTUM_PLANE_BOTTOM,
    FRUSTUM_PLANE_FAR,
    FRUSTUM_PLANE_NEAR,
    FRUSTUM_NUM_PLANES
};

struct FrustumPlane {
    float normal[3]; // unit length once set
    float d;         // n.p - d = 0
};

class Frustum : public CSingleton<Frustum> {
public:
    Frustum();

    // fovY in degrees. aspect = width / height in floating point; a zero width
    // or height gives a square frustum (aspect 1). Near and far planes are kept.
    void SetPerspective(unsigned width, unsigned height, float zNear, float zFar, float fovY);
    // glFrustum(left, right, bottom, top, near, far) on the current matrix.
    void ApplyProjection() const;
    // All six planes from the view record's clip matrix.
    void ExtractPlanes();
    // A bit (FRUSTUM_OUT_...) for every plane the point is outside of.
    int ClassifyPoint(const float p[3]) const;
    // FRUSTUM_INSIDE, FRUSTUM_INTERSECTS or FRUSTUM_OUTSIDE from the eight corners.
    int ClassifyBox(const BoundingBox& box) const;

    float bottom, top, left, right, zNear, zFar; // glFrustum parameters
    FrustumPlane planes[FRUSTUM_NUM_PLANES];     // left, right, top, bottom, far, near
};
