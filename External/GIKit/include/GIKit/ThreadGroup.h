#pragma once
// The kit's thread-group interface: the solver fans a step out over the host's threads by handing
// one task record per thread to Execute, which returns once every thread has finished its task
// loop. A task loop calls its worker's step with its thread index until the step finds no task
// left or the record's stop query (when there is one) asks to stop. DefaultThreadGroup is the
// kit's own group of one thread: it runs the loop on the calling thread.
//
// Threads: StartThreads, Execute and StopThreads are called from one thread at a time; workers
// and stop queries are called from the group's threads.

#include <cstdint>

#include "GIKit/GeoBase.h"

namespace GIKit
{
class IThreadWorker
{
public:
    // Runs one queued task of the thread; false when there was none.
    virtual bool Step(int32_t threadIndex) = 0;

protected:
    ~IThreadWorker() = default;
};

class IThreadStopQuery
{
public:
    // True when the task loop must end.
    virtual bool ShouldStop() = 0;

protected:
    ~IThreadStopQuery() = default;
};

struct ThreadTask
{
    IThreadWorker* worker = nullptr;
    IThreadStopQuery* stopQuery = nullptr; // may be null
    int32_t threadIndex = 0;
};

// One task loop; a record without a worker runs nothing.
void RunThreadTaskLoop(const ThreadTask& task);

class IThreadGroup : public IGeoReleasable
{
public:
    virtual void StartThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // tasks holds GetNumThreads records; record i belongs to thread i. Blocks until all finished.
    virtual void Execute(ThreadTask* tasks) = 0;
};

class DefaultThreadGroup final : public IThreadGroup
{
public:
    void Release() override;
    void StartThreads() override {}
    void StopThreads() override {}
    int32_t GetNumThreads() const override { return 1; }
    void Execute(ThreadTask* tasks) override;
};
} // namespace GIKit
