// The solver's small-block and frame-stack allocators: size classes, chunk-table growth, the stack's
// buffer and overflow, the peak, and the solver's own misuse (too many blocks, an out-of-order pop).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Modules/Physics2D/Solver/FrameStackAllocator.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/LogCapture.h"

using namespace Solver2D;

namespace
{
// Each test builds its own allocator, drives it through its public calls and checks the returned
// addresses and counters. Live allocation counts per label, read before and after a step, tell
// whether a request reached the engine's memory manager or was met from memory already held. The
// block allocator tests lean on a fresh chunk being handed out from its start, while the
// frame-stack tests pop in the reverse order of the pushes except where they provoke a refusal and
// read the captured log.
int64_t Live(MemLabelId label)
{
    return GetMemoryManager().GetLiveAllocationCount(label);
}

struct SizeClassCase
{
    size_t request;
    int32_t blockSize; // 0: served by the engine
};

class Solver2DSmallBlockClassTest : public ::testing::TestWithParam<SizeClassCase>
{
};

TEST_P(Solver2DSmallBlockClassTest, RequestComesFromItsClass)
{
    const SizeClassCase& c = GetParam();
    int64_t before = Live(kSolverLabel);
    {
        b2SmallBlockAllocator allocator(kSolverLabel);
        // Read after construction, so the memory the allocator takes for its chunk table is
        // already counted. A later rise of one is then either a chunk or a block taken straight
        // from the engine.
        int64_t withTable = Live(kSolverLabel);
        void* first = allocator.Allocate(c.request);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
        EXPECT_EQ(b2SmallBlockAllocator::BlockSizeFor(c.request), c.blockSize);
        if (c.blockSize == 0)
        {
            // One engine block of its own, no chunk.
            EXPECT_EQ(allocator.GetChunkCount(), 0);
            EXPECT_EQ(Live(kSolverLabel), withTable + 1);
            allocator.Free(first, c.request);
            EXPECT_EQ(Live(kSolverLabel), withTable);
        }
        else
        {
            ASSERT_EQ(allocator.GetChunkCount(), 1);
            EXPECT_EQ(allocator.GetChunkBlockSize(0), c.blockSize);
            // The first block of a fresh chunk starts at the chunk's base address, which the table
            // growth test also relies on.
            EXPECT_EQ(allocator.GetChunkBlocks(0), first);
            void* second = allocator.Allocate(c.request);
            // The distance is the class size, not the request: two 17-byte requests lie 32 bytes
            // apart.
            EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), c.blockSize);
            // A freed block is the next one handed out; nothing goes back to the engine.
            allocator.Free(first, c.request);
            // The second block is still out here, so getting the first address back shows that the
            // freed block is preferred to an untouched one further on.
            EXPECT_EQ(allocator.Allocate(c.request), first);
            EXPECT_EQ(Live(kSolverLabel), withTable + 1);
        }
    }
    // Two blocks of a pooled class are still out when the scope ends. The count returns to its
    // start anyway, because the destructor gives back whole chunks and the table.
    EXPECT_EQ(Live(kSolverLabel), before);
}

// The requests sit on both sides of the class edges: 16 stays in the 16-byte class while 17 moves
// to 32, and 640 is the last size served from a chunk while 641 goes to the engine.
INSTANTIATE_TEST_SUITE_P(Classes, Solver2DSmallBlockClassTest,
                         ::testing::Values(SizeClassCase{1, 16}, SizeClassCase{16, 16}, SizeClassCase{17, 32},
                                           SizeClassCase{100, 128}, SizeClassCase{639, 640},
                                           SizeClassCase{640, 640}, SizeClassCase{641, 0},
                                           SizeClassCase{5000, 0}));

TEST(Solver2DSmallBlockAllocatorTests, ZeroSizeYieldsNullAndFreeOfZeroIsNothing)
{
    b2SmallBlockAllocator allocator(kSolverLabel);
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    // The null that a zero-size request yields can be passed back with the same size, so callers
    // need no special case for empty arrays.
    allocator.Free(nullptr, 0);
    EXPECT_EQ(allocator.GetChunkCount(), 0);
}

