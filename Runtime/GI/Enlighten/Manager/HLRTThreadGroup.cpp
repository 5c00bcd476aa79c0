/*
 * Runs the kit's solver tasks on persistent threads, pairing thread i with context i and task
 * record i. StartThreads builds all pairs before it launches the first worker; each worker then
 * sleeps on its wake semaphore until Execute hands it a task or StopThreads asks it to quit.
 * Failure at any point of the start goes through StopThreads, which leaves null entries behind, so
 * IsRunning turns false and Execute skips the step.
 */
#include "Runtime/GI/Enlighten/Manager/HLRTThreadGroup.h"

#include <new>

#include "PlatformDependent/iPhonePlayer/PlatformSemaphore.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"

struct HLRTThreadGroup::WorkerContext
{
    // Borrowed from m_Threads, which owns it; the worker reads its quit flag through this pointer.
    Thread* thread = nullptr;
    GIKit::ThreadTask* task = nullptr;
    PlatformSemaphore wake;
    PlatformSemaphore done;
};

namespace
{
// Memory from here must go back through DeleteUnderGI, which runs the destructor and frees under
// the same label.
template <class T>
T* NewUnderGI()
{
    void* memory = AllocateWithLabel(sizeof(T), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T>
void DeleteUnderGI(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, kMemGI);
}

const char kWorkerName[] = "EnlightenWorker";
} // namespace

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount)
{
    void* memory =
        AllocateWithLabel(sizeof(HLRTThreadGroup), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) HLRTThreadGroup(threadCount) : nullptr;
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount)
    : m_ThreadCount(threadCount > 0 ? threadCount : 1), m_Threads(kMemDynamicArray),
      m_Contexts(kMemDynamicArray)
{
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    StopThreads();
}

void HLRTThreadGroup::Release()
{
    // The group was placed in labelled memory by Create, so it is destroyed by hand and then
    // freed; the pointer is dead afterwards.
    this->~HLRTThreadGroup();
    FreeWithLabel(this, kMemGI);
}

void HLRTThreadGroup::StartThreads()
{
    StopThreads();
    const size_t count = size_t(GetNumThreads());
    m_Threads.resize(count, nullptr);
    // Null entries let StopThreads clean up when an allocation fails partway through the loop.
    m_Contexts.resize(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = NewUnderGI<Thread>();
        m_Contexts[i] = NewUnderGI<WorkerContext>();
        if (m_Threads[i] == nullptr || m_Contexts[i] == nullptr)
        {
            ErrorString("Enlighten worker threads could not be allocated.");
            StopThreads();
            return;
        }
        SemaphoreCreate(&m_Contexts[i]->wake);
        SemaphoreCreate(&m_Contexts[i]->done);
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", int(count));
    for (size_t i = 0; i < count; ++i)
    {
        WorkerContext& context = *m_Contexts[i];
        // The context must be complete before ThreadRun, because WorkerMain reads its thread
        // pointer at once.
        context.task = nullptr;
        context.thread = m_Threads[i];
        SemaphoreReset(&context.wake);
        m_Threads[i]->SetName(kWorkerName);
        // Below normal from the start: a thread record is driven by its owner alone, so the worker
        // does not lower its own priority while the owner may still be reading the record.
        ThreadSetPriority(*m_Threads[i], kBelowNormalPriority);
        if (!ThreadRun(*m_Threads[i], &WorkerMain, &context, 0, kThreadAffinityAnyProcessor))
        {
            ErrorString("An Enlighten worker thread could not be started.");
            StopThreads();
            return;
        }
    }
}

void* HLRTThreadGroup::WorkerMain(void* userData)
{
    WorkerContext& context = *static_cast<WorkerContext*>(userData);
    Thread& thread = *context.thread;
    PrintConsole("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)(uint64_t)CurrentThreadID(),
                 int(thread.GetPriority()));
    while (!thread.IsQuitSignaled())
    {
        SemaphoreWaitForever(&context.wake);
        // StopThreads also uses wake, so the flag is tested again before any task is run. A
        // quitting worker does not signal done.
        if (thread.IsQuitSignaled())
            return nullptr;
        if (context.task != nullptr)
            GIKit::RunThreadTaskLoop(*context.task);
        context.task = nullptr;
        // Resetting after done would risk wiping the wake of the next Execute, which would then
        // wait forever. A quit wake wiped here does no harm, since the flag was set before it and
        // the loop test sees it.
        SemaphoreReset(&context.wake);
        SemaphoreSignal(&context.done);
    }
    return nullptr;
}

// The array must hold one record per worker and stay valid until the call returns.
void HLRTThreadGroup::Execute(GIKit::ThreadTask* tasks)
{
    if (tasks == nullptr || !IsRunning())
    {
        ErrorString("Enlighten worker threads are not running; the step is skipped.");
        return;
    }
    const size_t count = m_Contexts.size();
    for (size_t i = 0; i < count; ++i)
    {
        m_Contexts[i]->task = &tasks[i];
        // Drops any leftover done signal, so the wait below can end only through this step's work.
        SemaphoreReset(&m_Contexts[i]->done);
        SemaphoreSignal(&m_Contexts[i]->wake);
    }
    // Waiting starts after all workers have been woken; waiting inside the first loop would run
    // the tasks one after another.
    for (size_t i = 0; i < count; ++i)
        SemaphoreWaitForever(&m_Contexts[i]->done);
}

// Every worker is joined before any context is freed, since workers use their semaphores until
// they exit. The arrays keep their length with null entries, so a second call, such as the
// destructor's, finds nothing to do.
void HLRTThreadGroup::StopThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // The quit request is a sequentially consistent store, made before the wake signal.
        ThreadSignalQuit(*m_Threads[i]);
        if (m_Contexts[i] != nullptr)
            SemaphoreSignal(&m_Contexts[i]->wake);
        ThreadWaitForExit(*m_Threads[i], true);
    }
    for (Thread*& thread : m_Threads)
    {
        DeleteUnderGI(thread);
        thread = nullptr;
    }
    for (WorkerContext*& context : m_Contexts)
    {
        if (context != nullptr)
        {
            SemaphoreDestroy(&context->done);
            SemaphoreDestroy(&context->wake);
        }
        DeleteUnderGI(context);
        context = nullptr;
    }
}
