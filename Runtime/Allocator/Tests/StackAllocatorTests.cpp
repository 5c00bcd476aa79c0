#include "Runtime/Allocator/StackAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Tests/LogCapture.h"

using namespace AllocatorTest;

namespace
{
constexpr size_t kBlock = 1024;

// A memory manager of the test's own with its label map in force, so the fallback label's allocator
// can be watched.
struct StartedManager
{
    std::unique_ptr<MemoryManager> manager = std::make_unique<MemoryManager>();
    StartedManager() { manager->AttachThread(MemoryManager::kMainThreadTempSize); }
    ~StartedManager() { manager->DetachThread(); }
    BaseAllocator& Overflow() const { return *manager->GetAllocator(kMemTempOverflow); }
};

class StackAllocatorTest : public ::testing::Test
{
protected:
    StartedManager started;
    StackAllocator stack{kBlock, kMemTempOverflow, "TEST_STACK", started.manager.get()};

    void ExpectEmptyCounters()
    {
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
        EXPECT_EQ(stack.GetBookKeepingMemorySize(), 0u);
        EXPECT_EQ(stack.GetNumberOfAllocations(), 0u);
    }
};

} // namespace

TEST_F(StackAllocatorTest, FreeingTheTopAfterAnInnerBlockPopsBoth)
{
    void* a = stack.Allocate(16, 16);
    void* b = stack.Allocate(32, 16);
    void* c = stack.Allocate(8, 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a < b && b < c);
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
    // b is only marked: a new block still goes above c.
    void* d = stack.Allocate(8, 16);
    EXPECT_GT(d, c);
    stack.Deallocate(d);
    stack.Deallocate(c);
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1u);
    // The room of b and c is free again: the same request lands where b was.
    EXPECT_EQ(stack.Allocate(32, 16), b);
    stack.Deallocate(b);
    stack.Deallocate(a);
    ExpectEmptyCounters();
    EXPECT_EQ(stack.Allocate(16, 16), a);
    stack.Deallocate(a);
}

TEST_F(StackAllocatorTest, CountersFollowLiveBlocks)
{
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(50, 8);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 150u);
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 2 * kStackHeaderSize);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
    EXPECT_EQ(stack.GetReservedMemorySize(), kBlock);
    EXPECT_EQ(stack.BlockSize(a), 100u);
    EXPECT_EQ(stack.BlockSize(b), 50u);
    stack.Deallocate(a);
    stack.Deallocate(b);
    ExpectEmptyCounters();
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 150u);
}

TEST_F(StackAllocatorTest, AlignmentIsHonoured)
{
    struct Case
    {
        size_t requested;
        size_t guaranteed;
    };
    const Case cases[] = {{0, 8}, {1, 8}, {4, 8}, {8, 8}, {16, 16}, {64, 64}, {256, 256}};
    for (const Case& c : cases)
    {
        void* odd = stack.Allocate(1, 1); // leaves the free area unaligned
        void* p = stack.Allocate(24, c.requested);
        ASSERT_NE(p, nullptr) << c.requested;
        EXPECT_TRUE(stack.IsInsideBlock(p)) << c.requested;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.guaranteed, 0u) << c.requested;
        stack.Deallocate(p);
        stack.Deallocate(odd);
    }
    LogCapture capture;
    EXPECT_EQ(stack.Allocate(8, 24), nullptr);
    EXPECT_TRUE(capture.Contains("not a power of two"));
}

TEST_F(StackAllocatorTest, TopGrowsInPlaceWhileItFits)
{
    void* a = stack.Allocate(16, 16);
    char* top = static_cast<char*>(stack.Allocate(16, 16));
    Fill(top, 16, 7);
    EXPECT_EQ(stack.Reallocate(top, 200, 16), top);
    EXPECT_EQ(stack.Reallocate(top, 600, 16), top);
    EXPECT_EQ(stack.BlockSize(top), 600u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 616u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
    EXPECT_TRUE(Holds(top, 16, 7));

    // No longer fits: moved to the fallback label with the contents kept.
    void* moved = stack.Reallocate(top, kBlock, 16);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(stack.IsInsideBlock(moved));
    EXPECT_TRUE(Holds(moved, 16, 7));
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 16u);
    stack.Deallocate(moved);
    stack.Deallocate(a);
    ExpectEmptyCounters();
}

