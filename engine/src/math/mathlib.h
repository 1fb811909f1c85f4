// The engine's math routines: square root, reciprocal square root, the 4 x 4
// matrix product and the vertex transform, reached through one table that is
// filled once at program load, plus the small vector and matrix helpers built
// on them.
//
// The table may hold routines tuned for processor features; this build fills
// it with the portable routines only. Matrices are 4 x 4 floats in column-major
// order (element (row r, column c) at [c * 4 + r]) and combine as OpenGL does:
// a new transform multiplies the matrix so far on the right.
#pragma once

#include "math/vertex.h"

struct MathRoutines {
    float (*Sqrt)(float x);
    float (*RSqrt)(float x); // 1 / sqrt(x); infinite at 0
    // out = a x b; out may be a or b.
    void (*MatrixMultiply)(float out[16], const float a[16], const float b[16]);
    // dst[i] = src[i] transformed by matrix: position with its w by the whole
    // matrix; tangent, binormal and normal by the 3 x 3 part (their w comes out
    // as the bottom row applied to the vector); texCoord, color and the
    // skinning pair copied. dst may be src.
    void (*TransformVertices)(vertex_t* dst, const vertex_t* src, int count, const float matrix[16]);
};

// The table in use (filled at load).
const MathRoutines& Math();
// The portable routines (what this build fills the table with).
const MathRoutines& Math_PortableRoutines();

// --- Vectors of three floats -------------------------------------------
float Vec3_Dot(const float a[3], const float b[3]);
float Vec3_Length(const float v[3]);
// Scales v to unit length; a zero vector stays zero.
void Vec3_Normalize(float v[3]);

// --- 4 x 4 matrices ------------------------------------------------------
void Matrix_Identity(float m[16]);
void Matrix_Copy(float out[16], const float m[16]);
// A translation by (x, y, z).
void Matrix_Translation(float m[16], float x, float y, float z);
// A rotation about axis 0 (x), 1 (y) or 2 (z) through the angle of that
// cosine and sine, right-handed: the next axis turns toward the one after.
// Callers keep their own angle arithmetic (float or double radians).
void Matrix_Rotation(float m[16], int axis, float cosine, float sine);
// The inverse of a rotation-and-translation matrix: rotation transposed, translation -R^T t.
void Matrix_InverseRigid(float out[16], const float m[16]);
// out = m x (x, y, z, w).
void Matrix_TransformVector4(float out[4], const float m[16], const float v[4]);
