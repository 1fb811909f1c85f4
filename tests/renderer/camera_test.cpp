/*
 * Tests the camera's angle-driven orientation and movement, the view record built from the view
 * and projection matrices, and the frustum's perspective set-up, plane extraction and point and
 * box classification. It also tests bounding box building, extending, transforming and drawing.
 * The view record is global state set through View_SetProjection and View_SetView, and View_Reset
 * puts it back. The frustum is a singleton whose planes stay in place between tests. CGLRecorder
 * captures GL calls as strings so projection and drawing can be compared as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "math/mathlib.h"
#include "renderer/boundingbox.h"
#include "renderer/camera.h"
#include "renderer/frustum.h"
#include "gl/glrecorder.h"

namespace {

const float EPSILON = 1e-5f;

// Each of the three components is checked within epsilon. Callers pass 1e-4 where several
// rotations and a translation pile up rounding.
void ExpectVec3(const float* actual, float x, float y, float z, float epsilon = EPSILON)
{
    EXPECT_NEAR(actual[0], x, epsilon);
    EXPECT_NEAR(actual[1], y, epsilon);
    EXPECT_NEAR(actual[2], z, epsilon);
}

// glFrustum's matrix, column-major.
void FrustumMatrix(float m[16], float l, float r, float b, float t, float n, float f)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1.0f;
    m[14] = -2 * f * n / (f - n);
}

// Builds a box from two points through one degenerate triangle {0, 1, 1}, with recompute on so
// every derived field is filled. For example, Box(1,2,3, 4,6,8) has min (1,2,3) and max (4,6,8).
BoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    vertex_t vertices[2] = {};
    vertices[0].position[0] = x0;
    vertices[0].position[1] = y0;
    vertices[0].position[2] = z0;
    vertices[1].position[0] = x1;
    vertices[1].position[1] = y1;
    vertices[1].position[2] = z1;
    const uint32_t triangle[3] = {0, 1, 1};
    BoundingBox box;
    box.Build(vertices, triangle, 1, true);
    return box;
}

// Two rotations must equal one rotation by their summed angles, in the orientation, the rotation
// matrix and the stored angles alike.
TEST(CameraTest, OnlyTheAccumulatedAnglesCount)
{
    Camera split, once;
    split.Rotate(10, 0, 0);
    split.Rotate(0, 90, 0);
    once.Rotate(10, 90, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(split.GetOrientation()[i], once.GetOrientation()[i], EPSILON) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(split.GetRotation()[i], once.GetRotation()[i], EPSILON) << i;
    ExpectVec3(split.GetAngles(), 10, 90, 0);
}

TEST(CameraTest, AQuarterTurnTakesTheForwardStepOntoX)
{
    Camera camera;
    camera.Rotate(0, 90, 0);
    // A 90-degree yaw has a 45-degree half angle, so components 1 and 3 are both sin 45 = cos 45 =
    // sqrt(0.5).
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(camera.GetOrientation()[1], s, EPSILON);
    EXPECT_NEAR(camera.GetOrientation()[3], s, EPSILON);
    // Columns of the view rotation: (0, 0, -1), (0, 1, 0), (1, 0, 0).
    ExpectVec3(&camera.GetRotation()[0], 0, 0, -1);
    ExpectVec3(&camera.GetRotation()[4], 0, 1, 0);
    ExpectVec3(&camera.GetRotation()[8], 1, 0, 0);

    // The step is taken in camera space: forward -z, turned by the yaw, lands on world +x.
    camera.Move(0, 0, -1);
    ExpectVec3(camera.GetPosition(), 1, 0, 0);

    // The view matrix takes the eye to the origin and looks along world +x.
    float view[16];
    camera.GetViewMatrix(view);
    // The point one unit past the eye along +x must come out at (0, 0, -1), straight ahead in view
    // space.
    const float eye[4] = {1, 0, 0, 1}, ahead[4] = {2, 0, 0, 1};
    float out[4];
    Matrix_TransformVector4(out, view, eye);
    ExpectVec3(out, 0, 0, 0);
    Matrix_TransformVector4(out, view, ahead);
    ExpectVec3(out, 0, 0, -1);
}

TEST(CameraTest, PitchTurnsAboutTheCameraAxisAfterYaw)
{
    // A pitch of 90 looks straight down: a step forward goes down whatever the yaw.
    Camera camera;
    // Pitch 90 with yaw 45: a forward step of 2 gives (0, -2, 0) whatever the yaw, checked within
    // the looser tolerance.
    camera.Rotate(90, 45, 0);
    camera.Move(0, 0, -2);
    ExpectVec3(camera.GetPosition(), 0, -2, 0, 1e-4f);
    camera.Move(1, 0, 0); // right stays horizontal, turned by the yaw
    // Right turned by yaw 45 is (sqrt(0.5), 0, sqrt(0.5)), added to the earlier (0, -2, 0).
    ExpectVec3(camera.GetPosition(), std::sqrt(0.5f), -2, std::sqrt(0.5f), 1e-4f);
}

TEST(ViewRecordTest, ViewDerivesInverseAxesEyeAndClip)
{
    Camera camera;
    camera.Rotate(0, 90, 0);
    camera.SetPosition(3, 4, 5);
    float view[16], projection[16];
    camera.GetViewMatrix(view);
    FrustumMatrix(projection, -1, 1, -1, 1, 1, 100);
    View_SetProjection(projection);
    // After both setters, the record's clip must equal projection × view.
    View_SetView(view);

    const ViewRecord& record = View_Get();
    // The eye is recovered as (3, 4, 5). With yaw 90 the camera's forward is world +x and its
    // right is world +z.
    ExpectVec3(record.eye, 3, 4, 5, 1e-4f);
    ExpectVec3(record.forward, 1, 0, 0);
    ExpectVec3(record.right, 0, 0, 1);
    ExpectVec3(record.up, 0, 1, 0);
    float product[16];
    // view × inverseView must be the identity. Diagonal indices 0, 5, 10 and 15 are exactly those
    // with i % 5 == 0.
    Math().MatrixMultiply(product, record.view, record.inverseView);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
    Math().MatrixMultiply(product, projection, view);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(record.clip[i], product[i], 1e-5f) << i;
    View_Reset();
    // After the reset, clip is back to the identity, so its first entry is 1.
    EXPECT_EQ(View_Get().clip[0], 1.0f);
}

TEST(FrustumTest, PerspectiveUsesAFloatingPointAspect)
{
    Frustum& frustum = Frustum::GetInstance();
    // Near 1 and fov 60 give top = tan 30 = 0.57735. Right = top × 640/480 = 0.76980; an integer
    // division 640/480 would give 1 and make right equal to top.
    frustum.SetPerspective(640, 480, 1.0f, 10000.0f, 60.0f);
    EXPECT_NEAR(frustum.top, 0.57735f, 1e-5f);
    EXPECT_NEAR(frustum.bottom, -0.57735f, 1e-5f);
    EXPECT_NEAR(frustum.right, 0.76980f, 1e-5f);
    EXPECT_NEAR(frustum.left, -0.76980f, 1e-5f);
    // left normal = normalize(near, 0, left)
    ExpectVec3(frustum.planes[FRUSTUM_PLANE_LEFT].normal, 0.79241f, 0.0f, -0.60999f);
    // (0, -1, -0.57735) normalised gives (0, -cos 30, -sin 30).
    ExpectVec3(frustum.planes[FRUSTUM_PLANE_TOP].normal, 0.0f, -0.86603f, -0.5f);
    EXPECT_FLOAT_EQ(frustum.planes[FRUSTUM_PLANE_RIGHT].d, 0.00001f);

    CGLRecorder gl;
    // A single glFrustum call passes the stored left, right, bottom, top, near and far.
    frustum.ApplyProjection();
    EXPECT_EQ(gl.Calls(), std::vector<std::string>{"glFrustum(-0.7698, 0.7698, -0.57735, 0.57735, 1, 10000)"});

    // An empty canvas gives a square frustum, not a division by zero.
    const unsigned sizes[][2] = {{640, 0}, {0, 480}};
    for (const auto& size : sizes) {
        // With fov 90 and near 1, top is tan 45 = 1, and a zero width or height falls back to
        // aspect 1, so right is 1 too.
        frustum.SetPerspective(size[0], size[1], 1.0f, 100.0f, 90.0f);
        EXPECT_NEAR(frustum.right, 1.0f, 1e-5f) << size[0] << "x" << size[1];
        EXPECT_NEAR(frustum.top, 1.0f, 1e-5f);
        for (const FrustumPlane& plane : frustum.planes)
            for (float component : plane.normal)
                EXPECT_TRUE(std::isfinite(component));
    }
}

// A frustum (left -1, right 1, bottom -1, top 1, near 1, far 100) seen from a
// camera at the origin looking down -z.
class FrustumPlanesTest : public ::testing::Test {
protected:
    // With an identity view the extracted planes are the eye-space planes of the test frustum. The
    // teardown resets only the view record; the singleton keeps these planes.
    void SetUp() override
    {
        float projection[16], identity[16];
        FrustumMatrix(projection, -1, 1, -1, 1, 1, 100);
        Matrix_Identity(identity);
        View_SetView(identity);
        View_SetProjection(projection);
        Frustum::GetInstance().ExtractPlanes();
    }
    void TearDown() override { View_Reset(); }
};

TEST_F(FrustumPlanesTest, PlanesComeFromTheClipMatrix)
{
    const Frustum& frustum = Frustum::GetInstance();
    const float h = std::sqrt(0.5f);
    // Near 1 and sides at ±1 tilt each side plane 45 degrees, so a side normal has two components
    // of sqrt(0.5), pointing inward. The d values fit n·p = d on the plane: (0,0,-1) on near gives
    // 1, and (0,0,-100) on far gives -100.
    ExpectVec3(frustum.planes[FRUSTUM_PLANE_LEFT].normal, h, 0, -h);
    ExpectVec3(frustum.planes[FRUSTUM_PLANE_TOP].normal, 0, -h, -h);
    ExpectVec3(frustum.planes[FRUSTUM_PLANE_NEAR].normal, 0, 0, -1);
    EXPECT_NEAR(frustum.planes[FRUSTUM_PLANE_NEAR].d, 1.0f, 1e-5f);
    ExpectVec3(frustum.planes[FRUSTUM_PLANE_FAR].normal, 0, 0, 1);
    EXPECT_NEAR(frustum.planes[FRUSTUM_PLANE_FAR].d, -100.0f, 1e-3f);
    EXPECT_NEAR(frustum.planes[FRUSTUM_PLANE_LEFT].d, 0.0f, 1e-6f);
}

TEST_F(FrustumPlanesTest, PointsGetTheBitOfEveryPlaneTheyAreOutside)
{
    struct Case {
        float p[3];
        int outcode;
    };
    // (0, 0, 0) lies on the left plane but fails only near, because 0 < 1. For (-500, 500, -200),
    // left gives sqrt(0.5)(-500 + 200) < 0, top gives sqrt(0.5)(-500 + 200) < 0, and far gives
    // -200 < -100, so three bits are set.
    const Case cases[] = {
        {{0, 0, -5}, 0},
        {{-10, 0, -5}, FRUSTUM_OUT_LEFT},
        {{10, 0, -5}, FRUSTUM_OUT_RIGHT},
        {{0, 10, -5}, FRUSTUM_OUT_TOP},
        {{0, -10, -5}, FRUSTUM_OUT_BOTTOM},
        {{0, 0, 0}, FRUSTUM_OUT_NEAR},
        {{0, 0, -200}, FRUSTUM_OUT_FAR},
        {{-500, 500, -200}, FRUSTUM_OUT_LEFT | FRUSTUM_OUT_TOP | FRUSTUM_OUT_FAR},
        {{0, 0, -1}, 0}, // on the near plane counts as inside
    };
    for (const Case& test : cases)
        EXPECT_EQ(Frustum::GetInstance().ClassifyPoint(test.p), test.outcode)
            << test.p[0] << " " << test.p[1] << " " << test.p[2];
}

TEST_F(FrustumPlanesTest, BoxesAreInsideIntersectingOrOutside)
{
    const Frustum& frustum = Frustum::GetInstance();
    EXPECT_EQ(frustum.ClassifyBox(Box(-0.5f, -0.5f, -6, 0.5f, 0.5f, -5)), FRUSTUM_INSIDE);
    // At z = -5 the left plane sits at x = -5, so x from -10 to 0 straddles it.
    EXPECT_EQ(frustum.ClassifyBox(Box(-10, -0.5f, -6, 0, 0.5f, -5)), FRUSTUM_INTERSECTS);
    EXPECT_EQ(frustum.ClassifyBox(Box(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 2)), FRUSTUM_OUTSIDE); // behind near
    // Outside left and right in turn, but never all outside one plane: intersecting.
    EXPECT_EQ(frustum.ClassifyBox(Box(-50, -0.5f, -6, 50, 0.5f, -5)), FRUSTUM_INTERSECTS);
}

TEST(BoundingBoxTest, BuildTakesEveryIndexedVertex)
{
    vertex_t vertices[5] = {};
    const float positions[5][3] = {{1, 2, 3}, {-1, 0, 5}, {4, -2, 1}, {0, 0, 0}, {100, 100, 100}};
    for (int i = 0; i < 5; ++i)
        for (int axis = 0; axis < 3; ++axis)
            vertices[i].position[axis] = positions[i][axis];
    const uint32_t triangles[6] = {0, 1, 2, 2, 3, 0}; // vertex 4 is not used
    BoundingBox box;
    // Two triangles read six indices and touch vertices 0 to 3. Min is (-1, -2, 0) and max is (4,
    // 2, 5), so centre = (1.5, 0, 2.5), half = (2.5, 2, 2.5) and radius = sqrt(6.25 + 4 + 6.25) =
    // sqrt(16.5).
    box.Build(vertices, triangles, 2, true);
    ExpectVec3(box.min, -1, -2, 0);
    ExpectVec3(box.max, 4, 2, 5);
    ExpectVec3(box.halfSize, 2.5f, 2, 2.5f);
    ExpectVec3(box.halfExtents, 2.5f, 2, 2.5f);
    ExpectVec3(box.centre, 1.5f, 0, 2.5f);
    EXPECT_NEAR(box.radius, std::sqrt(16.5f), 1e-5f);
    // The first four corners circle the min-z face and the last four the max-z face; corner 7 is
    // max.
    const float corners[8][3] = {{-1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {-1, 2, 0},
                                 {-1, 2, 5},  {-1, -2, 5}, {4, -2, 5}, {4, 2, 5}};
    for (int i = 0; i < 8; ++i)
        ExpectVec3(box.corners[i], corners[i][0], corners[i][1], corners[i][2]);

    // Without recompute only min and max change.
    BoundingBox lazy;
    lazy.Build(vertices, triangles, 2, false);
    ExpectVec3(lazy.max, 4, 2, 5);
    // A fresh box that was built without recompute keeps radius 0.
    EXPECT_EQ(lazy.radius, 0.0f);

    const uint32_t more[3] = {4, 4, 4};
    // One triangle of vertex 4 raises max to (100, 100, 100), and the corners follow, so Extend
    // refreshes the derived fields.
    box.Extend(vertices, more, 1);
    ExpectVec3(box.max, 100, 100, 100);
    ExpectVec3(box.corners[7], 100, 100, 100);
}

TEST(BoundingBoxTest, NoTrianglesGiveAnEmptyBoxWithoutReading)
{
    BoundingBox box = Box(1, 2, 3, 4, 5, 6);
    // A count of 0 with null arrays zeroes min, max, radius and corners without dereferencing, and
    // Extend with 0 leaves the box as it is.
    box.Build(nullptr, nullptr, 0, true);
    ExpectVec3(box.min, 0, 0, 0);
    ExpectVec3(box.max, 0, 0, 0);
    EXPECT_EQ(box.radius, 0.0f);
    ExpectVec3(box.corners[7], 0, 0, 0);
    box.Extend(nullptr, nullptr, 0);
    ExpectVec3(box.max, 0, 0, 0);
}

TEST(BoundingBoxTest, TranslateScaleAndCopyKeepMinAndMaxAsTheyCome)
{
    BoundingBox box = Box(1, 2, 3, 4, 6, 8);
    const float flip[3] = {-1, 1, 1};
    // Scale multiplies min and max per axis: x goes 1 → -1 and 4 → -4, so halfSize.x = (-4 - -1)/2
    // = -1.5. Translate then adds the step to both, giving max (6, 6, 5) and centre (7.5, 4, 2.5).
    // The copy carries radius as well.
    box.Scale(flip);
    ExpectVec3(box.min, -1, 2, 3);
    ExpectVec3(box.max, -4, 6, 8); // min.x above max.x: not reordered
    EXPECT_NEAR(box.halfSize[0], -1.5f, EPSILON);
    const float step[3] = {10, 0, -3};
    box.Translate(step);
    ExpectVec3(box.min, 9, 2, 0);
    ExpectVec3(box.centre, 7.5f, 4, 2.5f);
    BoundingBox copy;
    copy.CopyFrom(box);
    ExpectVec3(copy.max, 6, 6, 5);
    EXPECT_NEAR(copy.radius, box.radius, EPSILON);
}

TEST(BoundingBoxTest, DrawEmitsTwelveAxisAlignedEdges)
{
    CGLRecorder gl;
    Box(0, 0, 0, 1, 2, 3).Draw();
    const std::vector<std::string>& calls = gl.Calls();
    // Twelve edges of two glVertex3f calls each, plus glBegin and glEnd, make 26 calls.
    ASSERT_EQ(calls.size(), 26u);
    EXPECT_EQ(calls.front(), "glBegin(GL_LINES)");
    EXPECT_EQ(calls.back(), "glEnd()");
    std::vector<std::string> edges;
    for (size_t i = 1; i + 1 < calls.size(); i += 2) {
        float a[3], b[3];
        ASSERT_EQ(std::sscanf(calls[i].c_str(), "glVertex3f(%f, %f, %f)", &a[0], &a[1], &a[2]), 3);
        ASSERT_EQ(std::sscanf(calls[i + 1].c_str(), "glVertex3f(%f, %f, %f)", &b[0], &b[1], &b[2]), 3);
        int differing = 0;
        for (int axis = 0; axis < 3; ++axis)
            differing += a[axis] != b[axis];
        EXPECT_EQ(differing, 1) << calls[i] << " " << calls[i + 1];
        // Each pair is ordered as a key so an edge drawn in either direction counts once. Exactly
        // one differing axis makes it axis-aligned, and unique finding no duplicate proves twelve
        // distinct edges.
        std::string key = calls[i] < calls[i + 1] ? calls[i] + calls[i + 1] : calls[i + 1] + calls[i];
        edges.push_back(key);
    }
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(std::unique(edges.begin(), edges.end()), edges.end()); // twelve different edges
}

} // namespace