TEST_F(StackAllocatorTest, InnerBlockMovesToGrowAndShrinksInPlace)
{
    char* inner = static_cast<char*>(stack.Allocate(32, 16));
    void* top = stack.Allocate(32, 16);
    Fill(inner, 32, 40);

    EXPECT_EQ(stack.Reallocate(inner, 24, 16), inner);
    EXPECT_EQ(stack.BlockSize(inner), 24u);

    char* grown = static_cast<char*>(stack.Reallocate(inner, 64, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, inner);
    EXPECT_GT(static_cast<void*>(grown), top);
    EXPECT_TRUE(Holds(grown, 24, 40));
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 96u);

    stack.Deallocate(grown);
    stack.Deallocate(top);
    ExpectEmptyCounters();
}

TEST_F(StackAllocatorTest, RequestsThatDoNotFitGoToTheFallbackLabel)
{
    BaseAllocator& overflow = started.Overflow();
    const size_t baseCount = overflow.GetNumberOfAllocations();
    const size_t baseUsed = overflow.GetAllocatedMemorySize();
    void* a = stack.Allocate(kBlock - 64, 16);
    ASSERT_TRUE(stack.IsInsideBlock(a));
    for (size_t size : {size_t(64), kBlock, 4 * kBlock})
    {
        void* p = stack.Allocate(size, 16);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_FALSE(stack.IsInsideBlock(p)) << size;
        EXPECT_EQ(overflow.GetNumberOfAllocations(), baseCount + 1) << size;
        EXPECT_EQ(overflow.GetAllocatedMemorySize(), baseUsed + size) << size;
        EXPECT_EQ(stack.GetNumberOfAllocations(), 1u);
        EXPECT_FALSE(stack.OwnsPointer(p)) << "the fallback allocator answers for it";
        EXPECT_TRUE(overflow.OwnsPointer(p));
        EXPECT_EQ(stack.BlockSize(p), size);
        Fill(p, size, 3);
        void* q = stack.Reallocate(p, size * 2, 16);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(Holds(q, size, 3));
        EXPECT_EQ(overflow.GetAllocatedMemorySize(), baseUsed + 2 * size) << size;
        if (size == kBlock)
            stack.Deallocate(q);
        else
            EXPECT_TRUE(stack.FreeIfOwned(q));
        EXPECT_EQ(overflow.GetNumberOfAllocations(), baseCount) << size;
    }
    stack.Deallocate(a);
    ExpectEmptyCounters();
    EXPECT_EQ(overflow.GetAllocatedMemorySize(), baseUsed);
}

// On the main thread the fallback is the job label, whose allocator passes requests larger than its
// blocks on to the overflow label; freeing through the stack still reaches them.
TEST_F(StackAllocatorTest, AThreadLinearFallbackFreesWhatItPassedOn)
{
    ThreadsafeLinearAllocator job(4 * kBlock, 2, false, "TEST_JOB", started.manager.get());
    const MemLabelId jobLabel = started.manager->RegisterCustomLabel(&job);
    ASSERT_NE(jobLabel, kMemLabelInvalid);
    StackAllocator mainStack(kBlock, jobLabel, "TEST_STACK", started.manager.get());
    void* inJobBlock = mainStack.Allocate(2 * kBlock, 16);
    void* passedOn = mainStack.Allocate(8 * kBlock, 16);
    ASSERT_TRUE(inJobBlock && passedOn);
    EXPECT_EQ(job.GetAllocatedMemorySize(), 2 * kBlock + 16 + kLinearHeaderSize - 1);
    EXPECT_EQ(job.GetOverflowAllocationCount(), 1);
    EXPECT_TRUE(mainStack.FreeIfOwned(passedOn));
    EXPECT_TRUE(mainStack.FreeIfOwned(inJobBlock));
    EXPECT_EQ(job.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(job.GetAllocatedMemorySize(), 0u);
    started.manager->ReleaseCustomLabel(jobLabel);
}

TEST_F(StackAllocatorTest, FreeIfOwnedLeavesForeignBlocksAlone)
{
    BaseAllocator* newDelete = started.manager->GetAllocator(kMemNewDelete);
    void* foreign = started.manager->Allocate(64, 16, kMemNewDelete, 0, __FILE__, __LINE__);
    ASSERT_NE(foreign, nullptr);
    ASSERT_NE(newDelete, &started.Overflow());
    EXPECT_FALSE(stack.OwnsPointer(foreign));
    EXPECT_FALSE(stack.FreeIfOwned(foreign));
    EXPECT_TRUE(newDelete->OwnsPointer(foreign)) << "still allocated";
    started.manager->Free(foreign, kMemNewDelete);
}

TEST_F(StackAllocatorTest, FrameMaintenanceResizesAnEmptyStackToItsDesiredSize)
{
    stack.SetDesiredBlockSize(4 * kBlock);
    void* a = stack.Allocate(16, 16);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSizeBytes(), kBlock) << "a stack in use keeps its block";
    stack.Deallocate(a);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSizeBytes(), 4 * kBlock);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4 * kBlock);
    void* big = stack.Allocate(2 * kBlock, 16);
    EXPECT_TRUE(stack.IsInsideBlock(big));
    stack.Deallocate(big);

    stack.SetDesiredBlockSize(kBlock);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetReservedMemorySize(), kBlock);
    void* back = stack.Allocate(2 * kBlock, 16);
    EXPECT_FALSE(stack.IsInsideBlock(back));
    stack.Deallocate(back);
    ExpectEmptyCounters();
}

