/*
 * Tests a pool that hands out fixed-size blocks cut from larger bubbles and takes them back
 * through a free list. The tests follow a block from allocation through release to reuse, and
 * compare the memory booked under the pool's label before and after to show that bubbles are given
 * back. They also cover growth limits, alignment, refused requests and set-ups, and the registry
 * of pools.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using AllocatorTest::Address;
using AllocatorTest::Fill;
using AllocatorTest::Holds;
using AllocatorTest::LabelBytes;

namespace
{
// The first two fields are what the caller asks for, the rest what the pool must make of it.
// Bubbles round up to multiples of 4096: 5000 becomes 8192, and 8192 / 48 leaves room for 170
// whole blocks.
struct PoolShape
{
    size_t blockSize, bubbleSize;
    size_t expectedBlockSize, expectedBubbleSize, expectedBlocksPerBubble;
};

class MemoryPoolShapeTest : public ::testing::TestWithParam<PoolShape>
{
};

// Every block of a full bubble is distinct, inside the bubble, holds its own contents and comes
// back after release; the next block after a full bubble takes a second one.
TEST_P(MemoryPoolShapeTest, FillsBubbleThenGrows)
{
    const PoolShape shape = GetParam();
    // Taken before the pool exists and compared after the inner scope has destroyed it, so a
    // bubble that was not returned shows up as a difference.
    const size_t before = LabelBytes(kMemPoolAlloc);
    {
        MemoryPool pool(kMemPoolAlloc, "Shape", shape.blockSize, shape.bubbleSize);
        ASSERT_EQ(pool.GetBlockSize(), shape.expectedBlockSize);
        ASSERT_EQ(pool.GetBubbleSize(), shape.expectedBubbleSize);
        ASSERT_EQ(pool.GetBlocksPerBubble(), shape.expectedBlocksPerBubble);

        std::vector<void*> blocks;
        for (size_t i = 0; i < shape.expectedBlocksPerBubble; ++i)
        {
            void* block = MemoryPoolAllocateBlock(&pool);
            ASSERT_NE(block, nullptr);
            Fill(block, pool.GetBlockSize(), static_cast<uint32_t>(i));
            blocks.push_back(block);
        }
        EXPECT_EQ(pool.GetBubbleCount(), 1u);
        const uintptr_t first = Address(blocks.front());
        // Contents are checked only after all blocks have been filled, each with its own seed.
        // Blocks that overlap would have overwritten one another by then.
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            EXPECT_EQ(Address(blocks[i]), first + i * pool.GetBlockSize()) << i;
            EXPECT_TRUE(Holds(blocks[i], pool.GetBlockSize(), static_cast<uint32_t>(i))) << i;
        }

        void* extra = MemoryPoolAllocateBlock(&pool);
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(pool.GetBubbleCount(), 2u);
        EXPECT_TRUE(Address(extra) < first || Address(extra) >= first + pool.GetBubbleSize());
        EXPECT_EQ(pool.GetLiveBlockCount(), blocks.size() + 1);

        for (void* block : blocks)
            FreeListPush(&pool, block);
        FreeListPush(&pool, extra);
        EXPECT_EQ(pool.GetLiveBlockCount(), 0u);
        EXPECT_EQ(pool.GetBubbleCount(), 2u); // blocks are not returned one by one
    }
    EXPECT_EQ(LabelBytes(kMemPoolAlloc), before);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MemoryPoolShapeTest,
                         ::testing::Values(PoolShape{48, 5000, 48, 8192, 170},
                                           // Smaller than the free-list link: raised to a pointer.
                                           PoolShape{2, 4096, sizeof(void*), 4096, 4096 / sizeof(void*)},
                                           PoolShape{0, 0, sizeof(void*), 4096, 4096 / sizeof(void*)},
                                           // Links on 4-byte boundaries.
                                           PoolShape{12, 4096, 12, 4096, 341},
                                           // A bubble smaller than a block is raised to hold one.
                                           PoolShape{10000, 100, 10000, 12288, 1}),
                         [](const ::testing::TestParamInfo<PoolShape>& info)
                         {
                             // Test names may contain only letters, digits and underscores and
                             // must be unique within the suite, so the name is built from the two
                             // requested sizes.
                             return "Block" + std::to_string(info.param.blockSize) + "Bubble" +
                                    std::to_string(info.param.bubbleSize);
                         });

TEST(MemoryPool, MostRecentlyFreedBlockComesBackFirst)
{
    MemoryPool pool(kMemPoolAlloc, "Reuse", 32, 4096);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    ASSERT_TRUE(a && b && c);
    FreeListPush(&pool, a);
    FreeListPush(&pool, c);
    // Pushing null must change nothing. If it were linked in, the next allocation would not return
    // c.
    FreeListPush(&pool, nullptr);
    EXPECT_EQ(MemoryPoolAllocate(&pool, 32), c);
    // A smaller request still takes a whole block from the same free list.
    EXPECT_EQ(MemoryPoolAllocate(&pool, 1), a);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_EQ(pool.GetLiveBlockCount(), 3u);
}

TEST(MemoryPool, RequestAboveBlockSizeIsLoggedAndRefused)
{
    MemoryPool pool(kMemPoolAlloc, "Large", 48, 5000);
    LogCapture capture;
    EXPECT_EQ(MemoryPoolAllocate(&pool, 49), nullptr);
    EXPECT_EQ(capture.Count("requested larger amount than block size! requested: 49, blocksize: 48"), 1u);
    // The refusal comes before any memory is taken, so the pool still has no bubble. A request of
    // exactly the block size is accepted.
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(MemoryPoolAllocate(&pool, 48), nullptr);
}

TEST(MemoryPool, DeallocateAllReleasesEverythingAndStartsOver)
{
    const size_t before = LabelBytes(kMemPoolAlloc);
    MemoryPool pool(kMemPoolAlloc, "Reset", 64, 4096);
    std::set<void*> firstRound;
    for (size_t i = 0; i < 200; ++i)
        firstRound.insert(pool.Allocate());
    EXPECT_EQ(firstRound.size(), 200u);
    // 4096 / 64 = 64 blocks per bubble, so three bubbles hold 192 and the last 8 blocks need a
    // fourth.
    EXPECT_EQ(pool.GetBubbleCount(), 4u);

    // Releases the bubbles even though all 200 blocks are still handed out, so pointers from the
    // first round must not be used afterwards.
    MemoryPoolDeallocateAll(&pool);
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_EQ(pool.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(pool.GetLiveBlockCount(), 0u);
    EXPECT_EQ(LabelBytes(kMemPoolAlloc), before);

    void* block = pool.Allocate();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    Fill(block, 64, 9);
    EXPECT_TRUE(Holds(block, 64, 9));
}

TEST(MemoryPool, PoolWithoutGrowFlagStopsAtItsBubbles)
{
    MemoryPool pool(kMemPoolAlloc, "Fixed", 1024, 4096);
    pool.SetAllowGrow(false);
    // The constructor takes no bubble, so without permission to grow even the first allocation
    // fails.
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.SetAllowGrow(true);
    ASSERT_NE(pool.Allocate(), nullptr);
    pool.SetAllowGrow(false);
    // A 4096-byte bubble holds four blocks of 1024. One is already out, these three use up the
    // rest, and the next request would need another bubble.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, BubblesTakeTheRequestedAlignment)
{
    for (size_t alignment : {16u, 64u, 4096u})
    {
        MemoryPool pool(kMemPoolAlloc, "Aligned", 40, 4096, alignment);
        // The first block of a new bubble lies at its start, so its address shows the alignment of
        // the bubble. Later blocks follow at 40-byte distances and need not share it.
        void* block = pool.Allocate();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % alignment, 0u) << alignment;
    }
}

TEST(MemoryPool, UnusableSetUpIsLoggedAndAllocatesNothing)
{
    struct Case
    {
        size_t blockSize, bubbleSize, alignment;
        const char* message;
    };
    // The two size cases sit so close to SIZE_MAX that rounding up to a whole bubble would wrap
    // around to a small number.
    const Case cases[] = {
        {16, 4096, 0, "alignment 0 is not a power of two"},
        {16, 4096, 24, "alignment 24 is not a power of two"},
        {16, SIZE_MAX - 10, 16, "is too large"},
        {SIZE_MAX, 0, 16, "is too large"},
    };
    for (const Case& c : cases)
    {
        // Has to exist before the pool, because the message is logged during construction.
        LogCapture capture;
        MemoryPool pool(kMemPoolAlloc, "Broken", c.blockSize, c.bubbleSize, c.alignment);
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
        EXPECT_EQ(pool.Allocate(0), nullptr);
        EXPECT_EQ(pool.GetBubbleCount(), 0u);
    }
}

TEST(MemoryPool, RegisteredPoolIsListedUntilDestroyed)
{
    const size_t before = GetRegisteredMemoryPoolCount();
    {
        MemoryPool pool(kMemPoolAlloc, "Listed", 16, 4096);
        MemoryPoolRegister(&pool);
        // Registering the same pool twice must list it once. The destructor removes it, so the
        // count returns to its old value after the scope.
        MemoryPoolRegister(&pool);
        ASSERT_EQ(GetRegisteredMemoryPoolCount(), before + 1);
        EXPECT_EQ(GetRegisteredMemoryPool(before), &pool);
        EXPECT_EQ(GetRegisteredMemoryPool(before + 1), nullptr);
    }
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), before);
}
} // namespace
