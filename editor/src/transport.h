// CTransport: the preview's control over effect time: play and pause, one
// step forward, a speed from 0.1x to 4x, restart, seek, and an optional loop.
//
// Effect time moves in fixed steps: step k is at k x 1000 / rate milliseconds
// (whole milliseconds, rounded down), the times `vorlume-cli render --fps rate`
// draws its frames at. Real time only decides how many steps are due: while
// playing, real time scaled by the speed accumulates and every whole step in
// it is taken; paused, only Step takes one. The C random generator is seeded
// with the transport's seed at every restart, so the particles at a step are
// always the same, however the step was reached: playing, stepping, or
// seeking, which restarts and replays the steps up to the time.
//
// Install makes this transport the engine's clock (core/clock.h): its
// reading is the time of the current step. Main thread only.
#pragma once

#include "core/clock.h"

#define TRANSPORT_MIN_SPEED 0.1
#define TRANSPORT_MAX_SPEED 4.0
#define TRANSPORT_DEFAULT_RATE 60    // steps per second of effect time
#define TRANSPORT_MAX_RATE 1000
#define TRANSPORT_MAX_CATCH_UP 30    // steps one frame takes at most; beyond that the effect falls behind real time

class CTransport {
public:
    CTransport();
    ~CTransport(); // gives the clock back when installed

    // Makes this transport the engine's clock; the destructor restores the previous one.
    void Install();
    // The real time the transport plays by (null: Clock_RealTime); tests
    // install a hand-driven one.
    void SetRealClock(ClockFunction clock) { m_realClock = clock ? clock : Clock_RealTime; }
    long long RealNow() const { return m_realClock(); }

    bool IsPlaying() const { return m_playing; }
    // Playing resumes from the current step, counting real time from now.
    void SetPlaying(bool playing, long long realMs);

    double GetSpeed() const { return m_speed; }
    // Clamped to TRANSPORT_MIN_SPEED..TRANSPORT_MAX_SPEED; real time counts
    // at the new speed from now.
    void SetSpeed(double speed, long long realMs);

    int GetRate() const { return m_rate; }
    // Steps per second, 1..TRANSPORT_MAX_RATE; the current time is kept as
    // nearly as the new step allows.
    void SetRate(int rate);
    unsigned GetSeed() const { return m_seed; }
    void SetSeed(unsigned seed) { m_seed = seed; }
    // Loop length in milliseconds; 0 for none. Reaching it restarts.
    long long GetLoopLength() const { return m_loopMs; }
    void SetLoopLength(long long ms) { m_loopMs = ms > 0 ? ms : 0; }

    // Back to step 0 with the generator seeded; real time counts from realMs.
    // The host then starts the effect afresh.
    void Restart(long long realMs);
    // The step of timeMs (rounded down, never negative).
    long long StepOf(long long timeMs) const;
    // The time of step (milliseconds).
    long long TimeOf(long long step) const;

    long long GetStep() const { return m_step; }
    // The time of the current step: the clock's reading.
    long long GetTime() const { return TimeOf(m_step); }
    // One step forward.
    void Advance() { ++m_step; }

    // Steps due by realMs (0 while paused), at most TRANSPORT_MAX_CATCH_UP;
    // the host takes them with Advance. Playing past the loop length answers
    // -1: the host restarts.
    int StepsDue(long long realMs);

private:
    bool m_playing = true;
    double m_speed = 1.0;
    int m_rate = TRANSPORT_DEFAULT_RATE;
    unsigned m_seed = 0;
    long long m_loopMs = 0;
    long long m_step = 0;          // current step
    double m_position = 0.0;       // steps played, with the fraction of the next one
    long long m_lastRealMs = 0;    // real time m_position was last brought up to
    ClockFunction m_realClock = Clock_RealTime;
    bool m_installed = false;
    ClockFunction m_previousClock = nullptr;
};