TEST_F(StackAllocatorTest, FreeingABlockTwiceIsReportedAndIgnored)
{
    void* a = stack.Allocate(16, 16);
    void* b = stack.Allocate(16, 16);
    void* c = stack.Allocate(16, 16);
    stack.Deallocate(b);
    {
        LogCapture capture;
        stack.Deallocate(b);
        EXPECT_EQ(capture.Count("which is not a live block"), 1u);
    }
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 32u);
    stack.Deallocate(c);
    {
        // c is popped now: a stale pointer above the top.
        LogCapture capture;
        stack.Deallocate(c);
        EXPECT_EQ(stack.Reallocate(c, 8, 16), nullptr);
        EXPECT_EQ(capture.Count("which is not a live block"), 2u);
    }
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1u);
    stack.Deallocate(a);
    ExpectEmptyCounters();
}

TEST_F(StackAllocatorTest, InteriorAndForeignPointersAreRefusedAndLeaveTheOwnersDataAlone)
{
    // The owner's data is laid out so that every word could pass for a header of the old kind (an
    // even size word): only the check word tells a block start from a pointer into one.
    void* below = stack.Allocate(64, 16);
    void* top = stack.Allocate(64, 16);
    StackAllocator other(kBlock, kMemTempOverflow, "OTHER_STACK");
    void* foreign = other.Allocate(64, 16);
    for (void* block : {below, top, foreign})
        std::memset(block, 0x10, 64);
    struct Case
    {
        const char* what;
        char* pointer;
    };
    const Case cases[] = {
        {"inside the block below the top", static_cast<char*>(below) + 16},
        {"inside the top block", static_cast<char*>(top) + 32},
        {"at the top's last aligned word", static_cast<char*>(top) + 56},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        stack.Deallocate(c.pointer);
        EXPECT_EQ(stack.Reallocate(c.pointer, 8, 16), nullptr);
        EXPECT_TRUE(BaseAllocator::TakeRequestRefused()) << "a refusal is not a shortage";
        EXPECT_EQ(capture.Count("which is not a live block"), 2u);
    }
    {
        // A block of another stack copied into this one's range keeps its foreign check word.
        LogCapture capture;
        char* copied = static_cast<char*>(top) + 32;
        std::memcpy(copied - kStackHeaderSize, static_cast<char*>(foreign) - kStackHeaderSize,
                    kStackHeaderSize);
        stack.Deallocate(copied);
        EXPECT_EQ(capture.Count("which is not a live block"), 1u);
        std::memset(copied - kStackHeaderSize, 0x10, kStackHeaderSize);
    }
    for (void* block : {below, top, foreign})
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(static_cast<unsigned char*>(block)[i], 0x10) << "byte " << i;
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 128u);
    stack.Deallocate(top);
    stack.Deallocate(below);
    other.Deallocate(foreign);
    ExpectEmptyCounters();
}

TEST_F(StackAllocatorTest, OwnsOnlyLiveBlocksOfItsOwnBlock)
{
    EXPECT_FALSE(stack.OwnsPointer(nullptr));
    void* a = stack.Allocate(16, 16);
    EXPECT_TRUE(stack.OwnsPointer(a));
    EXPECT_TRUE(stack.OwnsPointer(static_cast<char*>(a) + 8));
    EXPECT_FALSE(stack.FreeIfOwned(nullptr));
    EXPECT_TRUE(stack.FreeIfOwned(a));
    EXPECT_FALSE(stack.OwnsPointer(a)) << "an empty stack owns nothing";
}

