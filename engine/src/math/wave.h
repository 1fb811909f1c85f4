// Periodic wave functions of the shader stages and the particle code.
//
// A wave is (function, base, amplitude, phase, frequency) evaluated at a time
// in milliseconds: x = (t + phase) x frequency, f = the fraction of x, and the
// result is base + amplitude x g(f) with g in -1..1 (any unknown function
// code gives g = f). Phase and frequency are in the stored units, that is
// already multiplied by 0.001 (so a frequency of 1 per second is 0.001).
#pragma once

enum EWaveFunction {
    WAVE_SINE = 0,
    WAVE_TRIANGLE = 1,
    WAVE_SQUARE = 2,
    WAVE_SAWTOOTH = 3,
    WAVE_ISAWTOOTH = 4, // inverse sawtooth
    WAVE_NUM_FUNCTIONS
};

// g(f) of a function for a fraction f in 0..1.
float Wave_Shape(int function, float fraction);
// The wave at timeMs milliseconds.
float Wave_Evaluate(int function, float base, float amplitude, float phase, float frequency, long long timeMs);
