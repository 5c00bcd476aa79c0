/*
 * Checks an allocator that gives each thread its own stack and forwards requests to the stack of
 * the calling thread. Tests build a stack in memory from the Manager label, hand it over with
 * AttachThread, and from then on the TLS allocator is responsible for releasing it. The number of
 * live Manager blocks, compared with a baseline, shows whether a stack was freed. Work for a
 * second thread runs inside a joined thread, so its results are settled before the test goes on.
 */
#include "Runtime/Allocator/TLSAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Tests/LogCapture.h"

namespace
{
// A memory manager of the test's own with its label map in force; stacks are allocated under its
// Manager label, as its thread attachment does.
struct StartedManager
{
    std::unique_ptr<MemoryManager> manager = std::make_unique<MemoryManager>();
    StartedManager() { manager->AttachThread(MemoryManager::kMainThreadTempSize); }
    ~StartedManager() { manager->DetachThread(); }
    size_t ManagerLabelBlocks() const { return manager->GetAllocator(kMemManager)->GetNumberOfAllocations(); }

    // Uses placement new on Manager label memory, so the stack must be destroyed and freed under
    // that label, never with delete. The alignment is raised to at least 16. A null stackManager
    // leaves the stack without a manager until it is attached.
    StackAllocator* NewStack(size_t size, MemoryManager* stackManager)
    {
        void* memory = manager->Allocate(sizeof(StackAllocator),
                                         alignof(StackAllocator) < 16 ? 16 : alignof(StackAllocator),
                                         kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
        return new (memory) StackAllocator(size, kMemTempOverflow, "ALLOC_TEMP_THREAD", stackManager);
    }
};

class TLSAllocatorTest : public ::testing::Test
{
protected:
    StartedManager started;
    // Member order matters: the baseline is taken once the manager is attached and before any test
    // stack exists. On teardown tls goes first, while the manager that takes its stacks back is
    // still alive.
    size_t baseBlocks = started.ManagerLabelBlocks();
    std::unique_ptr<TLSAllocator> tls = std::make_unique<TLSAllocator>("TEST_TLS", started.manager.get());

