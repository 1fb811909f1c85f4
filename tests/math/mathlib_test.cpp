#include <gtest/gtest.h>

#include <cstring>

#include "math/mathlib.h"
#include "math/wave.h"

namespace {

TEST(MathRoutinesTest, TableHoldsThePortableRoutines)
{
    EXPECT_EQ(Math().Sqrt, Math_PortableRoutines().Sqrt);
    EXPECT_FLOAT_EQ(Math().Sqrt(16.0f), 4.0f);
    EXPECT_FLOAT_EQ(Math().RSqrt(4.0f), 0.5f);

    float zero[3] = {0, 0, 0};
    Vec3_Normalize(zero); // stays zero instead of becoming NaN
    EXPECT_EQ(zero[0], 0.0f);
    float v[3] = {3, 0, 4};
    EXPECT_FLOAT_EQ(Vec3_Length(v), 5.0f);
    Vec3_Normalize(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST(MathRoutinesTest, MatrixProductIsColumnMajorAndMayAlias)
{
    // Translate (1, 2, 3) then scale by 2: a point p goes to 2p + (1, 2, 3).
    float translate[16], scale[16], product[16];
    Matrix_Identity(translate);
    translate[12] = 1;
    translate[13] = 2;
    translate[14] = 3;
    Matrix_Identity(scale);
    scale[0] = scale[5] = scale[10] = 2;
    Math().MatrixMultiply(product, translate, scale);
    const float p[4] = {1, 1, 1, 1};
    float out[4];
    Matrix_TransformVector4(out, product, p);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[1], 4);
    EXPECT_FLOAT_EQ(out[2], 5);
    EXPECT_FLOAT_EQ(out[3], 1);

    Math().MatrixMultiply(translate, translate, scale); // out aliases a
    EXPECT_EQ(std::memcmp(translate, product, sizeof(product)), 0);
}

TEST(MathRoutinesTest, VertexTransformTurnsDirectionsAndCopiesTheRest)
{
    // A quarter turn about z, then a move by (10, 0, 0).
    float m[16];
    Matrix_Identity(m);
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    m[12] = 10;
    vertex_t v;
    std::memset(&v, 0, sizeof(v));
    v.position[0] = 1;
    v.positionW = 1;
    v.normal[0] = 1;
    v.tangent[1] = 1;
    v.binormal[2] = 1;
    v.texCoord[0] = 0.25f;
    v.color[2] = 0.5f;
    v.boneIndex = 7;
    v.boneWeight = 0.75f;
    vertex_t out;
    Math().TransformVertices(&out, &v, 1, m);
    EXPECT_FLOAT_EQ(out.position[0], 10);
    EXPECT_FLOAT_EQ(out.position[1], 1);
    EXPECT_FLOAT_EQ(out.positionW, 1);
    EXPECT_FLOAT_EQ(out.normal[0], 0);
    EXPECT_FLOAT_EQ(out.normal[1], 1);
    EXPECT_FLOAT_EQ(out.normalW, 0); // directions ignore the translation
    EXPECT_FLOAT_EQ(out.tangent[0], -1);
    EXPECT_FLOAT_EQ(out.binormal[2], 1);
    EXPECT_FLOAT_EQ(out.texCoord[0], 0.25f);
    EXPECT_FLOAT_EQ(out.color[2], 0.5f);
    EXPECT_EQ(out.boneIndex, 7);
    EXPECT_FLOAT_EQ(out.boneWeight, 0.75f);

    Math().TransformVertices(&v, &v, 1, m); // in place
    EXPECT_EQ(std::memcmp(&v, &out, sizeof(v)), 0);
}

TEST(MathRoutinesTest, RigidInverseUndoesRotationAndTranslation)
{
    float m[16], inverse[16], product[16];
    Matrix_Identity(m);
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    m[12] = 4;
    m[13] = -2;
    m[14] = 7;
    Matrix_InverseRigid(inverse, m);
    Math().MatrixMultiply(product, m, inverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6f) << i;
}

TEST(MathRoutinesTest, RotationsTurnRightHandedAndTranslationsMove)
{
    // A quarter turn about each axis takes the next axis to the one after it
    // (x to y about z, y to z about x, z to x about y), and leaves the axis.
    const float axes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int axis = 0; axis < 3; ++axis) {
        float r[16], out[4];
        Matrix_Rotation(r, axis, 0.0f, 1.0f);
        Matrix_TransformVector4(out, r, axes[(axis + 1) % 3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], axes[(axis + 2) % 3][i]) << "axis " << axis << ", component " << i;
        Matrix_TransformVector4(out, r, axes[axis]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], axes[axis][i]) << "axis " << axis << " stays";
    }
    float t[16], moved[4];
    const float point[4] = {1, 2, 3, 1}, direction[4] = {1, 2, 3, 0};
    Matrix_Translation(t, 10, -20, 0.5f);
    Matrix_TransformVector4(moved, t, point);
    EXPECT_EQ(moved[0], 11.0f);
    EXPECT_EQ(moved[1], -18.0f);
    EXPECT_EQ(moved[2], 3.5f);
    EXPECT_EQ(moved[3], 1.0f);
    Matrix_TransformVector4(moved, t, direction);
    EXPECT_EQ(std::memcmp(moved, direction, sizeof(moved)), 0) << "directions do not move";
}

