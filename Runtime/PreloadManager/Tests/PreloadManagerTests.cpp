/*
 * Drives the preload manager through queueing, loading, integration, waiting and stopping, using
 * operations that record what is done to them. The usual path is AddToQueue, StartLoadingThread
 * and WaitUntilLoaded, then UpdatePreloading on the main thread, which integrates the head
 * operation and completes it. Events() keeps the order of the ":perform" (loading) and ":main"
 * (main-thread) steps across operations. The fixture holds its own reference to the operations it
 * makes, so a test can still inspect them after the queue has let go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/PreloadTestSupport.h"

namespace
{
using PreloadManagerTest = PreloadFixture;

// Handed to both callbacks as userData, so it must outlive the operation's completion or stop; the
// tests keep it on their stack until then. It counts calls instead of setting flags, so that a
// callback run twice shows as 2.
struct CallbackRecord
{
    int completions = 0;
    int releases = 0;
    Object* object = nullptr;
};

void RecordCompletion(Object* object, void* userData)
{
    CallbackRecord* record = static_cast<CallbackRecord*>(userData);
    ++record->completions;
    record->object = object;
}

void RecordRelease(void* userData)
{
    ++static_cast<CallbackRecord*>(userData)->releases;
}

// Priorities 0, 1, 2 and 4 have budgets 2, 4, 10 and 50. The gap at 3 and the values outside the
// range, such as -1 and 7, fall back to 4, the same budget as priority 1.
TEST(PreloadManagerBudget, BudgetFollowsTheLoadingThreadPriority)
{
    const struct
    {
        int32_t priority;
        int32_t budget;
    } kRows[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {-1, 4}, {5, 4}, {7, 4}};
    for (const auto& row : kRows)
        EXPECT_EQ(PreloadManager::GetBudgetForPriority(row.priority), row.budget) << row.priority;
}

TEST_F(PreloadManagerTest, UpdateIntegratesWithThePriorityBudget)
{
    PreloadManager& manager = GetPreloadManager();
    // Checked before the loop changes it: this is the priority a manager starts with in the
    // fixture.
    EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority);
    const struct
    {
        int32_t priority;
        int32_t budget;
    } kRows[] = {{1, 4}, {0, 2}, {2, 10}, {3, 4}, {4, 50}, {6, 4}};
    for (const auto& row : kRows)
    {
        // After the first row the thread is running and may load before the first update.
        manager.SetThreadPriority(ThreadPriority(row.priority));
        // Queued after the priority is set, so that each slice it records is expected to carry
        // this row's budget and none from the row before.
        RecordingOperation* operation = MakeOperation("op");
        manager.AddToQueue(operation);
        StartLoadingThread();
        WaitUntilLoaded(*operation);
        if (!operation->IsDone())
            manager.UpdatePreloading();
        EXPECT_TRUE(operation->IsDone());
        // Without this check an operation that was never integrated would pass, since the loop
        // over its budgets would have nothing to compare.
        ASSERT_FALSE(operation->budgets.empty()) << row.priority;
        for (int32_t budget : operation->budgets)
            EXPECT_EQ(budget, row.budget) << row.priority;
    }
}

TEST_F(PreloadManagerTest, LoadingStepRunsOnTheLoadingThreadAndCompletionOnTheMainThread)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* operation = MakeOperation("a");
    CallbackRecord record;
    // The callback is registered with an instance ID, not a pointer, and the object is looked up
    // at completion. The target must therefore be a live object for the completion function to
    // run.
    Object* target = ProduceObjectFromType(nullptr, PreloadProbe::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    operation->SetCompletionCallback(&RecordCompletion, &RecordRelease, &record, target->GetInstanceID());
    manager.AddToQueue(operation);
    EXPECT_EQ(operation->GetRefCount(), 2); // the test's and the queue's
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    EXPECT_EQ(operation->GetState(), AsyncOperationState::kQueued);

    StartLoadingThread();
    EXPECT_TRUE(manager.IsThreadRunning());
    WaitUntilLoaded(*operation);
    EXPECT_FALSE(operation->performedOnMainThread);
    // Loaded means that the loading step is over while the main-thread step is still to come, so
    // the completion callback must not have run yet.
    EXPECT_EQ(operation->GetState(), AsyncOperationState::kLoaded);
    EXPECT_EQ(record.completions, 0);

    manager.UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(record.completions, 1);
    EXPECT_EQ(record.releases, 1);
    EXPECT_EQ(record.object, target);
    EXPECT_EQ(operation->GetRefCount(), 1); // the queue let go
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:perform", "a:main"}));

    // The event fires once: a second completion finds the callback cleared.
    operation->InvokeCompletionEvent();
    EXPECT_EQ(record.completions, 1);
}

TEST_F(PreloadManagerTest, CompletionCallbackSkipsAnObjectThatIsNotLoaded)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* operation = MakeOperation("a");
    CallbackRecord record;
    // No object here has this ID, so the completion function is skipped. The release function
    // still runs once, which lets the owner of userData free it whether or not the object exists.
    operation->SetCompletionCallback(&RecordCompletion, &RecordRelease, &record, 424242);
    manager.AddToQueue(operation);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(record.completions, 0);
    EXPECT_EQ(record.releases, 1);
}

TEST_F(PreloadManagerTest, HigherPriorityLoadsFirstAndEqualPrioritiesInQueueOrder)
{
    PreloadManager& manager = GetPreloadManager();
    // The four are queued before any loading starts, since AddToQueue alone does not start the
    // thread. Otherwise low1 could be taken before high was queued. From low1 (0), low2 (0), high
    // (3), low3 (0) the expected order is high, low1, low2, low3.
    manager.AddToQueue(MakeOperation("low1", 0));
    manager.AddToQueue(MakeOperation("low2", 0));
    manager.AddToQueue(MakeOperation("high", 3));
    manager.AddToQueue(MakeOperation("low3", 0));
    manager.WaitForAllAsyncOperationsToComplete();
    std::vector<std::string> performed;
    for (const std::string& event : Events())
    {
        // The main-thread events are left out, as the order under test is that of loading.
        if (event.find(":perform") != std::string::npos)
            performed.push_back(event);
    }
    EXPECT_EQ(performed,
              (std::vector<std::string>{"high:perform", "low1:perform", "low2:perform", "low3:perform"}));
    for (AsyncOperation* operation : m_Owned)
        EXPECT_TRUE(operation->IsDone());
}

TEST_F(PreloadManagerTest, DisallowedActivationHoldsStateOneAndBlocksThoseBehind)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* held = MakeOperation("held");
    // Set before queueing, so that no update can activate the operation first.
    held->allowActivation = false;
    RecordingOperation* behind = MakeOperation("behind");
    manager.AddToQueue(held);
    manager.AddToQueue(behind);
    StartLoadingThread();
    WaitUntilLoaded(*held);
    WaitUntilLoaded(*behind);
    // Several updates are run because holding must last: one update that left the state alone
    // would not show that the next one does too.
    for (int update = 0; update < 3; ++update)
    {
        manager.UpdatePreloading();
        EXPECT_EQ(held->GetState(), AsyncOperationState::kLoaded);
        EXPECT_EQ(behind->GetState(), AsyncOperationState::kLoaded);
    }
    EXPECT_TRUE(behind->budgets.empty()); // only the head is integrated
    // Both have left the waiting queue: a held head stops integration behind it, but not loading.
    EXPECT_EQ(manager.GetIntegratingCount(), 2u);

    held->allowActivation = true;
    manager.UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    // The operation behind may finish in the update that released the head or in a later one, and
    // both are accepted. The limit of three makes a stuck operation fail the test instead of
    // looping forever.
    for (int update = 0; update < 3 && !behind->IsDone(); ++update)
        manager.UpdatePreloading();
    EXPECT_TRUE(behind->IsDone());
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"held:perform", "behind:perform", "held:main", "behind:main"}));
}

TEST_F(PreloadManagerTest, UnfinishedIntegrationIsRetriedAtTheNextUpdate)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* operation = MakeOperation("slow");
    // Makes the time-sliced step report that it is not finished, until the test sets it to true
    // below.
    operation->integrated = false;
    manager.AddToQueue(operation);
    StartLoadingThread();
    WaitUntilLoaded(*operation);
    manager.UpdatePreloading();
    manager.UpdatePreloading();
    EXPECT_EQ(operation->GetState(), AsyncOperationState::kLoaded);
    // One recorded budget per update: an unfinished step is left for the next update, not repeated
    // within the same one.
    EXPECT_EQ(operation->budgets.size(), 2u);
    operation->integrated = true;
    manager.UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
}

TEST_F(PreloadManagerTest, WaitForAllForcesActivationAndRestoresThePriority)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* held = MakeOperation("held");
    held->allowActivation = false;
    RecordingOperation* second = MakeOperation("second");
    manager.AddToQueue(held);
    manager.AddToQueue(second);
    // Nothing has started the loading thread and the head refuses activation, yet both operations
    // must be done when this returns: the wait sees to the loading itself and overrides
    // allowActivation.
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority);
    ASSERT_FALSE(held->budgets.empty());
    // The last slice ran with the budget of the wait, not with the one that belongs to the thread
    // priority.
    EXPECT_EQ(held->budgets.back(), kPreloadWaitBudgetMs);
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameFinishesEverythingInOneUpdate)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* first = MakeOperation("first");
    RecordingOperation* urgent = MakeOperation("urgent");
    // The urgent operation sits behind another of equal priority and neither is loaded. To finish
    // it in a single update, the manager must also load and complete the one ahead of it.
    urgent->mustComplete = true;
    manager.AddToQueue(first);
    manager.AddToQueue(urgent);
    manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
}

TEST_F(PreloadManagerTest, NonThreadedOperationHoldsTheLoadingThreadUntilItsMainThreadStep)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* blocking = MakeOperation("blocking");
    blocking->threaded = false;
    RecordingOperation* next = MakeOperation("next");
    manager.AddToQueue(blocking);
    manager.AddToQueue(next);
    StartLoadingThread();
    WaitUntilLoaded(*blocking);
    // The loading thread waits for the main-thread step: the next one is not taken.
    EXPECT_EQ(next->GetState(), AsyncOperationState::kQueued);
    // Only "next" is counted: "blocking" has already been taken off the queue by the loading
    // thread.
    EXPECT_EQ(manager.GetQueuedCount(), 1u);
    // Runs the main-thread step that the loading thread is waiting for. Waiting for "next" before
    // this call would never end.
    manager.UpdatePreloading();
    EXPECT_TRUE(blocking->IsDone());
    WaitUntilLoaded(*next);
    manager.UpdatePreloading();
    EXPECT_TRUE(next->IsDone());
    // Perform and main alternate here, whereas threaded operations may both be performed before
    // the first main step.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"blocking:perform", "blocking:main", "next:perform", "next:main"}));
}

TEST_F(PreloadManagerTest, StopWithQueuedOperationsRunsOnlyTheirReleaseCallbacks)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* withCallbacks = MakeOperation("a");
    RecordingOperation* without = MakeOperation("b");
    CallbackRecord record;
    Object* target = ProduceObjectFromType(nullptr, PreloadProbe::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    withCallbacks->SetCompletionCallback(&RecordCompletion, &RecordRelease, &record, target->GetInstanceID());
    manager.AddToQueue(withCallbacks);
    manager.AddToQueue(without);
    // The thread was never started, so both operations are still queued. The manager reference is
    // used again below, so the stop has to leave the instance in place.
    StopPreloadManager();
    EXPECT_EQ(record.completions, 0);
    EXPECT_EQ(record.releases, 1);
    EXPECT_TRUE(Events().empty()); // neither loaded nor integrated
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(withCallbacks->GetRefCount(), 1);
    EXPECT_EQ(without->GetRefCount(), 1);
    // An abandoned operation keeps the state it had; it is not marked as done.
    EXPECT_EQ(withCallbacks->GetState(), AsyncOperationState::kQueued);
}

// The fault: the stop integrated and activated (with forced activation) whatever the loading thread
// had loaded, so a load still pending at quit ran its main-thread step and completion during
// shutdown. Now everything not done is abandoned: release callbacks only.
TEST_F(PreloadManagerTest, StopAbandonsWhatWasLoadedAndCancelsTheRest)
{
    PreloadManager& manager = GetPreloadManager();
    // A non-threaded head keeps the loading thread waiting for its main-thread step, so the
    // operation queued after it is still queued when the stop is requested.
    RecordingOperation* loaded = MakeOperation("loaded");
    loaded->threaded = false;
    CallbackRecord loadedRecord;
    loaded->SetCompletionCallback(&RecordCompletion, &RecordRelease, &loadedRecord, 0);
    manager.AddToQueue(loaded);
    StartLoadingThread();
    WaitUntilLoaded(*loaded);
    RecordingOperation* queued = MakeOperation("queued");
    CallbackRecord queuedRecord;
    queued->SetCompletionCallback(&RecordCompletion, &RecordRelease, &queuedRecord, 0);
    manager.AddToQueue(queued);
    manager.Stop();
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ(loaded->GetState(), AsyncOperationState::kLoaded);
    EXPECT_EQ(queued->GetState(), AsyncOperationState::kQueued);
    // Loaded or merely queued, each operation gets its release callback once and no completion, so
    // what userData owns is given back in either case.
    for (const CallbackRecord* record : {&loadedRecord, &queuedRecord})
    {
        EXPECT_EQ(record->completions, 0);
        EXPECT_EQ(record->releases, 1);
    }
    // Only the owners' references are left.
    EXPECT_EQ(loaded->GetRefCount(), 1);
    EXPECT_EQ(queued->GetRefCount(), 1);
    // The one event dates from before the stop; a "loaded:main" here would mean that the stop had
    // integrated the operation.
    EXPECT_EQ(Events(), (std::vector<std::string>{"loaded:perform"}));
}

// The fault: a synchronous completion asked for from a completion callback re-entered the walk
// that was running the callback.
struct ReentrantContext
{
    PreloadManagerOperation* second = nullptr;
    // Sampled inside the callback, because later work in the same update may complete the second
    // operation before the test can look.
    bool secondDoneInsideCallback = false;
};

// Runs within UpdatePreloading, as part of completing the first operation. The wait is refused
// there: it logs a warning and returns with the second operation still queued or loading, so its
// caller can't count on the result.
void QueueAndWaitFromCallback(Object*, void* userData)
{
    ReentrantContext* context = static_cast<ReentrantContext*>(userData);
    PreloadManager& manager = GetPreloadManager();
    manager.AddToQueue(context->second);
    manager.WaitForAllAsyncOperationsToComplete();
    context->secondDoneInsideCallback = context->second->IsDone();
}

TEST_F(PreloadManagerTest, SynchronousCompletionFromACompletionCallbackRunsAtTheNextUpdate)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* first = MakeOperation("first");
    RecordingOperation* second = MakeOperation("second");
    Object* target = ProduceObjectFromType(nullptr, PreloadProbe::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    ReentrantContext context;
    context.second = second;
    // The release function may be null. The target must be alive, or the callback would be skipped
    // and the second operation never queued.
    first->SetCompletionCallback(&QueueAndWaitFromCallback, nullptr, &context, target->GetInstanceID());
    manager.AddToQueue(first);
    StartLoadingThread();
    WaitUntilLoaded(*first);
    LogCapture capture;
    manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_FALSE(context.secondDoneInsideCallback);
    EXPECT_EQ(capture.Count(kPreloadReentrantCompletionWarning), 1u);
    // The same update may have integrated it already, once loaded; the next update completes it in
    // full in any case, loading included.
    manager.UpdatePreloading();
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"first:perform", "first:main", "second:perform", "second:main"}));
}

// The tick callback takes no userData, so its results go into globals that the test resets first.
// The thread flag starts as true, so a tick that never ran also fails the check for false.
int g_LoadingTicks = 0;
bool g_TickOnMainThread = true;
void CountLoadingTick()
{
    ++g_LoadingTicks;
    g_TickOnMainThread = IsMainThread();
}

std::vector<bool> g_LoadingStates;
void RecordLoadingState(bool loading)
{
    g_LoadingStates.push_back(loading);
}

TEST_F(PreloadManagerTest, LoadingThreadTickAndLoadingStateArraysAreInvoked)
{
    g_LoadingTicks = 0;
    g_TickOnMainThread = true;
    g_LoadingStates.clear();
    CallbackArray& ticks = GlobalCallbacksGet()[kGlobalCallbackLoadingThreadTick];
    CallbackArray& states = GlobalCallbacksGet()[kGlobalCallbackLoadingState];
    // The tick array is invoked from the loading thread, so it has to be one that may be used off
    // the main thread.
    EXPECT_TRUE(ticks.IsThreadSafe());
    ASSERT_TRUE(ticks.RegisterWith(&CountLoadingTick));
    ASSERT_TRUE(states.RegisterWith<bool>(&RecordLoadingState));
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* operation = MakeOperation("a");
    manager.AddToQueue(operation);
    StartLoadingThread();
    WaitUntilLoaded(*operation);
    manager.UpdatePreloading();
    // The arrays are global; callbacks left in them would go on being called in later tests.
    ticks.UnregisterWith(&CountLoadingTick);
    states.UnregisterWith<bool>(&RecordLoadingState);
    // Only a lower bound, as the number of ticks depends on how long the loading thread runs.
    EXPECT_GE(g_LoadingTicks, 1);
    EXPECT_FALSE(g_TickOnMainThread);
    EXPECT_EQ(g_LoadingStates, (std::vector<bool>{false, false}));
    // Swapping with an empty temporary frees the buffer; clear() would leave the global holding
    // its capacity.
    std::vector<bool>().swap(g_LoadingStates);
}

TEST_F(PreloadManagerTest, PlayerLoopSlotRunsTheUpdate)
{
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdatePreloading);
    // The slot is a reference into the player loop's own table, so the old callback is copied here
    // and put back at the end.
    const PlayerLoopCallback previous = slot;
    RegisterPreloadManagerPlayerLoopCallback();
    ASSERT_NE(slot, nullptr);
    RecordingOperation* operation = MakeOperation("a");
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().GetPauseMutex().Lock();
    slot(); // starts the loading thread
    GetPreloadManager().GetPauseMutex().Unlock();
    WaitUntilLoaded(*operation);
    // The operation is loaded by now, so this call is the one that can take it through its
    // main-thread step.
    slot();
    EXPECT_TRUE(operation->IsDone());
    slot = previous;
}

TEST_F(PreloadManagerTest, DestroyWithNothingQueuedAndNoThreadIsQuiet)
{
    LogCapture capture;
    // Makes sure that there is an instance for the next line to destroy.
    GetPreloadManager();
    DestroyPreloadManager();
    EXPECT_EQ(GetPreloadManagerPtr(), nullptr);
    StopPreloadManager(); // no instance: nothing
    EXPECT_TRUE(capture.entries().empty());
}
} // namespace
