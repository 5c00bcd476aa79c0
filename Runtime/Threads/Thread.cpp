/*
 * Runs an entry function on a POSIX thread and keeps a Thread record in step with it. ThreadRun
 * fills the record, then CreatePlatformThread hands it to Entry on the new thread, which calls the
 * user's function between attaching to and detaching from the memory manager. Two flags carry the
 * state: m_Running is raised before creation and cleared when the function returns, while
 * m_HasThread stays set until ThreadWaitForExit has joined. Priorities are stored in the record
 * and translated to the range of the thread's current policy through s_SchedulerApi.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>

namespace
{
const ThreadSchedulerApi kSystemSchedulerApi = {
    &pthread_getschedparam,
    &pthread_setschedparam,
    &sched_get_priority_min,
    &sched_get_priority_max,
};
ThreadSchedulerApi s_SchedulerApi = kSystemSchedulerApi;

// The engine thread whose entry runs on this OS thread; known from the first instruction of the
// entry, before the creating thread has stored the handle.
thread_local const Thread* t_CurrentThread = nullptr;

// Passing null for %s to a printf-style format is undefined, so an unnamed thread is logged with
// an empty name.
const char* NameForLog(const char* name)
{
    return name != nullptr ? name : "";
}

int NoQosClass(pthread_attr_t*, int, int)
{
    return 0;
}

using SetNameFunction = int (*)(pthread_t thread, const char* name);

SetNameFunction GetSetNameFunction()
{
    static const SetNameFunction function =
        reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    return function;
}

// Names the calling thread at the OS level; longer names are cut there, the engine keeps them whole.
void SetCurrentThreadOSName(const char* name)
{
    SetNameFunction setName = GetSetNameFunction();
    if (setName == nullptr)
        return;
    char osName[kPlatformThreadNameMaxLength + 1];
    strncpy(osName, name, kPlatformThreadNameMaxLength);
    // strncpy writes no terminator when the name fills the limit: a 20-character name leaves 15
    // characters and needs this zero.
    osName[kPlatformThreadNameMaxLength] = '\0';
    setName(pthread_self(), osName);
}
} // namespace

// Entry and priority steps that need the private state of Thread.
struct ThreadAccess
{
    static void* Entry(void* argument)
    {
        Thread& thread = *static_cast<Thread*>(argument);
        t_CurrentThread = &thread;
        MemoryManagerAttachThread(thread.m_TempAllocatorSize);
        if (thread.m_Name != nullptr)
            SetCurrentThreadOSName(thread.m_Name);
        void* result = thread.m_EntryPoint(thread.m_UserData);
        // The owner may destroy the object once it has joined; nothing below touches it.
        thread.m_Running.store(false, std::memory_order_seq_cst);
        t_CurrentThread = nullptr;
        MemoryManagerDetachThread();
        return result;
    }

    static void ApplyPriority(Thread& thread)
    {
        PlatformThread& platform = thread.m_PlatformThread;
        int policy = 0;
        sched_param param{};
        if (s_SchedulerApi.getSchedParam(platform.m_Thread, &policy, &param) != 0)
            return;
        const int minimum = s_SchedulerApi.priorityMin(policy);
        const int maximum = s_SchedulerApi.priorityMax(policy);
        const int target =
            ThreadSchedulerPriorityFor(thread.m_Priority, minimum, maximum, platform.m_DefaultPriority);
        // Where the policy has a single priority, as Linux's default one does with 0 to 0, the
        // target equals the current value and the work ends here.
        if (target == param.sched_priority)
            return;
        param.sched_priority = target;
        s_SchedulerApi.setSchedParam(platform.m_Thread, policy, &param);
        // The set call may be refused, for instance for lack of privilege, so the outcome is
        // judged by reading back. With bounds 1 to 99, a thread at its default of 50 that is
        // refused kHighPriority still reads 50, and m_Priority returns to kNormalPriority. A value
        // matching no step gives -1 and leaves the request stored.
        if (s_SchedulerApi.getSchedParam(platform.m_Thread, &policy, &param) != 0)
            return;
        if (param.sched_priority == target)
            return;
        const int accepted =
            ThreadPriorityFromScheduler(param.sched_priority, minimum, maximum, platform.m_DefaultPriority);
        if (accepted >= 0)
            thread.m_Priority = static_cast<ThreadPriority>(accepted);
    }

    static bool CreatePlatformThread(Thread& thread, size_t stackSize, uint64_t affinityMask)
    {
        PlatformThread& platform = thread.m_PlatformThread;
        platform.m_DefaultPriority = 0;
        platform.m_ProcessorMask = affinityMask;

        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        if (stackSize != 0)
        {
            // pthread_attr_setstacksize rejects sizes below the minimum, which would leave the
            // default size in place, so small requests are raised.
            if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN))
                stackSize = PTHREAD_STACK_MIN;
            pthread_attr_setstacksize(&attributes, stackSize);
        }
        else
        {
            GetThreadQosClassSetter()(&attributes, ThreadQosClassForPriority(thread.m_Priority), 0);
        }
        const int result = pthread_create(&platform.m_Thread, &attributes, &ThreadAccess::Entry, &thread);
        pthread_attr_destroy(&attributes);
        if (result != 0)
        {
            ErrorStringMsg("Failed to create thread '%s': %s", NameForLog(thread.m_Name), strerror(result));
            return false;
        }
        // From here one join is owed; a failed pthread_create returned above with the flag still
        // down.
        platform.m_HasThread = true;

        int policy = 0;
        sched_param param{};
        // Must be read before ApplyPriority changes it: normal and below-normal are worked out
        // from this value.
        if (s_SchedulerApi.getSchedParam(platform.m_Thread, &policy, &param) == 0)
            platform.m_DefaultPriority = param.sched_priority;
        if (thread.m_Priority != kNormalPriority)
            ApplyPriority(thread);
        return true;
    }
};

Thread::~Thread()
{
    if (t_CurrentThread == this)
    {
        ErrorStringMsg("Thread '%s' destroyed by its own thread", NameForLog(m_Name));
        return;
    }
    if (!m_PlatformThread.m_HasThread)
        return;
    if (IsRunning())
        ErrorStringMsg("Thread '%s' destroyed while running; waiting for it to exit", NameForLog(m_Name));
    ThreadWaitForExit(*this, true);
}

bool ThreadRun(Thread& thread, ThreadEntryFunction entry, void* userData, size_t stackSize,
               uint64_t affinityMask)
{
    if (thread.m_PlatformThread.m_HasThread)
    {
        if (thread.IsRunning())
        {
            ErrorStringMsg("Thread '%s' is already running", NameForLog(thread.m_Name));
            return false;
        }
        // The previous run has returned but was never joined: release it before reusing the record.
        ThreadWaitForExit(thread, false);
    }
    if (entry == nullptr)
    {
        ErrorStringMsg("Thread '%s' started without an entry function", NameForLog(thread.m_Name));
        return false;
    }
    // Without this, a quit request left from the previous run would stop the new one at once.
    // These fields are written before pthread_create, which makes them visible to Entry.
    thread.m_QuitRequested.store(false, std::memory_order_seq_cst);
    thread.m_EntryPoint = entry;
    thread.m_UserData = userData;
    // Raised before creation: a short entry may return and clear the flag before pthread_create
    // comes back, and raising it afterwards would mark a finished thread as running.
    thread.m_Running.store(true, std::memory_order_seq_cst);
    if (!ThreadAccess::CreatePlatformThread(thread, stackSize, affinityMask))
    {
        thread.m_Running.store(false, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

void ThreadWaitForExit(Thread& thread, bool signalQuit)
{
    // Comes before the self-join check, so a thread that waits on itself still gets its quit
    // request.
    if (signalQuit && thread.IsRunning())
        ThreadSignalQuit(thread);
    if (t_CurrentThread == &thread)
    {
        // Joining would deadlock; the owner still has to join this thread after it returns.
        ErrorStringMsg("***Thread '%s' tried to join itself!***", NameForLog(thread.m_Name));
        return;
    }
    PlatformThread& platform = thread.m_PlatformThread;
    if (!platform.m_HasThread)
    {
        thread.m_Running.store(false, std::memory_order_seq_cst);
        return;
    }
    // Blocks until the entry has returned. The handle is dropped even on an error, so a later call
    // cannot join it twice.
    const int result = pthread_join(platform.m_Thread, nullptr);
    if (result != 0)
        ErrorStringMsg("Error joining threads: %d", result);
    platform.m_HasThread = false;
    platform.m_Thread = pthread_t{};
    thread.m_Running.store(false, std::memory_order_seq_cst);
}

void ThreadSignalQuit(Thread& thread)
{
    thread.m_QuitRequested.store(true, std::memory_order_seq_cst);
}

void ThreadSetPriority(Thread& thread, ThreadPriority priority)
{
    if (priority == thread.m_Priority)
        return;
    thread.m_Priority = priority;
    // Before a start the value is only stored, and CreatePlatformThread applies it; after the
    // entry has returned there is nothing left to adjust.
    if (thread.IsRunning() && thread.m_PlatformThread.m_HasThread)
        ThreadAccess::ApplyPriority(thread);
}

int ThreadQosClassForPriority(int priority)
{
    switch (priority)
    {
        case kLowPriority:
            return 9; // background
        case kBelowNormalPriority:
            return 17; // utility
        case kHighPriority:
            return 25; // user initiated
        case kHighestPriority:
            return 33; // user interactive
        default:
            return 21; // default (normal priority and anything unknown)
    }
}

ThreadQosClassSetter GetThreadQosClassSetter()
{
    static const ThreadQosClassSetter setter = []
    {
        void* symbol = dlsym(RTLD_DEFAULT, "pthread_attr_set_qos_class_np");
        return symbol != nullptr ? reinterpret_cast<ThreadQosClassSetter>(symbol) : &NoQosClass;
    }();
    return setter;
}

int ThreadSchedulerPriorityFor(int priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
        case kHighPriority:
        case kHighestPriority:
            return maximum;
        case kNormalPriority:
            return defaultPriority;
        case kBelowNormalPriority:
            // Halfway between the lowest and the default: bounds 1 to 99 with default 50 give 1 +
            // 49 / 2 = 25.
            return minimum + (defaultPriority - minimum) / 2;
        // kLowPriority and unknown values land here, unlike in ThreadQosClassForPriority, where an
        // unknown value counts as normal.
        default:
            return minimum;
    }
}

int ThreadPriorityFromScheduler(int schedulerPriority, int minimum, int maximum, int defaultPriority)
{
    // Tests run from the lowest step up, so when steps coincide the lower one wins: with all
    // bounds at 0, 0 reads as kLowPriority. kHighestPriority is never returned, because it shares
    // the maximum with kHighPriority.
    if (schedulerPriority == minimum)
        return kLowPriority;
    if (schedulerPriority == minimum + (defaultPriority - minimum) / 2)
        return kBelowNormalPriority;
    if (schedulerPriority == defaultPriority)
        return kNormalPriority;
    if (schedulerPriority == maximum)
        return kHighPriority;
    return -1;
}

ThreadSchedulerApi SetThreadSchedulerApi(const ThreadSchedulerApi* api)
{
    const ThreadSchedulerApi previous = s_SchedulerApi;
    // The table is copied both ways, so the caller's struct need not outlive the call, and passing
    // back the returned one restores the earlier calls.
    s_SchedulerApi = api != nullptr ? *api : kSystemSchedulerApi;
    return previous;
}
