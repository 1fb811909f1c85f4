// Small vector helpers shared by the particle systems that build their own
// geometry from directions (spline emitter, beam, flare).
//
// The systems normalise directions that may legitimately be zero (a particle
// at rest, two joints on one spot, a flare at the screen centre). Such short
// vectors are left as they are instead of being blown up or divided by zero,
// so a degenerate case collapses the geometry to a point rather than producing
// NaNs.
#pragma once

#include <cmath>

#define PARTICLE_MIN_NORMALIZE_LENGTH 0.001f // shorter vectors are not normalised

// Scales v (n components) to unit length unless it is shorter than
// PARTICLE_MIN_NORMALIZE_LENGTH; returns the length it had.
inline float ParticleVector_Normalize(float* v, int n = 3)
{
    float squared = 0.0f;
    for (int i = 0; i < n; ++i)
        squared += v[i] * v[i];
    const float length = std::sqrt(squared);
    if (length >= PARTICLE_MIN_NORMALIZE_LENGTH)
        for (int i = 0; i < n; ++i)
            v[i] /= length;
    return length;
}

// out = a x b; out must not be a or b.
inline void ParticleVector_Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
