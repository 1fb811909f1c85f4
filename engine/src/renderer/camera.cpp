/*
 * Holds the process-wide view record and the camera that produces view matrices. View_SetView and
 * View_SetProjection write into one static record, and each recomputes the clip matrix, so they
 * can be called in either order. View_Get hands out a reference to that same record. Camera keeps
 * accumulated angles plus a quaternion and rotation matrix that Rotate rebuilds, and Move and
 * GetViewMatrix read that matrix.
 */
#include "renderer/camera.h"

#include <cmath>
#include <cstring>

#include "math/mathlib.h"

namespace {

const float CAMERA_DEGREES_TO_RADIANS = 0.017453292f;

ViewRecord MakeIdentityRecord()
{
    ViewRecord record;
    Matrix_Identity(record.view);
    Matrix_Identity(record.inverseView);
    Matrix_Identity(record.projection);
    Matrix_Identity(record.clip);
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, -1};
    std::memcpy(record.right, right, sizeof(right));
    std::memcpy(record.up, up, sizeof(up));
    std::memcpy(record.forward, forward, sizeof(forward));
    record.eye[0] = record.eye[1] = record.eye[2] = 0.0f;
    return record;
}

ViewRecord s_view = MakeIdentityRecord();

} // namespace

const ViewRecord& View_Get()
{
    return s_view;
}

void View_SetView(const float view[16])
{
    Matrix_Copy(s_view.view, view);
    Matrix_InverseRigid(s_view.inverseView, view);
    // The rows of the view rotation are the camera axes in world space.
    for (int i = 0; i < 3; ++i) {
        s_view.right[i] = view[i * 4 + 0];
        s_view.up[i] = view[i * 4 + 1];
        s_view.forward[i] = -view[i * 4 + 2];
        // The inverse view's translation column, entries 12 to 14, is the eye in world space.
        s_view.eye[i] = s_view.inverseView[12 + i];
    }
    Math().MatrixMultiply(s_view.clip, s_view.projection, s_view.view);
}

void View_SetProjection(const float projection[16])
{
    Matrix_Copy(s_view.projection, projection);
    Math().MatrixMultiply(s_view.clip, s_view.projection, s_view.view);
}

void View_Reset()
{
    s_view = MakeIdentityRecord();
}

// The identity quaternion (0, 0, 0, 1) matches the identity rotation set below.
Camera::Camera() : m_angles{0, 0, 0}, m_position{0, 0, 0}, m_orientation{0, 0, 0, 1}
{
    Matrix_Identity(m_rotation);
}

void Camera::Rotate(float dx, float dy, float dz)
{
    m_angles[0] += dx;
    m_angles[1] += dy;
    m_angles[2] += dz;

    const float yaw = m_angles[1] * CAMERA_DEGREES_TO_RADIANS;
    const float pitch = m_angles[0] * CAMERA_DEGREES_TO_RADIANS;
    const float ys = std::sin(yaw * 0.5f), yc = std::cos(yaw * 0.5f);
    const float ps = std::sin(pitch * 0.5f), pc = std::cos(pitch * 0.5f);
    // qPitch (ps, 0, 0, pc) times qYaw (0, ys, 0, yc), Hamilton product.
    float q[4] = {ps * yc, pc * ys, ps * ys, pc * yc};
    // The product of two unit quaternions is already unit; dividing by the length only removes
    // rounding drift.
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& component : q)
        component /= length;
    std::memcpy(m_orientation, q, sizeof(q));

    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float rotation[16] = {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
        0,                       0,                       0,                       1,
    };
    std::memcpy(m_rotation, rotation, sizeof(rotation));
}

void Camera::Move(float dx, float dy, float dz)
{
    // R^T d: column c of R dotted with the step.
    const float step[3] = {dx, dy, dz};
    // Columns of m_rotation start at c * 4. With the identity rotation, Move(0, 0, -1) lowers z by
    // 1, which is one step forward.
    for (int c = 0; c < 3; ++c)
        m_position[c] += Vec3_Dot(&m_rotation[c * 4], step);
}

void Camera::SetPosition(float x, float y, float z)
{
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
}

void Camera::GetViewMatrix(float out[16]) const
{
    float translation[16];
    Matrix_Identity(translation);
    translation[12] = -m_position[0];
    translation[13] = -m_position[1];
    translation[14] = -m_position[2];
    // The translation is applied first, so points are moved relative to the eye before being
    // rotated.
    Math().MatrixMultiply(out, m_rotation, translation);
}
