/*
 * Implements the portable math routines, collects them into one MathRoutines table, and builds the
 * vector and matrix helpers on top of them. Math() returns the table that s_routines points to.
 * Vec3_Length and Vec3_Normalize take their square roots through it. Portable_TransformVertices
 * uses Matrix_TransformVector4 for positions and a local 3 x 3 helper for direction vectors.
 * Multiplication, rigid inversion and the vector transform build their result in a local array and
 * copy it out last, so the output may share storage with an input.
 */
#include "math/mathlib.h"

#include <cmath>
#include <cstring>

namespace {

float Portable_Sqrt(float x)
{
    return std::sqrt(x);
}

float Portable_RSqrt(float x)
{
    return 1.0f / std::sqrt(x);
}

void Portable_MatrixMultiply(float out[16], const float a[16], const float b[16])
{
    float result[16]; // out may alias a or b
    // Element (r, c) is row r of a dotted with column c of b; in column-major storage, row r of a
    // is a[r], a[4 + r], a[8 + r], a[12 + r].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[c * 4 + r] = a[0 * 4 + r] * b[c * 4 + 0] + a[1 * 4 + r] * b[c * 4 + 1] +
                                a[2 * 4 + r] * b[c * 4 + 2] + a[3 * 4 + r] * b[c * 4 + 3];
    std::memcpy(out, result, sizeof(result));
}

// Direction vectors see only the 3 x 3 part; their fourth component is the
// bottom row applied to them (0 for an affine matrix).
void TransformDirection(float out[4], const float m[16], const float v[3])
{
    const float x = v[0], y = v[1], z = v[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
    out[3] = m[3] * x + m[7] * y + m[11] * z;
}

void Portable_TransformVertices(vertex_t* dst, const vertex_t* src, int count, const float m[16])
{
    for (int i = 0; i < count; ++i) {
        const vertex_t in = src[i]; // dst may be src
        vertex_t& out = dst[i];
        // The position keeps its own w, so a translation moves it in proportion to w; a w of 1
        // gives the full move.
        const float position[4] = {in.position[0], in.position[1], in.position[2], in.positionW};
        float result[4];
        Matrix_TransformVector4(result, m, position);
        out.position[0] = result[0];
        out.position[1] = result[1];
        out.position[2] = result[2];
        out.positionW = result[3];
        TransformDirection(result, m, in.tangent);
        // Only the three direction components are copied; the fourth goes to the separate w field.
        std::memcpy(out.tangent, result, 3 * sizeof(float));
        out.tangentW = result[3];
        TransformDirection(result, m, in.binormal);
        std::memcpy(out.binormal, result, 3 * sizeof(float));
        out.binormalW = result[3];
        TransformDirection(result, m, in.normal);
        std::memcpy(out.normal, result, 3 * sizeof(float));
        out.normalW = result[3];
        std::memcpy(out.texCoord, in.texCoord, sizeof(in.texCoord));
        std::memcpy(out.color, in.color, sizeof(in.color));
        out.boneIndex = in.boneIndex;
        out.boneWeight = in.boneWeight;
    }
}

// Entries are aggregate-initialised, so their order must match the member order of MathRoutines.
const MathRoutines s_portable = {
    Portable_Sqrt,
    Portable_RSqrt,
    Portable_MatrixMultiply,
    Portable_TransformVertices,
};

// Chosen once at load. Tuned variants would be picked here from the processor's
// feature flags; the portable ones serve every processor.
const MathRoutines* s_routines = &s_portable;

} // namespace

const MathRoutines& Math()
{
    return *s_routines;
}

const MathRoutines& Math_PortableRoutines()
{
    return s_portable;
}

float Vec3_Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Vec3_Length(const float v[3])
{
    return Math().Sqrt(Vec3_Dot(v, v));
}

void Vec3_Normalize(float v[3])
{
    const float squared = Vec3_Dot(v, v);
    // Returning here avoids RSqrt(0), which is infinite and would turn the zero vector into NaNs.
    if (squared <= 0.0f)
        return;
    const float scale = Math().RSqrt(squared);
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

void Matrix_Identity(float m[16])
{
    // The diagonal indices 0, 5, 10 and 15 are exactly those in 0..15 divisible by 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix_Copy(float out[16], const float m[16])
{
    // memmove lets out and m overlap, including being the same array.
    std::memmove(out, m, 16 * sizeof(float));
}

void Matrix_Translation(float m[16], float x, float y, float z)
{
    Matrix_Identity(m);
    // In column-major order, column 3 (indices 12..14) holds the translation.
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void Matrix_Rotation(float m[16], int axis, float cosine, float sine)
{
    const int a = (axis + 1) % 3; // the plane the rotation turns
    const int b = (axis + 2) % 3;
    Matrix_Identity(m);
    // Example: axis 2 gives a = 0 and b = 1, so m[0] = m[5] = cosine and m[1] = sine, which maps x
    // to (cosine, sine, 0).
    m[a * 4 + a] = cosine;
    m[a * 4 + b] = sine;
    m[b * 4 + a] = -sine;
    m[b * 4 + b] = cosine;
}

void Matrix_InverseRigid(float out[16], const float m[16])
{
    float result[16];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result[c * 4 + r] = m[r * 4 + c];
    // result now holds R^T, so its row r dotted with m's translation column gives component r of
    // the new translation.
    for (int r = 0; r < 3; ++r)
        result[12 + r] = -(result[0 * 4 + r] * m[12] + result[1 * 4 + r] * m[13] + result[2 * 4 + r] * m[14]);
    // The bottom row is reset to 0 0 0 1 whatever bottom row m has.
    result[3] = result[7] = result[11] = 0.0f;
    result[15] = 1.0f;
    std::memcpy(out, result, sizeof(result));
}

void Matrix_TransformVector4(float out[4], const float m[16], const float v[4])
{
    float result[4];
    // With v = (x, y, z, 1) and a translation matrix, this gives (x + m[12], y + m[13], z + m[14],
    // 1).
    for (int r = 0; r < 4; ++r)
        result[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
    std::memcpy(out, result, sizeof(result));
}
