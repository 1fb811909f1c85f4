#include "core/clock.h"

#include "core/seam.h"
#include "platform/platform.h"

namespace {

ClockFunction s_clock = Clock_RealTime;

} // namespace

ClockFunction Clock_Install(ClockFunction clock)
{
    return Seam_Install(s_clock, clock, Clock_RealTime);
}

long long Clock_Now()
{
    return s_clock();
}

long long Clock_RealTime()
{
    // Counted from the first reading, so that a float of seconds made from it
    // keeps its fraction for days.
    static const unsigned long long start = Platform_GetCounter();
    const unsigned long long ticks = Platform_GetCounter() - start;
    return static_cast<long long>(ticks / (Platform_GetCounterFrequency() / 1000ull));
}
