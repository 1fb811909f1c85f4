/*
 * Shapes a fraction of one period into one of five wave forms, then scales that shape into base
 * plus amplitude times it, taking the fraction from a time in milliseconds.
 */
#include "math/wave.h"

#include <cmath>

float Wave_Shape(int function, float f)
{
    switch (function) {
    case WAVE_SINE:
        return static_cast<float>(std::sin(2.0 * M_PI * f));
    case WAVE_TRIANGLE: {
        const float h = f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f;
        return 2.0f * h - 1.0f;
    }
    case WAVE_SQUARE:
        return f < 0.5f ? 1.0f : -1.0f;
    case WAVE_SAWTOOTH:
        return 2.0f * f - 1.0f;
    case WAVE_ISAWTOOTH:
        return 1.0f - 2.0f * f;
    default:
        return f;
    }
}

float Wave_Evaluate(int function, float base, float amplitude, float phase, float frequency, long long timeMs)
{
    // In double: hours of milliseconds would leave a float no fraction to speak of.
    const double x = (static_cast<double>(timeMs) + phase) * frequency;
    // Example: timeMs 1500, phase 0 and frequency 0.001 give x 1.5 and f 0.5, so a square wave
    // gives -1 and a triangle gives 1.
    const float f = static_cast<float>(x - std::floor(x));
    return base + amplitude * Wave_Shape(function, f);
}