TEST(StackAllocator, TheThreadTemporaryLabelIsNotAFallback)
{
    LogCapture capture;
    StackAllocator stack(64, kMemTempAlloc, "TEST_STACK");
    EXPECT_TRUE(capture.Contains("the fallback label cannot be TempAlloc"));
    EXPECT_EQ(stack.GetFallbackLabel(), kMemTempOverflow);
    void* p = stack.Allocate(256, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(stack.IsInsideBlock(p));
    stack.Deallocate(p);
}

TEST_F(StackAllocatorTest, OversizedBlockIsClampedWithAnAssertion)
{
    LogCapture capture;
    stack.SetDesiredBlockSize(kMaxStackBlockSize + 1);
    EXPECT_TRUE(capture.Contains("exceeds"));
    EXPECT_EQ(stack.GetDesiredBlockSize(), kMaxStackBlockSize);
}

// The inlined paths of the allocation entry points must hand out exactly what the full path does:
// the same addresses, the same counters, and the same pops across blocks freed out of order.
TEST_F(StackAllocatorTest, FastPathsMatchTheFullPath)
{
    StackAllocator reference{kBlock, kMemTempOverflow, "REFERENCE_STACK", started.manager.get()};
    const size_t sizes[] = {1, 15, 16, 17, 100, 250};
    void* fast[std::size(sizes)];
    void* full[std::size(sizes)];
    for (size_t i = 0; i < std::size(sizes); ++i)
    {
        fast[i] = stack.TryAllocateFast(sizes[i]);
        full[i] = reference.Allocate(sizes[i], 16);
        ASSERT_NE(fast[i], nullptr) << i;
        ASSERT_NE(full[i], nullptr) << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fast[i]) % 16, 0u);
        EXPECT_TRUE(stack.IsInsideBlock(fast[i]));
        EXPECT_EQ(stack.BlockSize(fast[i]), sizes[i]);
    }
    for (size_t i = 1; i < std::size(sizes); ++i)
    {
        EXPECT_EQ(static_cast<char*>(fast[i]) - static_cast<char*>(fast[0]),
                  static_cast<char*>(full[i]) - static_cast<char*>(full[0]))
            << i;
    }
    EXPECT_EQ(stack.GetAllocatedMemorySize(), reference.GetAllocatedMemorySize());
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), reference.GetPeakAllocatedMemorySize());
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), reference.GetBookKeepingMemorySize());
    EXPECT_EQ(stack.GetNumberOfAllocations(), reference.GetNumberOfAllocations());

    // Only the top is freed by the fast path; an inner block is left to the full path, after which
    // freeing the top pops both.
    EXPECT_FALSE(stack.TryFreeTop(fast[3]));
    EXPECT_FALSE(stack.TryFreeTop(nullptr));
    stack.Deallocate(fast[4]);
    EXPECT_TRUE(stack.TryFreeTop(fast[5]));
    void* again = stack.TryAllocateFast(sizes[4]);
    EXPECT_EQ(again, fast[4]) << "popping the top also popped the freed block below it";
    EXPECT_TRUE(stack.TryFreeTop(again));
    for (size_t i = 4; i > 0; --i)
        EXPECT_TRUE(stack.TryFreeTop(fast[i - 1])) << i;
    ExpectEmptyCounters();
    for (size_t i = std::size(sizes); i > 0; --i)
        reference.Deallocate(full[i - 1]);
}

TEST_F(StackAllocatorTest, FastPathDeclinesWhatDoesNotFit)
{
    EXPECT_EQ(stack.TryAllocateFast(kBlock), nullptr);
    EXPECT_EQ(stack.TryAllocateFast(SIZE_MAX - 8), nullptr);
    void* most = stack.TryAllocateFast(kBlock - 32);
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(stack.TryAllocateFast(32), nullptr) << "no room is left after the header";
    EXPECT_TRUE(stack.TryFreeTop(most));
    ExpectEmptyCounters();
}

