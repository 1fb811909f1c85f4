#include "transport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/assert.h"

namespace {

// The installed transport: the clock function has no argument to carry it.
CTransport* s_installed = nullptr;

long long TransportClock()
{
    return s_installed ? s_installed->GetTime() : Clock_RealTime();
}

} // namespace

CTransport::CTransport() = default;

CTransport::~CTransport()
{
    if (m_installed) {
        Clock_Install(m_previousClock);
        s_installed = nullptr;
    }
}

void CTransport::Install()
{
    ASSERT_RETURN(!s_installed);
    s_installed = this;
    m_installed = true;
    m_previousClock = Clock_Install(TransportClock);
}

void CTransport::SetPlaying(bool playing, long long realMs)
{
    if (playing && !m_playing) {
        // Paused time is not played: play goes on from this step.
        m_position = static_cast<double>(m_step);
        m_lastRealMs = realMs;
    }
    m_playing = playing;
}

void CTransport::SetSpeed(double speed, long long realMs)
{
    StepsDue(realMs); // what was due at the old speed is counted at it
    m_speed = std::min(std::max(speed, TRANSPORT_MIN_SPEED), TRANSPORT_MAX_SPEED);
}

void CTransport::SetRate(int rate)
{
    const long long time = GetTime();
    m_rate = std::min(std::max(rate, 1), TRANSPORT_MAX_RATE);
    m_step = StepOf(time);
    m_position = static_cast<double>(m_step);
}

void CTransport::Restart(long long realMs)
{
    m_step = 0;
    m_position = 0.0;
    m_lastRealMs = realMs;
    // A fixed seed at every start: the same steps draw the same random numbers,
    // which is what makes a seek land on the same picture as playing there.
    std::srand(m_seed);
}

long long CTransport::StepOf(long long timeMs) const
{
    if (timeMs <= 0)
        return 0;
    // The largest k with k x 1000 / rate (rounded down) <= timeMs.
    long long step = (timeMs * m_rate) / 1000;
    while (TimeOf(step + 1) <= timeMs)
        ++step;
    while (step > 0 && TimeOf(step) > timeMs)
        --step;
    return step;
}

long long CTransport::TimeOf(long long step) const
{
    return step * 1000 / m_rate;
}

int CTransport::StepsDue(long long realMs)
{
    if (!m_playing) {
        m_lastRealMs = realMs;
        return 0;
    }
    m_position += static_cast<double>(realMs - m_lastRealMs) * m_speed * m_rate / 1000.0;
    m_lastRealMs = realMs;
    long long due = std::max(static_cast<long long>(std::floor(m_position)) - m_step, 0LL);
    if (due > TRANSPORT_MAX_CATCH_UP) {
        // Too far behind: the effect slows down rather than skipping steps,
        // so that every picture stays one of the fixed-step sequence.
        due = TRANSPORT_MAX_CATCH_UP;
        m_position = static_cast<double>(m_step + due);
    }
    if (m_loopMs > 0 && TimeOf(m_step + due) > m_loopMs)
        return -1;
    return static_cast<int>(due);
}
