// The rules of the job label's memory (TempJobAlloc), on a memory manager of the test's own with its
// label map in force, as the product runs: a block may be freed and resized on any thread, also once
// it has moved to the overflow label; a block another label made is never resized under the job
// label (one line, the block kept as it was); a block still live four frames after its own is
// reported, and the label's count shows it until it is freed.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using AllocatorTest::Fill;
using AllocatorTest::Holds;

namespace
{
const char kRefused[] = "which did not allocate it; refused, the block is kept";
const char kOldAllocations[] = "Internal: JobTempAlloc has allocations that are more than 4 frames old";

enum class Thread
{
    kMain,
    kWorker,
};

enum class Step
{
    kFree,          // freed under the job label
    kFreeAsMade,    // freed under the label it was made under
    kGrow,          // reallocated under the job label to four times its size, then freed
    kGrowAsMade,    // the same under the label it was made under
    kAgeFourFrames, // four frames pass, then it is freed
};

struct Case
{
    const char* name;
    MemLabelId madeUnder;
    size_t size;
    size_t alignment;
    Thread madeOn;
    Step step;
    Thread stepOn;
    // The one line the step logs (none when null); a refused step leaves the block to its own label.
    const char* line;
    bool refused;
};

class TempJobAllocRules : public ::testing::Test
{
protected:
    void SetUp() override { manager.AttachThread(MemoryManager::kMainThreadTempSize); }
    void TearDown() override { manager.DetachThread(); }

    template <class F>
    void On(Thread thread, F&& work)
    {
        if (thread == Thread::kMain)
        {
            work();
            return;
        }
        std::thread worker(std::forward<F>(work));
        worker.join();
    }

