/*
 * Checks the reference counting of the block through which weak pointers reach an object. A new
 * block starts with one reference, and the release that takes the count to zero destroys it. The
 * block may not be touched after that, so TracedSharedData reports its destruction and the hook
 * calls through counters held by the test. The first two tests use one thread; the others share a
 * block between threads and read the counters only after joining them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/WeakPtrSharedData.h"

namespace
{

struct Target
{
    int value = 7;
};

// Records its own destruction and the hook calls in counters that outlive it.
class TracedSharedData : public WeakPtrSharedDataFor<Target>
{
public:
    TracedSharedData(MemLabelId label, Target* target, std::atomic<int>* destroyed, std::atomic<int>* hooks)
        : WeakPtrSharedDataFor<Target>(label, target), m_Destroyed(destroyed), m_Hooks(hooks)
    {
    }
    ~TracedSharedData() override { m_Destroyed->fetch_add(1); }
    // Reads a member, so it has to be called while the block is still alive, even for the last
    // release.
    void OnReferenceReleased() override { m_Hooks->fetch_add(1); }

private:
    // Neither counter is owned; both must outlive the block, whose destructor writes to the first.
    std::atomic<int>* m_Destroyed;
    std::atomic<int>* m_Hooks;
};

// The label used for the allocation is also handed to the block. The caller receives the first
// reference and has to release it.
TracedSharedData* MakeShared(Target* target, std::atomic<int>* destroyed, std::atomic<int>* hooks)
{
    return NEW_WITH_LABEL(TracedSharedData, kMemDefault)(kMemDefault, target, destroyed, hooks);
}

TEST(WeakPtrSharedDataTest, LastReleaseDestroysTheBlock)
{
    Target target;
    std::atomic<int> destroyed{0}, hooks{0};
    TracedSharedData* shared = MakeShared(&target, &destroyed, &hooks);
    EXPECT_EQ(shared->GetRefCount(), 1u);
    EXPECT_EQ(shared->GetMemLabel(), kMemDefault);
    EXPECT_EQ(shared->GetTarget(), &target);

    shared->AddRef(); // a weak pointer
    shared->AddRef(); // another
    EXPECT_EQ(shared->GetRefCount(), 3u);
    shared->Release();
    shared->Release();
    EXPECT_EQ(shared->GetRefCount(), 1u);
    EXPECT_EQ(destroyed.load(), 0);
    shared->Release();
    EXPECT_EQ(destroyed.load(), 1);
    // Three releases gave three calls, so the hook also runs for the release that destroys the
    // block.
    EXPECT_EQ(hooks.load(), 3);
}

TEST(WeakPtrSharedDataTest, DyingObjectClearsTargetWhileWeakReferencesKeepTheBlock)
{
    std::atomic<int> destroyed{0}, hooks{0};
    Target* target = new Target;
    WeakPtrSharedData* shared = MakeShared(target, &destroyed, &hooks);
    shared->AddRef(); // the weak pointer's reference

    // The object dies: clears the target and drops its own reference.
    shared->ClearTarget();
    // The target was cleared before this point, so a weak pointer that asks for it gets null
    // rather than the address of freed memory.
    delete target;
    shared->Release();
    // Stops the test on failure, because the next check reads the block.
    ASSERT_EQ(destroyed.load(), 0);
    EXPECT_EQ(static_cast<TracedSharedData*>(shared)->GetTarget(), nullptr);

    shared->Release();
    EXPECT_EQ(destroyed.load(), 1);
}

// Threads take and drop references while the creator's reference keeps the block; the creator's final
// release must destroy it exactly once.
TEST(WeakPtrSharedDataTest, ConcurrentReferencesDestroyOnce)
{
    Target target;
    std::atomic<int> destroyed{0}, hooks{0};
    TracedSharedData* shared = MakeShared(&target, &destroyed, &hooks);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [shared]
            {
                // Each thread adds two references before dropping two, so with the creator's own
                // the count stays between 1 and 9 and cannot reach zero in the loop. A lost update
                // would leave a wrong count after the join.
                for (int i = 0; i < kRounds; ++i)
                {
                    shared->AddRef();
                    shared->AddRef();
                    shared->Release();
                    shared->Release();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared->GetRefCount(), 1u);
    EXPECT_EQ(destroyed.load(), 0);
    shared->Release();
    EXPECT_EQ(destroyed.load(), 1);
    // Four threads with 20000 rounds of two releases, plus the final one, make 160001 calls.
    EXPECT_EQ(hooks.load(), kThreads * kRounds * 2 + 1);
}

// References handed to other threads, each dropped there: whichever thread drops the last destroys it.
TEST(WeakPtrSharedDataTest, LastReleaseOnAnyThreadDestroysOnce)
{
    Target target;
    std::atomic<int> destroyed{0}, hooks{0};
    // Repeating the round gives the releases many chances to overlap.
    for (int round = 0; round < 200; ++round)
    {
        TracedSharedData* shared = MakeShared(&target, &destroyed, &hooks);
        constexpr int kThreads = 4;
        // Starts at 1 because the creator's reference serves the first thread. All four are taken
        // before a thread starts; otherwise an early release could destroy the block while others
        // still need it.
        for (int t = 1; t < kThreads; ++t)
            shared->AddRef();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([shared] { shared->Release(); });
        for (std::thread& thread : threads)
            thread.join();
        // The counter runs on across rounds, so each round must add exactly one.
        ASSERT_EQ(destroyed.load(), round + 1);
    }
}

} // namespace