// The top of an empty stack is the block start, which no block ever is: the fast free refuses it (it
// would read a header in front of the block) whether the stack is empty or not. A size of 0 is left
// to the full path, which serves it as 1 byte.
TEST_F(StackAllocatorTest, FastPathsLeaveTheBlockStartAndSizeZeroAlone)
{
    void* first = stack.TryAllocateFast(16);
    ASSERT_NE(first, nullptr);
    char* const start = static_cast<char*>(first) - kStackHeaderSize;
    ASSERT_TRUE(stack.IsInsideBlock(start));
    EXPECT_FALSE(stack.TryFreeTop(start));
    EXPECT_TRUE(stack.TryFreeTop(first));
    ExpectEmptyCounters();
    EXPECT_FALSE(stack.TryFreeTop(start));
    EXPECT_FALSE(stack.TryFreeTop(nullptr));
    ExpectEmptyCounters();
    EXPECT_EQ(stack.TryAllocateFast(16), first) << "the refused frees left the stack as it was";
    EXPECT_TRUE(stack.TryFreeTop(first));

    EXPECT_EQ(stack.TryAllocateFast(0), nullptr);
    ExpectEmptyCounters();
}

// The entry points hand a temporary request of 0 bytes to the full path, which gives the thread's
// stack a block of 1 byte, as the inline path did.
TEST(StackAllocatorEntryPoints, ZeroBytesUnderTheTemporaryLabelAreOneByteOfTheThreadsStack)
{
    const StackAllocatorState* state = t_ProcessTempStack;
    if (state->block == nullptr)
        GTEST_SKIP() << "this process serves labels from the system heap";
    BaseAllocator* threadTemp = GetMemoryManager().GetThreadTempAllocator();
    ASSERT_NE(threadTemp, nullptr);
    const size_t used = threadTemp->GetAllocatedMemorySize();
    void* block = MALLOC_WITH_LABEL(kMemTempAlloc, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(static_cast<char*>(block), state->block);
    EXPECT_LT(static_cast<char*>(block), state->limit);
    EXPECT_EQ(threadTemp->BlockSize(block), 1u);
    EXPECT_EQ(threadTemp->GetAllocatedMemorySize(), used + 1);
    FREE_WITH_LABEL(kMemTempAlloc, block);
    EXPECT_EQ(threadTemp->GetAllocatedMemorySize(), used);
}

// Blocks whose size is no multiple of the alignment (and no block at all): the fast path fills the
// block exactly as far as the full path does, never hands out a byte past its end, and declines
// where the full path sends the request to the fallback label.
TEST(StackAllocatorFastPath, FillsOddBlocksExactlyAsTheFullPathDoes)
{
    StartedManager started;
    const size_t blockSizes[] = {0, 40, 72, 100, 4104};
    const size_t requestSizes[] = {1, 8, 24, 40};
    for (size_t blockSize : blockSizes)
    {
        for (size_t size : requestSizes)
        {
            StackAllocator fast{blockSize, kMemTempOverflow, "FAST_STACK", started.manager.get()};
            StackAllocator full{blockSize, kMemTempOverflow, "FULL_STACK", started.manager.get()};
            std::vector<void*> fastBlocks;
            std::vector<void*> fullBlocks;
            while (void* block = fast.TryAllocateFast(size))
            {
                fastBlocks.push_back(block);
                EXPECT_TRUE(fast.IsInsideBlock(static_cast<char*>(block) + size - 1))
                    << blockSize << " " << size << " " << fastBlocks.size();
                ASSERT_LE(fastBlocks.size(), blockSize / 16);
            }
            for (;;)
            {
                void* block = full.Allocate(size, 16);
                ASSERT_NE(block, nullptr);
                if (!full.IsInsideBlock(block))
                {
                    full.Deallocate(block); // served by the fallback label
                    break;
                }
                fullBlocks.push_back(block);
            }
            EXPECT_EQ(fastBlocks.size(), fullBlocks.size()) << blockSize << " " << size;
            EXPECT_EQ(fast.GetAllocatedMemorySize(), full.GetAllocatedMemorySize())
                << blockSize << " " << size;
            for (size_t i = fastBlocks.size(); i > 0; --i)
                EXPECT_TRUE(fast.TryFreeTop(fastBlocks[i - 1]));
            for (size_t i = fullBlocks.size(); i > 0; --i)
                full.Deallocate(fullBlocks[i - 1]);
            EXPECT_TRUE(fast.IsEmpty());
            EXPECT_EQ(fast.GetNumberOfAllocations(), 0u);
        }
    }
}

// A block that left the stack is refused when freed again, also once a later, larger block covers
// its old header without writing over it (the stale header would otherwise still look valid).
TEST_F(StackAllocatorTest, AStalePointerUnderALaterBlockIsRefused)
{
    struct Case
    {
        const char* what;
        bool fastPaths;
    };
    const Case cases[] = {{"inline paths", true}, {"full paths", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto allocate = [&](size_t size)
        { return c.fastPaths ? stack.TryAllocateFast(size) : stack.Allocate(size, 16); };
        auto release = [&](void* block)
        {
            if (!c.fastPaths || !stack.TryFreeTop(block))
                stack.Deallocate(block);
        };
        char* below = static_cast<char*>(allocate(32));
        char* stale = static_cast<char*>(allocate(32));
        ASSERT_TRUE(below && stale);
        release(stale);
        release(below);
        // The new block starts where `below` did and reaches over the stale block's header.
        char* cover = static_cast<char*>(allocate(128));
        void* above = allocate(16);
        ASSERT_EQ(cover, below);
        ASSERT_NE(above, nullptr);
        Fill(cover, 16, 5);
        {
            LogCapture capture;
            stack.Deallocate(stale);
            EXPECT_EQ(stack.Reallocate(stale, 8, 16), nullptr);
            EXPECT_EQ(capture.Count("which is not a live block"), 2u);
        }
        EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
        EXPECT_EQ(stack.GetAllocatedMemorySize(), 144u);
        EXPECT_TRUE(Holds(cover, 16, 5));
        release(above);
        release(cover);
        ExpectEmptyCounters();
    }
}

// The check word covers the whole header: an inner block whose offset or size field was written
// over (a neighbour's overrun, say) is refused instead of being trusted.
TEST_F(StackAllocatorTest, AnInnerBlockWithAnOverwrittenHeaderIsRefused)
{
    struct Case
    {
        const char* what;
        size_t offset; // from the header start
        uint32_t value;
    };
    const Case cases[] = {{"previous top", 0, 0x40}, {"size", 4, 8u << 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        void* first = stack.Allocate(48, 16);
        char* inner = static_cast<char*>(stack.Allocate(48, 16));
        void* top = stack.Allocate(48, 16);
        ASSERT_TRUE(first && inner && top);
        char* field = inner - kStackHeaderSize + c.offset;
        uint32_t saved;
        std::memcpy(&saved, field, sizeof(saved));
        std::memcpy(field, &c.value, sizeof(c.value));
        {
            LogCapture capture;
            stack.Deallocate(inner);
            EXPECT_EQ(capture.Count("which is not a live block"), 1u);
        }
        EXPECT_EQ(stack.GetNumberOfAllocations(), 3u);
        std::memcpy(field, &saved, sizeof(saved));
        stack.Deallocate(inner);
        EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
        stack.Deallocate(top);
        stack.Deallocate(first);
        ExpectEmptyCounters();
    }
}

// Popping a block placed at a larger alignment leaves its padding behind until the block below goes;
// the top below still grows in place into all the room above its own end, and the stack's layout
// returns to the start once it is empty.
TEST_F(StackAllocatorTest, PoppingAnAlignedBlockKeepsTheRoomAboveTheTop)
{
    char* base = static_cast<char*>(stack.Allocate(8, 16));
    char* aligned = static_cast<char*>(stack.Allocate(16, 256));
    ASSERT_TRUE(base && aligned);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_TRUE(stack.TryFreeTop(aligned));
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1u);
    EXPECT_EQ(stack.TryAllocateFast(16), aligned) << "the padding stays until the block below goes";
    EXPECT_TRUE(stack.TryFreeTop(aligned));
    // The top grows in place into the room above its own end, padding included.
    EXPECT_EQ(stack.Reallocate(base, 600, 16), base);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 600u);
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 600u);
    EXPECT_EQ(stack.Reallocate(base, 8, 16), base);
    void* after = stack.TryAllocateFast(16);
    EXPECT_EQ(static_cast<char*>(after), base + 16 + kStackHeaderSize)
        << "after the shrunk top's end, aligned";
    EXPECT_TRUE(stack.TryFreeTop(after));
    EXPECT_TRUE(stack.TryFreeTop(base));
    ExpectEmptyCounters();
    EXPECT_EQ(stack.TryAllocateFast(8), base);
    stack.Deallocate(base);
}
