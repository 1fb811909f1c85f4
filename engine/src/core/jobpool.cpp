#include "core/jobpool.h"

namespace {

// True on a worker, and on the asking thread while it runs chunks: a loop
// asked for there runs inline instead of waiting for itself.
thread_local bool t_inLoop = false;

// Chunks per thread: a few, so a thread slowed by the rest of the machine
// does not hold everyone up at the end.
const int CHUNKS_PER_THREAD = 4;

} // namespace

CJobPool::~CJobPool()
{
    StopWorkers();
}

int CJobPool::GetCoreCount()
{
    // Asked once: the answer may cost a file read, and Update asks every frame.
    static const int s_cores = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 0 ? static_cast<int>(cores) : 1;
    }();
    return s_cores;
}

void CJobPool::SetThreadCount(int count)
{
    if (count <= 0)
        count = GetCoreCount();
    if (count > JOBPOOL_MAX_THREADS)
        count = JOBPOOL_MAX_THREADS;
    std::lock_guard<std::mutex> loopLock(m_loopMutex);
    if (count == GetThreadCount())
        return;
    StopWorkers();
    m_stop = false;
    // A worker counts loops from now: one posted before its thread gets going
    // is still its to join.
    const unsigned long long generation = m_generation;
    for (int i = 1; i < count; ++i)
        m_workers.emplace_back(&CJobPool::WorkerMain, this, generation);
}

void CJobPool::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void CJobPool::ParallelFor(int count, int grain, RangeFunction body, void* context)
{
    if (count <= 0)
        return;
    if (grain < 1)
        grain = 1;
    if (count <= grain || t_inLoop || m_workers.empty()) {
        body(context, 0, count);
        return;
    }
    std::unique_lock<std::mutex> loopLock(m_loopMutex, std::try_to_lock);
    if (!loopLock.owns_lock()) { // another thread's loop, or a thread count change
        body(context, 0, count);
        return;
    }
    if (m_workers.empty()) { // SetThreadCount(1) finished before the lock was ours
        body(context, 0, count);
        return;
    }

    const int threads = GetThreadCount();
    int chunkSize = (count + threads * CHUNKS_PER_THREAD - 1) / (threads * CHUNKS_PER_THREAD);
    if (chunkSize < grain)
        chunkSize = grain;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loop.body = body;
        m_loop.context = context;
        m_loop.count = count;
        m_loop.chunkSize = chunkSize;
        m_loop.chunkCount = (count + chunkSize - 1) / chunkSize;
        m_loop.nextChunk.store(0);
        m_loop.chunksLeft.store(m_loop.chunkCount);
        ++m_generation;
    }
    m_wake.notify_all();

    t_inLoop = true;
    RunChunks();
    t_inLoop = false;

    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_loop.chunksLeft.load() == 0 && m_busyWorkers == 0; });
}

void CJobPool::RunChunks()
{
    // The fields other than the counters stay as they are until every
    // participant has left (the caller waits for that), so reading them here
    // needs no lock.
    for (;;) {
        const int chunk = m_loop.nextChunk.fetch_add(1);
        if (chunk >= m_loop.chunkCount)
            return;
        const int begin = chunk * m_loop.chunkSize;
        const int end = begin + m_loop.chunkSize < m_loop.count ? begin + m_loop.chunkSize : m_loop.count;
        m_loop.body(m_loop.context, begin, end);
        m_loop.chunksLeft.fetch_sub(1);
    }
}

void CJobPool::WorkerMain(unsigned long long seen)
{
    t_inLoop = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
        if (m_stop)
            return;
        seen = m_generation;
        // A worker that wakes after every chunk was taken stays out: the
        // caller may already have returned and be filling in the next loop.
        if (m_loop.nextChunk.load() >= m_loop.chunkCount)
            continue;
        ++m_busyWorkers;
        lock.unlock();
        RunChunks();
        lock.lock();
        if (--m_busyWorkers == 0)
            m_done.notify_all();
    }
}