TEST(WaveTest, ShapesOverOnePeriod)
{
    struct Case {
        int function;
        float fraction;
        float expected;
    };
    const Case cases[] = {
        {WAVE_SINE, 0.25f, 1.0f},       {WAVE_SINE, 0.75f, -1.0f},      {WAVE_TRIANGLE, 0.0f, -1.0f},
        {WAVE_TRIANGLE, 0.25f, 0.0f},   {WAVE_TRIANGLE, 0.5f, 1.0f},    {WAVE_TRIANGLE, 0.75f, 0.0f},
        {WAVE_SQUARE, 0.49f, 1.0f},     {WAVE_SQUARE, 0.5f, -1.0f},     {WAVE_SAWTOOTH, 0.25f, -0.5f},
        {WAVE_ISAWTOOTH, 0.25f, 0.5f},  {9, 0.3f, 0.3f},
    };
    for (const Case& test : cases)
        EXPECT_NEAR(Wave_Shape(test.function, test.fraction), test.expected, 1e-6f)
            << test.function << " at " << test.fraction;
}

TEST(WaveTest, PhaseIsAddedBeforeTheFrequency)
{
    // A square wave of 1 per second between 0 and 1 alternates every half second.
    EXPECT_FLOAT_EQ(Wave_Evaluate(WAVE_SQUARE, 0.5f, 0.5f, 0.0f, 0.001f, 0), 1.0f);
    EXPECT_FLOAT_EQ(Wave_Evaluate(WAVE_SQUARE, 0.5f, 0.5f, 0.0f, 0.001f, 500), 0.0f);
    EXPECT_FLOAT_EQ(Wave_Evaluate(WAVE_SQUARE, 0.5f, 0.5f, 0.0f, 0.001f, 1000), 1.0f);
    // x = (t + phase) x frequency: 250 ms of phase at 1 per second is a quarter period.
    EXPECT_NEAR(Wave_Evaluate(WAVE_SINE, 0.0f, 2.0f, 250.0f, 0.001f, 0), 2.0f, 1e-5f);
    // Ten hours into the run the fraction is still exact (a float time would
    // round 36000257 to 36000256 and give 0). The frequency is 2^-10, exact in a float.
    EXPECT_NEAR(Wave_Evaluate(WAVE_SAWTOOTH, 0.0f, 1.0f, 0.0f, 0.0009765625f, 36000257LL), 0.001953125f, 1e-5f);
}

} // namespace