TEST(Solver2DSmallBlockAllocatorTests, ChunkHoldsWholeBlocksOnly)
{
    // 16384 / 640 = 25 blocks; the 26th request opens a second chunk.
    b2SmallBlockAllocator allocator(kSolverLabel);
    // 25 blocks take 16000 bytes, and the 384 left over are too few for another block, so they
    // stay unused.
    for (int k = 0; k < 25; ++k)
        ASSERT_NE(allocator.Allocate(640), nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    ASSERT_NE(allocator.Allocate(640), nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 2);
}

TEST(Solver2DSmallBlockAllocatorTests, HundredTwentyNinthChunkGrowsTableAndKeepsTheFirst)
{
    b2SmallBlockAllocator allocator(kSolverLabel);
    EXPECT_EQ(allocator.GetChunkCapacity(), 128);
    // 16384 / 16384-ish: 512-byte blocks give 32 per chunk.
    std::vector<void*> firstBlocks;
    for (int chunk = 0; chunk < 128; ++chunk)
    {
        for (int k = 0; k < 32; ++k)
        {
            void* block = allocator.Allocate(512);
            ASSERT_NE(block, nullptr);
            // 32 blocks of 512 bytes fill 16384 bytes exactly, so every 32nd request opens a new
            // chunk and its first block is that chunk's base.
            if (k == 0)
                firstBlocks.push_back(block);
        }
    }
    EXPECT_EQ(allocator.GetChunkCount(), 128);
    EXPECT_EQ(allocator.GetChunkCapacity(), 128);
    // This is request 4097: all 128 chunks of 32 blocks are full, so one more chunk record is
    // needed than the table can hold.
    ASSERT_NE(allocator.Allocate(512), nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 129);
    EXPECT_EQ(allocator.GetChunkCapacity(), 256);
    // Growth may move the table of records but not the chunks, so blocks handed out earlier keep
    // their addresses and each record its block size.
    for (int chunk = 0; chunk < 128; ++chunk)
    {
        EXPECT_EQ(allocator.GetChunkBlocks(chunk), firstBlocks[chunk]);
        EXPECT_EQ(allocator.GetChunkBlockSize(chunk), 512);
    }
}

TEST(Solver2DSmallBlockAllocatorTests, BlocksDoNotOverlap)
{
    // Every class filled past one chunk, each block stamped with its own pattern.
    b2SmallBlockAllocator allocator(kSolverLabel);
    struct Block
    {
        unsigned char* p;
        size_t size;
    };
    std::vector<Block> blocks;
    for (size_t size : {8u, 24u, 60u, 90u, 120u, 150u, 190u, 200u, 250u, 300u, 380u, 440u, 500u, 600u})
    {
        for (int k = 0; k < 60; ++k)
        {
            auto* p = static_cast<unsigned char*>(allocator.Allocate(size));
            ASSERT_NE(p, nullptr);
            // The size of the list before the push is this block's index, which lets the check
            // below recompute the stamp. As 31 is odd, any 256 consecutive blocks get different
            // bytes.
            std::fill(p, p + size, static_cast<unsigned char>(blocks.size() * 31 + 7));
            blocks.push_back({p, size});
        }
    }
    // Checked only after all 840 blocks are written, so a late block that runs into an early one
    // is noticed too.
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t b = 0; b < blocks[i].size; ++b)
            ASSERT_EQ(blocks[i].p[b], static_cast<unsigned char>(i * 31 + 7)) << "block " << i;
}

