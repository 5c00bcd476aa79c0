#pragma once
// HLRTThreadGroup: the engine's thread group for the GI kit's solver. It keeps a fixed set of
// persistent worker threads named "EnlightenWorker" (below-normal priority) that each run one task
// loop per Execute and report back; Execute blocks until the last worker is done. No lock is used:
// each worker's context hands its task over with two semaphores. The caller writes the task
// before it signals wake; the worker clears it and drops surplus wake signals before it signals
// done, and the caller touches the context again only after done.
//
// Allocated under "GI"; the holder ends it with Release, which stops the workers first.
// Threads: StartThreads, Execute and StopThreads from one thread at a time.

#include <cstdint>

#include "GIKit/ThreadGroup.h"
#include "Runtime/Utilities/DynamicArray.h"

class Thread;
struct PlatformSemaphore;

class HLRTThreadGroup final : public GIKit::IThreadGroup
{
public:
    struct WorkerContext;

    // A new group under "GI" with threadCount workers (at least 1); null when out of memory.
    static HLRTThreadGroup* Create(int32_t threadCount);

    void Release() override;
    // Stops the current workers, then creates and starts threadCount new ones.
    void StartThreads() override;
    // Asks every worker to quit, joins it and destroys the threads and contexts.
    void StopThreads() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    // Hands record i to worker i and waits until every worker has finished its loop.
    void Execute(GIKit::ThreadTask* tasks) override;

    bool IsRunning() const { return !m_Threads.empty() && m_Threads[0] != nullptr; }

private:
    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;

    static void* WorkerMain(void* userData);

    int32_t m_ThreadCount = 1;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<WorkerContext*> m_Contexts;
};
