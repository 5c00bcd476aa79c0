#pragma once
// The physics kit's allocator and error callbacks and its CPU dispatcher, as the engine supplies
// them. One instance of each is module-wide (PhysicsModule.h).
//
// Threads: the kit calls all three from any thread, job-system workers included; they use only the
// thread-safe engine allocator, the log dispatcher and the job queue.

#include "PhysicsKit/KitCallbacks.h"

// Kit memory: engine blocks under the Physics label (36), 16-byte aligned; the kit's type name,
// file and line are not used.
class NovodexAllocator : public PhysicsKit::KitAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
};

// Kit error reports: debug and performance warnings (codes 2 and 128) are dropped; debug info
// (code 1) becomes a plain log entry; every other code an error with the kit's file and line. The
// text is "[Physics.PhysX] " and the message, cut to 10239 characters.
class ErrorStream : public PhysicsKit::KitErrorCallback
{
public:
    static constexpr size_t kBufferSize = 10240;
    void reportError(PhysicsKit::KitErrorCode code, const char* message, const char* file, int line) override;
};

// Kit tasks as engine jobs: each submitted task is one job on the global queue that runs the task
// and then releases it. Without a job queue the task runs at once on the calling thread, so a step
// can never wait for a job nobody will run.
class PhysxJobDispatcher : public PhysicsKit::KitCpuDispatcher
{
public:
    void submitTask(PhysicsKit::KitBaseTask& task) override;
    // The job queue's worker threads plus the main thread.
    uint32_t getWorkerCount() const override;
};
