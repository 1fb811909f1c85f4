// CJobPool: a few worker threads that share one loop over an index range
// with the thread that asks (ParallelFor).
//
// The range is cut into chunks of at least `grain` indices; every
// participant takes chunks from a shared counter until none is left, and the
// call returns once every chunk has run. Which thread runs which chunk varies
// from call to call, so a body must give the same result whatever its chunk
// boundaries and order: each index alone, nothing shared but what it reads.
//
// One loop runs at a time. A loop asked for from inside a body (a worker, or
// the asking thread while it helps) runs whole on that thread, as does one
// asked for while another thread's loop is running, so nesting and a second
// caller are safe, only not parallel.
//
// SetThreadCount takes the number of threads a loop may use, the asking one
// included: 1 runs everything on the caller (no worker exists), 0 one per core.
// Workers are started and stopped only there, never while a loop runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/singleton.h"

#define JOBPOOL_MAX_THREADS 64 // larger counts are lowered to it

class CJobPool : public CSingleton<CJobPool> {
public:
    CJobPool() = default;
    // Stops and joins the workers.
    ~CJobPool();
    CJobPool(const CJobPool&) = delete;
    CJobPool& operator=(const CJobPool&) = delete;

    // Threads a loop may use, the caller included: 0 one per core, 1 the
    // caller alone, at most JOBPOOL_MAX_THREADS. Waits for a running loop.
    void SetThreadCount(int count);
    // Threads a loop uses now, the caller included; at least 1.
    int GetThreadCount() const { return static_cast<int>(m_workers.size()) + 1; }
    // The cores the system reports, at least 1.
    static int GetCoreCount();

    // Calls body(context, begin, end) over [0, count) in chunks of at least
    // grain indices (grain below 1 counts as 1) and returns when all have run.
    // Nothing for count 0 or less. A range no larger than grain, a pool of one
    // thread, or a nested call runs on the calling thread in one piece.
    typedef void (*RangeFunction)(void* context, int begin, int end);
    void ParallelFor(int count, int grain, RangeFunction body, void* context);

    // The same with any callable taking (int begin, int end).
    template <class F>
    void ParallelFor(int count, int grain, F&& body)
    {
        ParallelFor(count, grain, &CallRange<F>, &body);
    }

private:
    template <class F>
    static void CallRange(void* context, int begin, int end)
    {
        (*static_cast<F*>(context))(begin, end);
    }

    struct Loop {
        RangeFunction body = nullptr;
        void* context = nullptr;
        int count = 0;
        int chunkSize = 1;
        int chunkCount = 0;
        std::atomic<int> nextChunk{0};
        std::atomic<int> chunksLeft{0};
    };

    // seen: the loops posted before the worker was started.
    void WorkerMain(unsigned long long seen);
    // Runs chunks of m_loop until none is left to take.
    void RunChunks();
    void StopWorkers();

    std::vector<std::thread> m_workers;
    std::mutex m_loopMutex;             // held by the caller for a whole loop
    std::mutex m_mutex;                 // guards the fields below
    std::condition_variable m_wake;     // workers: a new loop or stop
    std::condition_variable m_done;     // the caller: the last chunk ran
    unsigned long long m_generation = 0; // loops started so far
    int m_busyWorkers = 0;              // workers inside the current loop
    bool m_stop = false;
    Loop m_loop;
};

inline CJobPool& JobPool()
{
    return CJobPool::GetInstance();
}