TEST(Solver2DFrameStackAllocatorTests, FullBufferThenOverflowUnderTemporaryLabel)
{
    auto stack = std::make_unique<b2FrameStackAllocator>(kSolverLabel);
    int64_t tempBefore = Live(kSolverTempLabel);
    int64_t ownBefore = Live(kSolverLabel);

    void* whole = stack->Push(b2FrameStackAllocator::kBufferSize);
    ASSERT_NE(whole, nullptr);
    // The address lies inside the allocator object itself, so the buffer is a member and pushes
    // into it cost no engine allocation.
    EXPECT_GE(static_cast<char*>(whole), reinterpret_cast<char*>(stack.get()));
    EXPECT_LT(static_cast<char*>(whole), reinterpret_cast<char*>(stack.get() + 1));
    EXPECT_EQ(stack->GetUsed(), b2FrameStackAllocator::kBufferSize);
    EXPECT_EQ(Live(kSolverTempLabel), tempBefore);

    // The buffer has no byte left, so even a one-byte push becomes an engine allocation of its
    // own.
    void* extra = stack->Push(1);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(Live(kSolverTempLabel), tempBefore + 1);
    EXPECT_EQ(Live(kSolverLabel), ownBefore);
    // The used count covers the buffer alone, while the allocation count adds the overflow block.
    EXPECT_EQ(stack->GetUsed(), b2FrameStackAllocator::kBufferSize);
    EXPECT_EQ(stack->GetAllocation(), b2FrameStackAllocator::kBufferSize + 1);

    stack->Pop(extra);
    EXPECT_EQ(Live(kSolverTempLabel), tempBefore);
    EXPECT_EQ(stack->GetUsed(), b2FrameStackAllocator::kBufferSize);
    stack->Pop(whole);
    EXPECT_EQ(stack->GetUsed(), 0);
    EXPECT_EQ(stack->GetAllocation(), 0);
    EXPECT_EQ(stack->GetMaxAllocation(), b2FrameStackAllocator::kBufferSize + 1);
}

TEST(Solver2DFrameStackAllocatorTests, BlocksFollowWithoutGapsAndPeakIsKept)
{
    auto stack = std::make_unique<b2FrameStackAllocator>(kSolverLabel);
    char* a = static_cast<char*>(stack->Push(3));
    char* b = static_cast<char*>(stack->Push(5));
    char* c = static_cast<char*>(stack->Push(7));
    // Sizes are not rounded up: the blocks start at offsets 0, 3 and 8 and end at 15, so callers
    // get no alignment beyond what their own sizes give.
    EXPECT_EQ(b - a, 3);
    EXPECT_EQ(c - b, 5);
    stack->Pop(c);
    stack->Pop(b);
    EXPECT_EQ(stack->GetAllocation(), 3);
    EXPECT_EQ(stack->GetMaxAllocation(), 15);
    // The push reuses offset 3, where b began. The total becomes 5, below the earlier peak of 15,
    // so the peak stays.
    char* d = static_cast<char*>(stack->Push(2));
    EXPECT_EQ(d, b);
    EXPECT_EQ(stack->GetMaxAllocation(), 15);
    stack->Pop(d);
    stack->Pop(a);
    EXPECT_EQ(stack->GetEntryCount(), 0);
}

TEST(Solver2DFrameStackAllocatorTests, MisuseAssertsAndChangesNothing)
{
    auto stack = std::make_unique<b2FrameStackAllocator>(kSolverLabel);
    std::vector<void*> blocks;
    // Four bytes per entry come to 128 in total, so it is the entry limit that is reached here.
    for (int k = 0; k < b2FrameStackAllocator::kMaxEntries; ++k)
        blocks.push_back(stack->Push(4));
    {
        LogCapture capture;
        EXPECT_EQ(stack->Push(4), nullptr);
        EXPECT_EQ(capture.Count("more than 32 blocks"), 1u);
    }
    EXPECT_EQ(stack->GetEntryCount(), 32);
    EXPECT_EQ(stack->GetAllocation(), 128);
    {
        LogCapture capture;
        // The refused pop must leave the top entry in place, or the reverse unwinding below would
        // fail at its first step.
        stack->Pop(blocks[3]);
        EXPECT_EQ(capture.Count("not the top one"), 1u);
    }
    EXPECT_EQ(stack->GetEntryCount(), 32);
    EXPECT_EQ(stack->GetUsed(), 128);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        stack->Pop(*it);
    EXPECT_EQ(stack->GetUsed(), 0);
    {
        LogCapture capture;
        // Popping an empty stack is reported with the same message and does not drive the counters
        // below zero.
        stack->Pop(blocks[0]);
        EXPECT_EQ(capture.Count("not the top one"), 1u);
    }
    EXPECT_EQ(stack->GetAllocation(), 0);
}

} // namespace