    MemoryManager manager;
};

TEST_F(TempJobAllocRules, EachBlockIsFreedByItsOwnAllocatorAndNoOtherLabelIsResized)
{
    const size_t kOverflowSize = 2 * MemoryManager::kTempJobBlockSize;
    const Case cases[] = {
        {"made on the main thread, freed on a worker", kMemTempJobAlloc, 96, 16, Thread::kMain, Step::kFree,
         Thread::kWorker, nullptr, false},
        {"made on a worker, grown into the overflow on the main thread", kMemTempJobAlloc, 70000, 16,
         Thread::kWorker, Step::kGrow, Thread::kMain, nullptr, false},
        {"an overflow block grown and freed on a worker", kMemTempJobAlloc, kOverflowSize, 16, Thread::kMain,
         Step::kGrow, Thread::kWorker, nullptr, false},
        {"an overflow block freed on a worker", kMemTempJobAlloc, kOverflowSize, 16, Thread::kMain,
         Step::kFree, Thread::kWorker, nullptr, false},
        {"an overflow block at alignment 4", kMemTempJobAlloc, kOverflowSize, 4, Thread::kMain, Step::kGrow,
         Thread::kMain, nullptr, false},
        {"an overflow block at alignment 32", kMemTempJobAlloc, kOverflowSize, 32, Thread::kWorker,
         Step::kFree, Thread::kMain, nullptr, false},
        {"an overflow block at alignment 4096 grown", kMemTempJobAlloc, kOverflowSize, 4096, Thread::kMain,
         Step::kGrow, Thread::kWorker, nullptr, false},
        {"a Default block grown under the job label", kMemDefault, 64, 16, Thread::kMain, Step::kGrow,
         Thread::kMain, kRefused, true},
        {"a large Default block grown under the job label on a worker", kMemDefault, 100000, 16,
         Thread::kMain, Step::kGrow, Thread::kWorker, kRefused, true},
        {"a TempAlloc block of the main thread's stack grown under the job label", kMemTempAlloc, 256, 16,
         Thread::kMain, Step::kGrow, Thread::kMain, kRefused, true},
        {"a TempAlloc block too large for the main thread's stack, freed as TempAlloc", kMemTempAlloc,
         2 * MemoryManager::kMainThreadTempSize, 32, Thread::kMain, Step::kFreeAsMade, Thread::kMain, nullptr,
         false},
        {"a TempAlloc block too large for the main thread's stack, grown as TempAlloc", kMemTempAlloc,
         2 * MemoryManager::kMainThreadTempSize, 32, Thread::kMain, Step::kGrowAsMade, Thread::kMain, nullptr,
         false},
        {"a block live four frames after its own", kMemTempJobAlloc, 128, 16, Thread::kWorker,
         Step::kAgeFourFrames, Thread::kMain, kOldAllocations, false},
    };
    uint32_t seed = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++seed;
        const int64_t jobBefore = manager.GetLiveAllocationCount(kMemTempJobAlloc);
        const int64_t ownBefore = manager.GetLiveAllocationCount(c.madeUnder);
        void* block = nullptr;
        On(c.madeOn,
           [&]
           {
               block = manager.Allocate(c.size, c.alignment, c.madeUnder, 0, __FILE__, __LINE__);
               if (block != nullptr)
                   Fill(block, c.size, seed);
           });
        ASSERT_NE(block, nullptr);
        // The stack's blocks are counted by the stack; every other block by its label.
        const int64_t ownLive = manager.GetLiveAllocationCount(c.madeUnder);

        LogCapture capture;
        void* kept = block;
        switch (c.step)
        {
            case Step::kFree:
                On(c.stepOn, [&] { manager.Free(block, kMemTempJobAlloc); });
                kept = nullptr;
                break;
            case Step::kFreeAsMade:
                On(c.stepOn, [&] { manager.Free(block, c.madeUnder); });
                kept = nullptr;
                break;
            case Step::kGrow:
            case Step::kGrowAsMade:
            {
                const MemLabelId under = c.step == Step::kGrow ? kMemTempJobAlloc : c.madeUnder;
                void* grown = block;
                On(c.stepOn,
                   [&] {
                       grown =
                           manager.Reallocate(block, 4 * c.size, c.alignment, under, 0, __FILE__, __LINE__);
                   });
                if (c.refused)
                {
                    EXPECT_EQ(grown, nullptr);
                    break;
                }
                ASSERT_NE(grown, nullptr);
                EXPECT_TRUE(Holds(grown, c.size, seed)) << "the bytes moved with the block";
                EXPECT_EQ(manager.GetLiveAllocationCount(under),
                          under == c.madeUnder ? ownLive : jobBefore + 1);
                On(c.stepOn, [&] { manager.Free(grown, under); });
                kept = nullptr;
                break;
            }
            case Step::kAgeFourFrames:
                for (int frame = 0; frame < 4; ++frame)
                    manager.FrameMaintenance(false);
                EXPECT_EQ(manager.GetLiveAllocationCount(kMemTempJobAlloc), jobBefore + 1)
                    << "the label still counts the block";
                manager.Free(block, kMemTempJobAlloc);
                kept = nullptr;
                break;
        }
        if (c.line != nullptr)
        {
            EXPECT_EQ(capture.Count(c.line), 1u);
            EXPECT_EQ(capture.Count("Internal: JobTempAlloc"), c.step == Step::kAgeFourFrames ? 1u : 0u);
        }
        else
        {
            EXPECT_TRUE(capture.entries().empty()) << capture.entries()[0].message;
        }
        if (c.refused)
        {
            ASSERT_EQ(kept, block);
            EXPECT_TRUE(Holds(block, c.size, seed)) << "the refused block is untouched";
            EXPECT_EQ(manager.GetLiveAllocationCount(c.madeUnder), ownLive) << "and still its label's";
            manager.Free(block, c.madeUnder);
            EXPECT_TRUE(capture.Count("Freeing unknown memory pointer") == 0u);
        }
        EXPECT_EQ(manager.GetLiveAllocationCount(kMemTempJobAlloc), jobBefore) << "the job label is back";
        EXPECT_EQ(manager.GetLiveAllocationCount(c.madeUnder), ownBefore);
    }
    EXPECT_EQ(manager.GetAllocator(kMemTempJobAlloc)->GetAllocatedMemorySize(), 0u);
}
} // namespace
