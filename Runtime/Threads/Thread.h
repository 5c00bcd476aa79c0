#pragma once
// Thread: one engine service or worker thread over POSIX threads. The owner constructs it idle,
// starts it with ThreadRun, asks it to stop with ThreadSignalQuit (the entry function polls
// IsQuitSignaled) and joins it with ThreadWaitForExit before destroying it. Every started thread
// attaches to the memory manager with its own temporary allocator for its whole life.
// The name is not copied: the text must outlive the thread. The engine keeps the full name; the
// OS-level name is cut to what the platform allows.
// The owner drives Run / WaitForExit / SetPriority from one thread at a time; the quit and running
// flags may be read from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <sched.h>

enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
    kHighestPriority = 5,
};

inline constexpr size_t kDefaultThreadTempAllocatorSize = 65536;
inline constexpr uint64_t kThreadAffinityAnyProcessor = ~uint64_t(0);
// Longest thread name the OS accepts, terminator excluded.
inline constexpr size_t kPlatformThreadNameMaxLength = 15;

using ThreadEntryFunction = void* (*)(void* userData);

struct PlatformThread
{
    pthread_t m_Thread{};
    bool m_HasThread = false;                               // m_Thread names a thread that is not joined yet
    int m_DefaultPriority = 0;                              // scheduler priority right after creation
    uint64_t m_ProcessorMask = kThreadAffinityAnyProcessor; // kept, not applied on this platform
};

class Thread
{
public:
    Thread() = default;
    // A thread still running is asked to quit and joined (with an error logged): its entry writes
    // to this object until it returns.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }
    ThreadPriority GetPriority() const { return m_Priority; }
    const char* GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    // The scheduler priority the thread started with (meaningful once started).
    int GetDefaultSchedulerPriority() const { return m_PlatformThread.m_DefaultPriority; }

private:
    friend bool ThreadRun(Thread& thread, ThreadEntryFunction entry, void* userData, size_t stackSize,
                          uint64_t affinityMask);
    friend void ThreadWaitForExit(Thread& thread, bool signalQuit);
    friend void ThreadSignalQuit(Thread& thread);
    friend void ThreadSetPriority(Thread& thread, ThreadPriority priority);
    friend struct ThreadAccess;

    PlatformThread m_PlatformThread;
    void* m_UserData = nullptr;
    ThreadEntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    ThreadPriority m_Priority = kNormalPriority;
    size_t m_TempAllocatorSize = kDefaultThreadTempAllocatorSize;
    const char* m_Name = nullptr;
};

// Starts the thread: clears the quit request, stores entry and user data, marks it running and
// creates the platform thread. Stack size 0 picks the default size and a quality-of-service class
// from the priority. Returns false (with an error logged, not running) when the thread is already
// running or cannot be created.
bool ThreadRun(Thread& thread, ThreadEntryFunction entry, void* userData, size_t stackSize = 0,
               uint64_t affinityMask = kThreadAffinityAnyProcessor);
// Joins the thread; with signalQuit a running thread is asked to quit first. Joining the calling
// thread logs an error and leaves the thread to be joined later by its owner.
void ThreadWaitForExit(Thread& thread, bool signalQuit = true);
// Sets the quit request; the entry function sees it through IsQuitSignaled.
void ThreadSignalQuit(Thread& thread);
// Stores the priority; when it changed and the thread is running, applies it to the thread.
void ThreadSetPriority(Thread& thread, ThreadPriority priority);

// Quality-of-service class for a thread started with the default stack size.
int ThreadQosClassForPriority(int priority);

using ThreadQosClassSetter = int (*)(pthread_attr_t* attr, int qosClass, int relativePriority);
// The process's quality-of-service setter, looked up once by name; a setter that does nothing
// when the platform has none.
ThreadQosClassSetter GetThreadQosClassSetter();

// Scheduler priority for a stored priority, given the policy's bounds and the thread's default.
int ThreadSchedulerPriorityFor(int priority, int minimum, int maximum, int defaultPriority);
// Stored priority matching a scheduler priority; -1 when none matches.
int ThreadPriorityFromScheduler(int schedulerPriority, int minimum, int maximum, int defaultPriority);

// The scheduler calls used to read and apply priorities, replaceable so that tests can drive the
// priority rules on a platform whose default policy has a single priority.
struct ThreadSchedulerApi
{
    int (*getSchedParam)(pthread_t thread, int* policy, sched_param* param);
    int (*setSchedParam)(pthread_t thread, int policy, const sched_param* param);
    int (*priorityMin)(int policy);
    int (*priorityMax)(int policy);
};
// Installs api (null restores the system's) and returns the previous one. Not for concurrent use.
ThreadSchedulerApi SetThreadSchedulerApi(const ThreadSchedulerApi* api);
