/*
 * Tests the shared job pool's ParallelFor, which hands the body [begin, end) chunks of the range
 * [0, count) to run on the pool's threads and the caller. The checks cover one visit per index
 * across many thread counts and grains, including empty and negative counts. They also cover how
 * SetThreadCount clamps, that workers really take chunks, that a nested loop runs whole on the
 * thread that calls it, and that two threads can run loops at once. TearDown sets the pool back to
 * one thread so each test starts from the same size.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/jobpool.h"

namespace {

class JobPoolTest : public ::testing::Test {
protected:
    // The thread count is shared pool state, so it is reset after each test.
    void TearDown() override { JobPool().SetThreadCount(1); }
};

// Runs a loop and counts how often each index was visited.
std::vector<int> Visits(int count, int grain)
{
    // A negative count gives an empty vector; the counters are atomic because chunks on different
    // threads increment them at the same time.
    std::vector<std::atomic<int>> visits(count > 0 ? static_cast<size_t>(count) : 0);
    std::atomic<int> badRanges{0};
    JobPool().ParallelFor(count, grain, [&](int begin, int end) {
        // Any chunk outside [0, count) or empty is counted as bad; the loop below checks bounds
        // again so a bad range cannot index past the vector.
        if (begin < 0 || end > count || begin >= end)
            ++badRanges;
        for (int i = begin; i < end && i >= 0 && i < count; ++i)
            ++visits[static_cast<size_t>(i)];
    });
    EXPECT_EQ(badRanges.load(), 0);
    std::vector<int> result;
    for (const std::atomic<int>& v : visits)
        result.push_back(v.load());
    return result;
}

} // namespace

TEST_F(JobPoolTest, EveryIndexRunsExactlyOnceWhateverTheThreadsAndGrain)
{
    struct Case {
        int threads, count, grain;
    };
    // Includes grain 0, a grain equal to count, the prime count 100003 that no grain divides
    // evenly, and counts 0 and -5, for which any body call would be flagged as a bad range.
    const Case cases[] = {
        {1, 1000, 10}, {2, 1000, 10}, {4, 1000, 7},  {4, 1000, 1000}, {4, 999, 1}, {3, 5, 0},
        {2, 1, 1},     {4, 0, 10},    {4, -5, 10},   {8, 100003, 64}, {2, 17, 16},
    };
    for (const Case& c : cases) {
        JobPool().SetThreadCount(c.threads);
        EXPECT_EQ(JobPool().GetThreadCount(), c.threads);
        const std::vector<int> visits = Visits(c.count, c.grain);
        ASSERT_EQ(static_cast<int>(visits.size()), c.count > 0 ? c.count : 0);
        int wrong = 0;
        for (int v : visits)
            wrong += v != 1;
        EXPECT_EQ(wrong, 0) << c.threads << " threads, " << c.count << " indices, grain " << c.grain;
    }
}

TEST_F(JobPoolTest, ThreadCountZeroIsOnePerCoreAndLargeCountsAreLowered)
{
    JobPool().SetThreadCount(0);
    // 0 means one thread per core as GetCoreCount reports it; counts above JOBPOOL_MAX_THREADS are
    // clamped to that limit.
    EXPECT_EQ(JobPool().GetThreadCount(), CJobPool::GetCoreCount());
    JobPool().SetThreadCount(JOBPOOL_MAX_THREADS + 100);
    EXPECT_EQ(JobPool().GetThreadCount(), JOBPOOL_MAX_THREADS);
    JobPool().SetThreadCount(1);
    EXPECT_EQ(JobPool().GetThreadCount(), 1);
}

TEST_F(JobPoolTest, ChunksRunOnWorkersAndOnlyOnThePoolsThreads)
{
    JobPool().SetThreadCount(3);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> threads;
    bool workerRan = false;
    bool callerGaveUp = false;
    // The caller's chunks wait for a chunk on another thread; a pool whose
    // workers never run would leave the caller to do everything alone.
    JobPool().ParallelFor(64, 1, [&](int, int) {
        std::unique_lock<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        // A chunk on any other thread sets workerRan and wakes the caller if it is waiting.
        if (std::this_thread::get_id() != caller) {
            workerRan = true;
            changed.notify_all();
        } else if (!workerRan && !callerGaveUp) {
            // Bounded, so a broken pool fails instead of hanging the suite.
            callerGaveUp = !changed.wait_for(lock, std::chrono::seconds(60), [&] { return workerRan; });
        }
    });
    EXPECT_TRUE(workerRan);
    EXPECT_FALSE(callerGaveUp);
    // With a count of 3, at most three distinct threads run chunks, the caller among them.
    EXPECT_LE(threads.size(), 3u);
}

TEST_F(JobPoolTest, NestedLoopsRunWholeOnTheirThread)
{
    JobPool().SetThreadCount(4);
    const int outer = 40, inner = 50;
    // One counter per outer and inner pair, at index o * inner + i.
    std::vector<std::atomic<int>> visits(static_cast<size_t>(outer * inner));
    std::atomic<int> splitInner{0};
    // Outer chunks hold one index each; inside, the inner ParallelFor must call its body once with
    // the full 0 to 50 range on the same thread, and splitInner counts any call that does not.
    JobPool().ParallelFor(outer, 1, [&](int begin, int end) {
        for (int o = begin; o < end; ++o) {
            const std::thread::id self = std::this_thread::get_id();
            JobPool().ParallelFor(inner, 1, [&](int innerBegin, int innerEnd) {
                if (innerBegin != 0 || innerEnd != inner || std::this_thread::get_id() != self)
                    ++splitInner;
                for (int i = innerBegin; i < innerEnd; ++i)
                    ++visits[static_cast<size_t>(o * inner + i)];
            });
        }
    });
    EXPECT_EQ(splitInner.load(), 0);
    int wrong = 0;
    for (const std::atomic<int>& v : visits)
        wrong += v.load() != 1;
    EXPECT_EQ(wrong, 0);
}

TEST_F(JobPoolTest, LoopsFromTwoThreadsAtOnceBothComplete)
{
    JobPool().SetThreadCount(2);
    const int count = 20000;
    std::vector<int> a, b;
    // Both threads call ParallelFor on the same pool at once; each must finish with every index of
    // its own loop visited exactly once.
    std::thread other([&] { b = Visits(count, 8); });
    a = Visits(count, 8);
    other.join();
    for (const std::vector<int>* visits : {&a, &b}) {
        ASSERT_EQ(static_cast<int>(visits->size()), count);
        int wrong = 0;
        for (int v : *visits)
            wrong += v != 1;
        EXPECT_EQ(wrong, 0);
    }
}
