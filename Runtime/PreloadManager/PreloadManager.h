#pragma once
// PreloadManager: schedules load operations. Their loading step runs on one background thread,
// "DurezPreload" (started lazily by the first update that finds queued work); their integration
// runs on the main thread in UpdatePreloading within a per-update budget picked by the loading
// thread's priority (2, 4, 10, 4, 50 ms for priorities 0 to 4; 4 ms otherwise). Only the head of
// the integration list is integrated, so an operation held back (activation not allowed) holds
// back those loaded after it.
//
// Ownership: one global instance (GetPreloadManager creates it, DestroyPreloadManager frees it).
// Each of its two lists holds one reference to each operation it lists.
//
// Threads: AddToQueue and IsLoadingOrQueued from any thread; UpdatePreloading, the waits and the
// stop on the main thread only. The queue mutex guards both lists and is never held across an
// operation's steps or a callback. Integration, activation and completion callbacks run on the
// main thread. Synchronous waits block on semaphores the loading thread signals, never on sleeps.
//
// Re-entrance: a completion callback (or an activation) that asks for a synchronous completion of
// everything while an update is walking the list does not re-enter it: the request is logged as a
// warning and carried out at the start of the next update.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/EnumFlags.h"

class PreloadManagerOperation;

inline constexpr char kPreloadThreadName[] = "DurezPreload";
inline constexpr size_t kPreloadThreadStackSize = 0x40000;
inline constexpr int32_t kPreloadWaitBudgetMs = 16;
inline constexpr char kPreloadReentrantCompletionWarning[] =
    "A synchronous load was requested while loaded operations were being integrated; it completes at the "
    "next update.";

// How UpdateLoadedOperation may proceed.
enum class PreloadUpdateFlags : uint32_t
{
    kNone = 0,
    kNoThreadStart = 1,   // the loading thread is not started; activation is forced
    kForceActivation = 2, // activation regardless of the operation's flag
};
ENGINE_ENUM_FLAGS(PreloadUpdateFlags)

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference, appends the operation and wakes the loading thread.
    void AddToQueue(PreloadManagerOperation* operation);
    // The per-frame step ("EarlyUpdate/UpdatePreloading").
    void UpdatePreloading();
    // Finishes every queued and integrating operation now (activation allowed regardless).
    void WaitForAllAsyncOperationsToComplete();
    // The same, except that an operation whose activation is held back (and those queued behind
    // it) is left loaded, integrated as far as one wait budget goes, until its own flag allows it:
    // a frame-exact wait that keeps what the operation's owner asked for.
    void WaitForAllAsyncOperationsToLoad();
    bool IsLoadingOrQueued();
    // Stops the loading thread after the loading step in progress and abandons every operation
    // that is not done, loaded or still queued: release callbacks only; nothing is integrated,
    // activated or completed. The list references are dropped (each operation frees what it holds
    // when its last reference goes).
    void Stop();

    // Integrates the head of the integration list; true when an operation completed.
    bool UpdateLoadedOperation(PreloadUpdateFlags flags, int32_t budgetMs);

    ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
    void SetThreadPriority(ThreadPriority priority) { ThreadSetPriority(m_Thread, priority); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    // Held by the main thread, it holds the loading thread back between operations.
    Mutex& GetPauseMutex() { return m_PauseMutex; }
    size_t GetQueuedCount();
    size_t GetIntegratingCount();
    // True while an update walks the integration list (re-entrance guard).
    bool IsUpdating() const { return m_UpdateDepth != 0; }

    static int32_t GetBudgetForPriority(int32_t priority);

private:
    static void* LoadingThreadMain(void* userData);
    void ProcessNextOperation();
    void StartThreadIfNeeded(PreloadUpdateFlags flags);
    PreloadManagerOperation* GetIntegrationHead();
    void WaitForLoadingProgress();
    // Takes out of the integration list every operation whose loading step has ended (appended to
    // `abandoned`), releasing the loading thread where one waits for a main-thread step.
    void AbandonLoadedOperations(dynamic_array<PreloadManagerOperation*>& abandoned);
    void CompleteAllNow();

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegrationDoneSemaphore;
    // Signalled by the loading thread whenever an operation reaches state 1 and when it exits.
    Semaphore m_ProgressSemaphore;
    Mutex m_QueueMutex;
    Mutex m_PauseMutex;
    dynamic_array<PreloadManagerOperation*> m_Queued;
    dynamic_array<PreloadManagerOperation*> m_Integrating;
    std::atomic<bool> m_ThreadFinished{false};
    int32_t m_UpdateDepth = 0;
    bool m_CompleteAllAtNextUpdate = false;
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Player quit: stop (no instance: nothing). Player clean-up: stop, then free the instance.
void StopPreloadManager();
void DestroyPreloadManager();

// Fills the "EarlyUpdate/UpdatePreloading" slot of the player loop with the manager's update (the
// instance is created on first use). Engine start-up.
void RegisterPreloadManagerPlayerLoopCallback();

// Orders instance IDs for loading: MonoScript objects first, then by serialized file index, then by
// position in the file; with scriptsOnly only MonoScript objects are kept.
void SortObjectsForLoading(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly);
