/*
 * Drives ThreadsafeLinearAllocator through its public calls and compares the counters it keeps
 * (used bytes, overflow count, block count, current block index) with the log lines it writes.
 * Requests either take room in one of a few fixed blocks, which is won back only when a whole
 * block has emptied, or go to the overflow label of a memory manager. Tests that reach the
 * overflow start a manager of their own first and hand it to the allocator, so both sides of an
 * overflow request can be counted. The last test runs the same paths from eight threads with
 * blocks that carry their own check data.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// A memory manager of the test's own with its label map in force, so the overflow label's allocator
// can be watched.
struct StartedManager
{
    // Declare a StartedManager before the allocator that uses it: locals are destroyed in reverse
    // order, so the manager outlives the allocator. The destructor body runs before this member
    // goes, so DetachThread still has a live manager.
    std::unique_ptr<MemoryManager> manager = std::make_unique<MemoryManager>();
    StartedManager() { manager->AttachThread(MemoryManager::kMainThreadTempSize); }
    ~StartedManager() { manager->DetachThread(); }
    BaseAllocator& Overflow() const { return *manager->GetAllocator(kMemTempOverflow); }
};

// With 4096-byte blocks and alignment 16 the overhead is 16 + 12 - 1 = 27 bytes, the worst case
// for the header plus the padding up to an aligned address.
constexpr size_t kBlock = 4096;
constexpr size_t kAlign = 16;
// Bytes a request takes from a block besides its size.
constexpr size_t kOverhead = kAlign + kLinearHeaderSize - 1;

// This text and the three below repeat the message constants in ThreadsafeLinearAllocator.cpp word
// for word; a change of wording there has to be made here too.
const char kInvalidPointer[] =
    "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
const char kOldAllocations[] =
    "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is "
    "not allowed and likely a leak";
const char kRemaining[] =
    "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
    "impact performance";
const char kDebugHint[] =
    "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator.cpp. This "
    "will output the callstacks of the leaked allocations";
} // namespace

// The limit is strict: Allocate uses a block only when size + 27 is below 4096. So 4068 bytes
// (4095 with overhead) stay in the block and 4069 (exactly 4096) already overflow.
TEST(ThreadsafeLinearAllocator, RequestsReachingTheBlockSizeAreServedByTheOverflowLabel)
{
    struct Case
    {
        size_t size;
        bool overflow;
    };
    const Case cases[] = {
        {1, false}, {kBlock - kOverhead - 1, false}, {kBlock - kOverhead, true}, {4 * kBlock, true}};
    StartedManager started;
    BaseAllocator& overflow = started.Overflow();
    const size_t baseUsed = overflow.GetAllocatedMemorySize();
    for (const Case& c : cases)
    {
        // A new allocator for each case starts its counters at zero, while the manager is shared,
        // which is why the overflow label is compared with baseUsed.
        ThreadsafeLinearAllocator allocator(kBlock, 4, true, "TEST_TLA", started.manager.get());
        void* p = allocator.Allocate(c.size, kAlign);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kAlign, 0u);
        EXPECT_EQ(allocator.GetOverflowAllocationCount(), c.overflow ? 1 : 0) << c.size;
        EXPECT_EQ(overflow.GetAllocatedMemorySize(), baseUsed + (c.overflow ? c.size + kOverhead : 0))
            << c.size;
        // The allocator's own figure covers its blocks alone; an overflow request shows up only in
        // the label's figure, with the same 27 bytes added.
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), c.overflow ? 0 : c.size + kOverhead) << c.size;
        if (!c.overflow)
        {
            EXPECT_TRUE(allocator.OwnsPointer(p)) << c.size;
        }
        EXPECT_EQ(allocator.BlockSize(p), c.size);
        memset(p, 0x5A, c.size);
        EXPECT_TRUE(allocator.FreeIfOwned(p)) << "overflow blocks are recognised by their header";
        EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
        EXPECT_EQ(overflow.GetAllocatedMemorySize(), baseUsed);
        // The free does not wind back the block's used bytes. The sum is zero because a block with
        // no live allocation is left out of it.
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
        EXPECT_EQ(allocator.GetBlockCount(), 1);
    }
}

// All these requests fit in the first block, so no manager is passed. The 3-byte fillers are left
// live on purpose; the destructor releases the blocks without reporting them.
TEST(ThreadsafeLinearAllocator, AlignmentIsHonoured)
{
    ThreadsafeLinearAllocator allocator(kBlock, 4, true, "TEST_TLA");
    for (size_t alignment : {size_t(0), size_t(1), size_t(4), size_t(16), size_t(64), size_t(1024)})
    {
        allocator.Allocate(3, 1); // leaves the bump pointer unaligned
        void* p = allocator.Allocate(40, alignment);
        ASSERT_NE(p, nullptr) << alignment;
        // Alignments below the minimum, 0 included, are raised to it rather than refused.
        const size_t guaranteed = alignment < kMinLinearAlignment ? kMinLinearAlignment : alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % guaranteed, 0u) << alignment;
        EXPECT_EQ(allocator.BlockSize(p), 40u);
    }
    LogCapture capture;
    // 48 is not a power of two and the next value is above the maximum, so both fail in
    // NormalizeAlignment. The third has a valid alignment but a size that does not fit the
    // header's 32-bit field.
    EXPECT_EQ(allocator.Allocate(8, 48), nullptr);
    EXPECT_EQ(allocator.Allocate(8, kMaxLinearAlignment * 2), nullptr);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 64, kAlign), nullptr);
    EXPECT_EQ(capture.Count("is not supported"), 2u);
    EXPECT_EQ(capture.Count("is too large"), 1u);
}

// A free swaps the guard word in the header from live to freed. A second free finds no live guard
// and returns before any counter is touched.
TEST(ThreadsafeLinearAllocator, FreeingTwiceIsReportedOnceAndChangesNothing)
{
    StartedManager started;
    ThreadsafeLinearAllocator allocator(kBlock, 4, true, "TEST_TLA", started.manager.get());
    void* keep = allocator.Allocate(64, kAlign);
    void* freed = allocator.Allocate(64, kAlign);
    void* overflow = allocator.Allocate(2 * kBlock, kAlign);
    ASSERT_TRUE(keep && freed && overflow);
    allocator.Deallocate(freed);
    // Still counts the freed block's room: keep holds the block live, and the used bytes only grow
    // until the block is reset.
    const size_t used = allocator.GetAllocatedMemorySize();
    {
        LogCapture capture;
        allocator.Deallocate(freed);
        // Counted before the FreeIfOwned below, which finds the pointer inside a block, tries to
        // release it and logs the same message again.
        EXPECT_EQ(capture.Count(kInvalidPointer), 1u);
        EXPECT_FALSE(allocator.FreeIfOwned(freed));
        EXPECT_EQ(allocator.BlockSize(freed), 0u);
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), used);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 1);
    EXPECT_EQ(allocator.BlockSize(keep), 64u);
    // The block's room is not handed out twice: the next block goes after keep's end.
    void* next = allocator.Allocate(64, kAlign);
    EXPECT_NE(next, freed);
    EXPECT_GT(next, freed);

    // A pointer this allocator never handed out, with a zeroed header, is rejected the same way.
    alignas(16) unsigned char foreign[64] = {};
    {
        LogCapture capture;
        allocator.Deallocate(foreign + 16);
        EXPECT_EQ(allocator.Reallocate(foreign + 16, 8, kAlign), nullptr);
        // Logs nothing, unlike the call on the freed block: the address lies in no block and its
        // header is not live, so ownership is denied before a release is tried. The overflow block
        // still live here makes the overflow lookup run as well.
        EXPECT_FALSE(allocator.FreeIfOwned(foreign + 16));
        EXPECT_EQ(capture.Count(kInvalidPointer), 1u);
        EXPECT_EQ(capture.Count("ThreadsafeLinearAllocator::Reallocate!"), 1u);
    }
    EXPECT_TRUE(allocator.FreeIfOwned(overflow));
    allocator.Deallocate(keep);
    allocator.Deallocate(next);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
}

// Walks the current block index through 0, 1, -1 and back to 0; -1 means no block has room and
// requests go straight to the overflow.
TEST(ThreadsafeLinearAllocator, FullBlocksOverflowUntilABlockEmpties)
{
    // 1024 - 27 = 997 bytes, so each request takes 1024 and the fourth ends at 4096. Filling to
    // the last byte is allowed here, because the room check inside a block is "used + need <=
    // block size".
    constexpr size_t kSize = kBlock / 4 - kOverhead; // four requests fill a block exactly
    StartedManager started;
    ThreadsafeLinearAllocator allocator(kBlock, 2, true, "TEST_TLA", started.manager.get());
    std::vector<void*> first, second;
    for (int i = 0; i < 4; ++i)
        first.push_back(allocator.Allocate(kSize, kAlign));
    // A block is replaced only when a request fails to fit, so the exactly full block is still
    // current until the fifth request.
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);
    for (int i = 0; i < 4; ++i)
        second.push_back(allocator.Allocate(kSize, kAlign));
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);

    const size_t baseOverflow = started.Overflow().GetNumberOfAllocations();
    // The ninth request finds block 1 full, block 0 still holding four live allocations and the
    // limit of two blocks reached.
    void* overflow = allocator.Allocate(kSize, kAlign);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), -1);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 1);
    EXPECT_EQ(started.Overflow().GetNumberOfAllocations(), baseOverflow + 1);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 2 * kBlock);

    for (int i = 0; i < 3; ++i)
        allocator.Deallocate(first[i]);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), -1) << "a block with live allocations is not reused";
    allocator.Deallocate(first[3]);
    // The free that takes the live count from 1 to 0 while the index is -1 resets the block and
    // makes it current itself, without waiting for a request.
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);

    // The emptied block serves again from its start.
    void* again = allocator.Allocate(kSize, kAlign);
    EXPECT_EQ(again, first[0]);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 1);

    allocator.Deallocate(again);
    allocator.Deallocate(overflow);
    for (void* p : second)
        allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(started.Overflow().GetNumberOfAllocations(), baseOverflow);
}

// Each request takes 2048 bytes, so two fill the block. Freeing both leaves it marked full, since
// the index is 0 and not -1; the third request triggers the reset.
TEST(ThreadsafeLinearAllocator, AnEmptiedCurrentBlockIsReusedWhenItFills)
{
    ThreadsafeLinearAllocator allocator(kBlock, 1, true, "TEST_TLA");
    constexpr size_t kSize = kBlock / 2 - kOverhead;
    void* a = allocator.Allocate(kSize, kAlign);
    void* b = allocator.Allocate(kSize, kAlign);
    allocator.Deallocate(a);
    allocator.Deallocate(b);
    // The only block is full but empty: it is reset rather than given up.
    void* c = allocator.Allocate(kSize, kAlign);
    EXPECT_EQ(c, a);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);
    allocator.Deallocate(c);
}

TEST(ThreadsafeLinearAllocator, ReallocationKeepsOrMovesTheContents)
{
    StartedManager started;
    ThreadsafeLinearAllocator allocator(kBlock, 2, true, "TEST_TLA", started.manager.get());
    void* p = allocator.Allocate(100, kAlign);
    AllocatorTest::Fill(p, 100, 9);
    // Returned as it is because the old size covers the new one and the address suits the
    // alignment. The header is not rewritten, hence the 100 below.
    EXPECT_EQ(allocator.Reallocate(p, 60, kAlign), p);
    EXPECT_EQ(allocator.BlockSize(p), 100u) << "a block shrunk in place keeps its size";

    // The new block is allocated before the old one is freed, so the two addresses must differ.
    void* moved = allocator.Reallocate(p, 300, kAlign);
    ASSERT_NE(moved, p);
    EXPECT_TRUE(AllocatorTest::Holds(moved, 100, 9));
    EXPECT_EQ(allocator.BlockSize(moved), 300u);

    void* overflow = allocator.Reallocate(moved, 3 * kBlock, kAlign);
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 1);
    // Only the first 100 bytes were ever filled; the rest of what was copied is undefined and not
    // checked.
    EXPECT_TRUE(AllocatorTest::Holds(overflow, 100, 9));

    // The overflow block may happen to lie on a multiple of 256 and then stays in place, otherwise
    // the contents move into a block. The checks hold for both outcomes, so the address itself is
    // not compared.
    void* aligned = allocator.Reallocate(overflow, 100, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_TRUE(AllocatorTest::Holds(aligned, 100, 9));
    allocator.Deallocate(aligned);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
}

// Each allocation is counted in the slot of its frame, and FrameMaintenance reads and clears the
// slot it moves on to. The old block, made in slot 0, is reported by the fourth call; the eighth
// returns to slot 0 and finds it cleared, so the count stays at one.
TEST(ThreadsafeLinearAllocator, OldAllocationsAreReportedWhenTheWarningIsOn)
{
    for (bool warn : {true, false})
    {
        ThreadsafeLinearAllocator allocator(kBlock, 4, warn, "TEST_TLA");
        LogCapture capture;
        void* young = nullptr;
        void* old = allocator.Allocate(32, kAlign);
        for (int frame = 1; frame <= 8; ++frame)
        {
            allocator.FrameMaintenance(false);
            if (frame == 1)
                young = allocator.Allocate(32, kAlign); // freed before it ages
            if (frame == 3)
            {
                allocator.Deallocate(young);
                EXPECT_EQ(capture.entries().size(), 0u) << "nothing before the fourth frame";
            }
        }
        EXPECT_EQ(capture.Count(kOldAllocations), warn ? 1u : 0u);
        EXPECT_EQ(capture.Count(kDebugHint), warn ? 1u : 0u);
        for (const CapturedLogEntry& entry : capture.entries())
            EXPECT_EQ(entry.mode, kLogModeWarning | kLogModeDontExtractStackTrace);
        allocator.Deallocate(old);
    }
}

TEST(ThreadsafeLinearAllocator, CleanupReportsRemainingAllocations)
{
    ThreadsafeLinearAllocator allocator(kBlock, 4, false, "TEST_TLA");
    // 2048 + 27 = 2075 bytes, so two of these do not fit in 4096.
    void* a = allocator.Allocate(kBlock / 2, kAlign);
    void* b = allocator.Allocate(kBlock / 2, kAlign); // in the second block
    {
        LogCapture capture;
        allocator.FrameMaintenance(true);
        EXPECT_EQ(capture.Count(kRemaining), 1u) << "reported once, at the first block in use";
        EXPECT_EQ(capture.Count(kDebugHint), 1u);
        EXPECT_EQ(capture.Count(kOldAllocations), 0u) << "the age warning is off";
    }
    allocator.Deallocate(a);
    allocator.Deallocate(b);
    LogCapture capture;
    allocator.FrameMaintenance(true);
    EXPECT_EQ(capture.entries().size(), 0u);
}

// A block that carries its own seed in its first word, so any thread can check it.
void StampSelf(void* p, size_t size, uint32_t seed)
{
    // The size must be at least the seed's four bytes, or the subtraction below wraps; the worker
    // asks for 8 or more.
    memcpy(p, &seed, sizeof(seed));
    AllocatorTest::Fill(static_cast<char*>(p) + sizeof(seed), size - sizeof(seed), seed);
}

// Needs the very size that was stamped. BlockSize supplies it from the header, so a thread that
// receives a pointer needs nothing else to check it.
bool SelfStampIntact(const void* p, size_t size)
{
    uint32_t seed = 0;
    memcpy(&seed, p, sizeof(seed));
    return AllocatorTest::Holds(static_cast<const char*>(p) + sizeof(seed), size - sizeof(seed), seed);
}

TEST(ThreadsafeLinearAllocator, ConcurrentUseKeepsEveryBlockIntact)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    constexpr int kBatch = 24;
    // Small blocks and few of them, so threads switch blocks, overflow and reuse emptied blocks.
    StartedManager started;
    ThreadsafeLinearAllocator allocator(8 * 1024, 2, false, "TEST_TLA", started.manager.get());
    // Some blocks are freed by another thread than the one that made them.
    std::atomic<void*> handoff[16] = {};
    std::atomic<int> corrupted{0};
    std::atomic<int> failed{0};

    auto checkAndFree = [&](void* p)
    {
        // The check has to come first: once the block is freed, its room may be reset and handed
        // to another thread.
        if (!SelfStampIntact(p, allocator.BlockSize(p)))
            corrupted.fetch_add(1);
        allocator.Deallocate(p);
    };
    auto worker = [&](uint32_t id)
    {
        // Seeded by the thread's number, so the sizes and alignments asked for repeat from run to
        // run, though the interleaving does not.
        std::mt19937 random(id);
        for (int round = 0; round < kRounds; ++round)
        {
            void* live[kBatch];
            for (int i = 0; i < kBatch; ++i)
            {
                // Now and then a request larger than a block.
                const size_t size = 8 + random() % (i == 0 ? 20000 : 700);
                live[i] = allocator.Allocate(size, size_t(4) << (random() % 4));
                if (live[i] == nullptr)
                {
                    failed.fetch_add(1);
                    continue;
                }
                // No two stamps share a seed: round * 131 + i reaches at most 299 * 131 + 23 =
                // 39192, below the 1000003 between two thread numbers.
                StampSelf(live[i], size, id * 1000003u + round * 131u + i);
            }
            for (int i = kBatch - 1; i >= 0; --i)
            {
                if (live[i] == nullptr)
                    continue;
                // Leaves this block in a random slot and takes what was there, null for an empty
                // slot. The exchange is atomic, so a pointer has one holder at a time and is freed
                // once.
                if (i % 5 == 0)
                    live[i] = handoff[random() % 16].exchange(live[i]);
                if (live[i] != nullptr)
                    checkAndFree(live[i]);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, static_cast<uint32_t>(t + 1));
    for (std::thread& thread : threads)
        thread.join();
    // Up to 16 blocks are still parked in the slots; they are freed after the joins, or the zero
    // checks below would fail.
    for (std::atomic<void*>& slot : handoff)
    {
        if (void* p = slot.exchange(nullptr))
            checkAndFree(p);
    }
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_GT(allocator.GetBlockCount(), 1) << "the run switched blocks";
    EXPECT_LE(allocator.GetBlockCount(), 2);
}