    // Runs f on a thread of its own and waits for it.
    template <class F>
    void OnOtherThread(F f)
    {
        std::thread thread(f);
        thread.join();
    }
};
} // namespace

TEST_F(TLSAllocatorTest, AThreadWithoutAStackGetsNoMemory)
{
    StackAllocator* stack = started.NewStack(4096, nullptr);
    tls->AttachThread(stack);
    void* mine = tls->Allocate(32, 16);
    ASSERT_NE(mine, nullptr);
    OnOtherThread(
        [&]
        {
            EXPECT_FALSE(tls->IsUsable());
            EXPECT_EQ(tls->GetThreadAllocator(), nullptr);
            EXPECT_EQ(tls->Allocate(32, 16), nullptr);
            EXPECT_EQ(tls->Reallocate(nullptr, 32, 16), nullptr);
            EXPECT_FALSE(tls->OwnsPointer(mine));
            EXPECT_FALSE(tls->FreeIfOwned(mine));
            // Without a stack to ask, the size is reported as 0 even though the block is live with
            // 32 bytes.
            EXPECT_EQ(tls->BlockSize(mine), 0u);
        });
    EXPECT_TRUE(tls->IsUsable());
    EXPECT_TRUE(tls->OwnsPointer(mine)) << "the other thread's calls left the block alone";
    EXPECT_TRUE(tls->FreeIfOwned(mine));
    EXPECT_TRUE(stack->IsEmpty());
    // The stack was built with a null manager, so this value can only have come from being
    // attached.
    EXPECT_EQ(stack->GetManager(), started.manager.get())
        << "the stack serves its fallback through tls's manager";
}

TEST_F(TLSAllocatorTest, EachThreadAttachesAndDetachesItsOwnStack)
{
    StackAllocator* mainStack = started.NewStack(4096, started.manager.get());
    tls->AttachThread(mainStack);
    EXPECT_EQ(tls->GetThreadAllocator(), mainStack);
    OnOtherThread(
        [&]
        {
            StackAllocator* stack = started.NewStack(8192, started.manager.get());
            tls->AttachThread(stack);
            EXPECT_EQ(tls->GetThreadAllocator(), stack);
            void* p = tls->Allocate(100, 16);
            EXPECT_TRUE(stack->IsInsideBlock(p));
            EXPECT_FALSE(mainStack->IsInsideBlock(p));
            // Both stacks are listed here, because the main thread stays attached while it waits
            // in join.
            EXPECT_EQ(tls->GetListedThreadCount(), 2u);
            tls->Deallocate(p);
            tls->DetachThread();
            EXPECT_EQ(tls->GetThreadAllocator(), nullptr);
        });
    EXPECT_EQ(tls->GetListedThreadCount(), 1u);
    // The one block above the baseline is mainStack, which is still attached.
    EXPECT_EQ(started.ManagerLabelBlocks(), baseBlocks + 1) << "the detached stack was freed under Manager";
    EXPECT_EQ(tls->GetThreadAllocator(), mainStack);
    tls->DetachThread();
    EXPECT_FALSE(tls->IsUsable());
    EXPECT_EQ(started.ManagerLabelBlocks(), baseBlocks);
    tls->DetachThread(); // nothing left to detach
}

TEST_F(TLSAllocatorTest, StatisticsSumTheListedStacks)
{
    tls->AttachThread(started.NewStack(4096, nullptr));
    void* mine = tls->Allocate(100, 16);
    // Handshake: the worker sets 1 once its block is live, and the main thread sets 2 once it has
    // read the totals. Without it the worker could free its 300 bytes before they are summed.
    std::atomic<int> step{0};
    std::thread worker(
        [&]
        {
            tls->AttachThread(started.NewStack(8192, nullptr));
            void* p = tls->Allocate(300, 16);
            step.store(1);
            while (step.load() != 2)
                std::this_thread::yield();
            tls->Deallocate(p);
            tls->DetachThread();
        });
    while (step.load() != 1)
        std::this_thread::yield();
    // 100 bytes on this thread's stack plus 300 on the worker's.
    EXPECT_EQ(tls->GetAllocatedMemorySize(), 400u);
    EXPECT_EQ(tls->GetReservedMemorySize(), 4096u + 8192u);
    EXPECT_EQ(tls->GetBookKeepingMemorySize(), 2 * kStackHeaderSize);
    // Two blocks are live, yet the count and the peak read 0: unlike the three sizes above, these
    // are not summed over the stacks.
    EXPECT_EQ(tls->GetNumberOfAllocations(), 0u);
    EXPECT_EQ(tls->GetPeakAllocatedMemorySize(), 0u);
    step.store(2);
    worker.join();
    EXPECT_EQ(tls->GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(tls->GetReservedMemorySize(), 4096u);
    tls->Deallocate(mine);
    EXPECT_EQ(tls->GetAllocatedMemorySize(), 0u);
}

TEST_F(TLSAllocatorTest, FrameMaintenanceReachesOnlyTheCallersStack)
{
    StackAllocator* stack = started.NewStack(1024, nullptr);
    tls->AttachThread(stack);
    stack->SetDesiredBlockSize(2048);
    // This thread has no stack, so the pending resize to 2048 must stay pending. The stack is
    // empty, so the later call from its own thread can apply it.
    OnOtherThread([&] { tls->FrameMaintenance(false); });
    EXPECT_EQ(stack->GetBlockSizeBytes(), 1024u);
    tls->FrameMaintenance(false);
    EXPECT_EQ(stack->GetBlockSizeBytes(), 2048u);
}

TEST_F(TLSAllocatorTest, ASecondStackForTheSameThreadIsReleased)
{
    StackAllocator* first = started.NewStack(1024, nullptr);
    tls->AttachThread(first);
    void* p = tls->Allocate(16, 16);
    {
        LogCapture capture;
        tls->AttachThread(started.NewStack(1024, nullptr));
        EXPECT_TRUE(capture.Contains("it already has one"));
    }
    EXPECT_EQ(tls->GetThreadAllocator(), first);
    EXPECT_EQ(tls->GetListedThreadCount(), 1u);
    // The rejected stack is already released, leaving just the first one above the baseline.
    EXPECT_EQ(started.ManagerLabelBlocks(), baseBlocks + 1);
    // Must not be treated like a second stack, or the one still in use, with p live in it, would
    // be released.
    tls->AttachThread(first); // the bound stack again: nothing happens
    EXPECT_EQ(tls->GetThreadAllocator(), first);
    EXPECT_TRUE(tls->FreeIfOwned(p));
}

TEST_F(TLSAllocatorTest, TheDestructorReleasesStacksOfThreadsThatNeverDetached)
{
    tls->AttachThread(started.NewStack(1024, nullptr));
    // The thread ends without detaching, so its stack stays allocated and only the destructor can
    // release it.
    OnOtherThread([&] { tls->AttachThread(started.NewStack(1024, nullptr)); });
    EXPECT_EQ(started.ManagerLabelBlocks(), baseBlocks + 2);
    tls.reset();
    EXPECT_EQ(started.ManagerLabelBlocks(), baseBlocks);
}

TEST_F(TLSAllocatorTest, ASecondInstanceIsReported)
{
    LogCapture capture;
    // The fixture's tls is still alive, which makes this the second instance.
    TLSAllocator second("TEST_TLS_2", started.manager.get());
    EXPECT_EQ(
        capture.Count("Only one instance of the TLS allocator is allowed because of TLS implementation"), 1u);
    // It still works, with a thread slot of its own.
    second.AttachThread(started.NewStack(1024, nullptr));
    EXPECT_TRUE(second.IsUsable());
    // The stack attached through second must not show up in tls, although the thread is the same.
    EXPECT_FALSE(tls->IsUsable());
    second.DetachThread();
}
