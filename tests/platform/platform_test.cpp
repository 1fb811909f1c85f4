// The process's age as the operating system counts it: a child started by
// fork is as old as the time since the fork, within the kernel's clock tick.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

TEST(PlatformTest, AProcessIsAsOldAsTheTimeSinceItStarted)
{
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const auto forked = std::chrono::steady_clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        const long long born = Platform_GetProcessAgeMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const long long ages[2] = {born, Platform_GetProcessAgeMs()};
        const ssize_t written = write(channel[1], ages, sizeof(ages));
        _exit(written == static_cast<ssize_t>(sizeof(ages)) ? 0 : 1);
    }
    close(channel[1]);
    long long ages[2] = {-2, -2};
    const ssize_t got = read(channel[0], ages, sizeof(ages));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const long long elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - forked).count();
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof(ages)));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The start time is counted in clock ticks (10 ms on most kernels): a
    // tick of slack either way, and a busy machine may delay the child.
    const long long tick = 1000 / sysconf(_SC_CLK_TCK) + 1;
    EXPECT_GE(ages[0], 0);
    EXPECT_LE(ages[0], elapsed - 400 + tick) << "a new process is old already";
    EXPECT_GE(ages[1], 400 - tick);
    EXPECT_LE(ages[1], elapsed + tick);
    EXPECT_GE(ages[1] - ages[0], 400 - tick);
}
