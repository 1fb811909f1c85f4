// The engine's clock seam: what is installed is what everything reads, the
// previous clock comes back to be restored, and real time goes on beneath it.
#include <gtest/gtest.h>

#include "core/clock.h"

namespace {

long long Fixed()
{
    return 4242;
}

long long Other()
{
    return -7;
}

} // namespace

TEST(ClockTest, InstalledClocksAreReadAndTheirPredecessorsHandedBack)
{
    const long long realBefore = Clock_RealTime();
    const ClockFunction original = Clock_Install(Fixed);
    EXPECT_EQ(Clock_Now(), 4242);
    EXPECT_EQ(Clock_Install(Other), Fixed);
    EXPECT_EQ(Clock_Now(), -7);
    // Real time is not the installed clock's.
    EXPECT_GE(Clock_RealTime(), realBefore);

    // Null is real time again.
    EXPECT_EQ(Clock_Install(nullptr), Other);
    const long long now = Clock_Now();
    EXPECT_GE(now, realBefore);
    EXPECT_LE(now, Clock_RealTime());
    EXPECT_EQ(Clock_Install(original), Clock_RealTime);
}
