/*
 * Builds and tests the view frustum. SetPerspective derives the glFrustum bounds from the field of
 * view and window shape and writes the four side planes for a camera at the origin. ExtractPlanes
 * instead takes all six planes from the current clip matrix. ClassifyPoint tests a point against
 * every stored plane into an outcode, and ClassifyBox combines the outcodes of a box's eight
 * corners.
 */
#include "renderer/frustum.h"

#include <cmath>
#include <cstring>

#include "math/mathlib.h"
#include "renderer/boundingbox.h"
#include "renderer/camera.h"
#include "gl/glfunctions.h"

namespace {

// Creates the singleton during static initialisation.
[[maybe_unused]] const bool s_created = (Frustum::GetInstance(), true);

const double FRUSTUM_HALF_DEGREE_TO_RADIANS = 0.008726646259971648; // pi / 360
// Offset of the side planes: with it, a point exactly on a side plane gives n.p - d below 0 and
// counts as outside.
const float FRUSTUM_SIDE_PLANE_D = 0.00001f;

void SetPlane(FrustumPlane& plane, float a, float b, float c, float d)
{
    plane.normal[0] = a;
    plane.normal[1] = b;
    plane.normal[2] = c;
    Vec3_Normalize(plane.normal);
    plane.d = d;
}

// Outcode bit of each stored plane.
const int s_planeBits[FRUSTUM_NUM_PLANES] = {
    FRUSTUM_OUT_LEFT, FRUSTUM_OUT_RIGHT, FRUSTUM_OUT_TOP, FRUSTUM_OUT_BOTTOM, FRUSTUM_OUT_FAR, FRUSTUM_OUT_NEAR,
};

} // namespace

Frustum::Frustum() : bottom(0), top(0), left(0), right(0), zNear(0), zFar(0)
{
    std::memset(planes, 0, sizeof(planes));
}

void Frustum::SetPerspective(unsigned width, unsigned height, float nearPlane, float farPlane, float fovY)
{
    zNear = nearPlane;
    zFar = farPlane;
    const float aspect = (width == 0 || height == 0) ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
    // top = tan(fovY / 2) * near. fovY 90 and near 1 give top 1 and bottom -1, and a 640 x 480
    // window then gives left -1.333 and right 1.333.
    top = static_cast<float>(std::tan(fovY * FRUSTUM_HALF_DEGREE_TO_RADIANS) * nearPlane);
    bottom = -top;
    left = aspect * bottom;
    right = aspect * top;
    // Each side normal points into the frustum. With those numbers the left normal is (0.6, 0,
    // -0.8): (0, 0, -1) gives 0.8 and is inside, while (-2, 0, -1) gives -0.4 and is outside.
    SetPlane(planes[FRUSTUM_PLANE_LEFT], zNear, 0, left, FRUSTUM_SIDE_PLANE_D);
    SetPlane(planes[FRUSTUM_PLANE_RIGHT], -zNear, 0, -right, FRUSTUM_SIDE_PLANE_D);
    SetPlane(planes[FRUSTUM_PLANE_TOP], 0, -zNear, bottom, FRUSTUM_SIDE_PLANE_D);
    SetPlane(planes[FRUSTUM_PLANE_BOTTOM], 0, zNear, -top, FRUSTUM_SIDE_PLANE_D);
}

void Frustum::ApplyProjection() const
{
    GL().Frustum(left, right, bottom, top, zNear, zFar);
}

void Frustum::ExtractPlanes()
{
    const float* m = View_Get().clip;
    // Row r of the column-major clip matrix: m[r], m[4 + r], m[8 + r], m[12 + r].
    auto combine = [m](FrustumPlane& plane, int row, float sign) {
        // Each plane is the fourth row plus or minus one of the first three. The normal is
        // normalised and d scaled by the same factor, so a zero normal yields an all-zero plane.
        float a = m[3] + sign * m[row];
        float b = m[7] + sign * m[4 + row];
        float c = m[11] + sign * m[8 + row];
        float d = m[15] + sign * m[12 + row];
        const float length = std::sqrt(a * a + b * b + c * c);
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        plane.normal[0] = a * scale;
        plane.normal[1] = b * scale;
        plane.normal[2] = c * scale;
        plane.d = -d * scale; // stored for n.p - d
    };
    combine(planes[FRUSTUM_PLANE_LEFT], 0, 1.0f);
    combine(planes[FRUSTUM_PLANE_RIGHT], 0, -1.0f);
    combine(planes[FRUSTUM_PLANE_TOP], 1, -1.0f);
    combine(planes[FRUSTUM_PLANE_BOTTOM], 1, 1.0f);
    combine(planes[FRUSTUM_PLANE_FAR], 2, -1.0f);
    combine(planes[FRUSTUM_PLANE_NEAR], 2, 1.0f);
}

int Frustum::ClassifyPoint(const float p[3]) const
{
    int outcode = 0;
    for (int i = 0; i < FRUSTUM_NUM_PLANES; ++i)
        if (Vec3_Dot(planes[i].normal, p) - planes[i].d < 0.0f)
            outcode |= s_planeBits[i];
    return outcode;
}

int Frustum::ClassifyBox(const BoundingBox& box) const
{
    // all keeps the planes that every corner is outside of; any keeps those that at least one
    // corner is outside of.
    int all = ~0, any = 0;
    for (const float* corner : box.corners) {
        const int outcode = ClassifyPoint(corner);
        all &= outcode;
        any |= outcode;
    }
    if (any == 0)
        return FRUSTUM_INSIDE;
    // Corners outside different planes count only as intersecting, even when no corner is inside.
    return all != 0 ? FRUSTUM_OUTSIDE : FRUSTUM_INTERSECTS;
}
