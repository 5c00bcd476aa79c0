/*
 * Carries the kit's memory requests, error reports and tasks over to the engine's allocator, log
 * and job queue. No object here keeps state between calls, so one instance can serve calls from
 * several threads.
 */
#include "Modules/Physics/Public/NovodexAllocator.h"

#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* pointer)
{
    if (pointer != nullptr)
        FREE_WITH_LABEL(kMemPhysics, pointer);
}

void ErrorStream::reportError(PhysicsKit::KitErrorCode code, const char* message, const char* file, int line)
{
    using PhysicsKit::KitErrorCode;
    if (code == KitErrorCode::kDebugWarning || code == KitErrorCode::kPerfWarning)
        return;
    char text[kBufferSize];
    // The prefix takes 16 of the 10240 bytes and the terminator one, so 10223 characters of the
    // message fit; snprintf cuts the rest.
    std::snprintf(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");
    LogEntry entry;
    entry.message = text;
    if (code == KitErrorCode::kDebugInfo)
    {
        entry.mode = kLogModeLog;
    }
    else
    {
        entry.mode = kLogModeError;
        entry.file = file != nullptr ? file : "";
        entry.line = line;
    }
    DispatchLogEntry(entry);
}

namespace
{
void RunKitTask(void* userData)
{
    auto* task = static_cast<PhysicsKit::KitBaseTask*>(userData);
    task->run();
    // Must come last: releasing gives the task back to the kit, which may reuse or free it.
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(PhysicsKit::KitBaseTask& task)
{
    if (GetJobQueue() == nullptr)
    {
        RunKitTask(&task);
        return;
    }
    static_cast<void>(ScheduleJobAndReturnFence(RunKitTask, &task));
}

uint32_t PhysxJobDispatcher::getWorkerCount() const
{
    const int workers = GetJobQueue() != nullptr ? JobQueueGetThreadCount() : 0;
    // Without a queue this is 0 + 1 = 1, with four workers 5, so the kit is never told zero.
    return uint32_t(workers > 0 ? workers : 0) + 1;
}
