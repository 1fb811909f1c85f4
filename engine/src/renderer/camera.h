// The camera and the process-wide view record.
//
// Camera: a viewpoint whose orientation is built from two accumulated angles
// (pitch about X, yaw about Y, degrees; roll is accumulated but unused) and
// whose position moves in the camera's own frame (x right, y up, -z forward).
// Only the accumulated angles count, never the order of the Rotate calls.
//
// View record: the view, inverse view, projection and clip matrices of the
// frame being drawn, with the camera axes and eye position derived from the
// view, kept in memory so that culling and the particle systems read them
// without asking GL. The host sets the view every frame; the renderer sets
// the projection. Setting either recomputes everything derived from it.
// Matrices are column-major 4 x 4; clip = projection x view.
#pragma once

struct ViewRecord {
    float view[16];        // world to eye
    float inverseView[16]; // eye to world (rigid inverse of view)
    float projection[16];  // eye to clip
    float clip[16];        // projection x view
    float right[3];        // camera x axis in world space, unit
    float up[3];           // camera y axis in world space, unit
    float forward[3];      // viewing direction (camera -z) in world space, unit
    float eye[3];          // eye position in world space
};

// The record of the frame being drawn; identity matrices until set.
const ViewRecord& View_Get();
// Sets the view matrix (rotation and translation only) and derives the
// inverse view, axes, eye and clip matrix.
void View_SetView(const float view[16]);
// Sets the projection matrix and derives the clip matrix.
void View_SetProjection(const float projection[16]);
// Back to identity matrices.
void View_Reset();

class Camera {
public:
    Camera();

    // Adds to the accumulated angles (degrees) and rebuilds the orientation:
    // Rx(pitch) x Ry(yaw).
    void Rotate(float dx, float dy, float dz);
    // Moves the position by a step given in the camera's frame.
    void Move(float dx, float dy, float dz);
    // The view matrix: rotation x translation by -position.
    void GetViewMatrix(float out[16]) const;

    const float* GetRotation() const { return m_rotation; }
    const float* GetAngles() const { return m_angles; }
    const float* GetPosition() const { return m_position; }
    void SetPosition(float x, float y, float z);
    const float* GetOrientation() const { return m_orientation; }

private:
    float m_rotation[16];   // view rotation, no translation
    float m_angles[3];      // pitch, yaw, roll in degrees; never wrapped or clamped
    float m_position[3];    // eye in world space
    float m_orientation[4]; // unit quaternion (x, y, z, w)
};
