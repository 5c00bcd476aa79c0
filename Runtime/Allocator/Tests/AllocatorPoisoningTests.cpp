#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/AllocatorPoisoning.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Tests/LogCapture.h"

// A freed temporary block stays with its stack; in sanitizer builds its bytes are poisoned until
// they are handed out again, so a stale use is caught at once. Elsewhere nothing is poisoned, which
// the same assertions check.
namespace
{
bool Poisoned(const void* block, size_t offset = 0)
{
    return IsAllocatorAddressPoisoned(static_cast<const char*>(block) + offset);
}
} // namespace

TEST(AllocatorPoisoning, FreedStackBlocksArePoisonedUntilHandedOutAgain)
{
    StackAllocator stack(4096, kMemTempOverflow, "TEST_POISON_STACK");
    char* below = static_cast<char*>(stack.Allocate(64, 16));
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    ASSERT_TRUE(stack.IsInsideBlock(below) && stack.IsInsideBlock(top));
    EXPECT_FALSE(Poisoned(below));
    EXPECT_FALSE(Poisoned(top, 63));
    EXPECT_EQ(Poisoned(top + 64 + 64), kAllocatorPoisoningEnabled) << "the free area above the top";

    stack.Deallocate(below); // out of order: only marked
    EXPECT_EQ(Poisoned(below), kAllocatorPoisoningEnabled);
    EXPECT_FALSE(Poisoned(top)) << "the live neighbour stays usable";

    char* grown = static_cast<char*>(stack.Reallocate(top, 128, 16)); // the top grows in place
    ASSERT_EQ(grown, top);
    EXPECT_FALSE(Poisoned(top, 127));
    ASSERT_EQ(stack.Reallocate(top, 32, 16), top);
    EXPECT_EQ(Poisoned(top, 64), kAllocatorPoisoningEnabled) << "the shrunk tail";

    stack.Deallocate(top); // pops both
    EXPECT_EQ(Poisoned(top), kAllocatorPoisoningEnabled);
    char* again = static_cast<char*>(stack.Allocate(64, 16));
    ASSERT_EQ(again, below) << "the stack hands the same memory out again";
    EXPECT_FALSE(Poisoned(again, 63));
    stack.Deallocate(again);
}

// The linear allocator is shared by threads: a freed allocation is poisoned until its block is
// reset and handed out again, and a free or realloc through a poisoned header is refused and logged.
TEST(AllocatorPoisoning, FreedLinearBlocksArePoisonedUntilTheirBlockIsReused)
{
    ThreadsafeLinearAllocator linear(4096, 1, false, "TEST_POISON_LINEAR");
    char* first = static_cast<char*>(linear.Allocate(100, 16));
    // Two 4-aligned neighbours of 10 bytes, the second freed while the first stays in use.
    char* kept = static_cast<char*>(linear.Allocate(10, 4));
    char* freed = static_cast<char*>(linear.Allocate(10, 4));
    ASSERT_TRUE(first != nullptr && kept != nullptr && freed != nullptr);
    ASSERT_TRUE(linear.OwnsPointer(first) && linear.OwnsPointer(freed));
    EXPECT_FALSE(Poisoned(first));
    EXPECT_FALSE(Poisoned(first, 99));
    EXPECT_EQ(Poisoned(freed, 64), kAllocatorPoisoningEnabled) << "the part of the block not handed out";

    // A freed allocation's whole granules are poisoned; a granule it shares with a neighbour is not.
    linear.Deallocate(freed);
    linear.Deallocate(first);
    EXPECT_EQ(Poisoned(first), kAllocatorPoisoningEnabled);
    EXPECT_EQ(Poisoned(first, 95), kAllocatorPoisoningEnabled);
    EXPECT_EQ(Poisoned(freed), kAllocatorPoisoningEnabled);
    EXPECT_EQ(Poisoned(freed - 4), kAllocatorPoisoningEnabled) << "its header";
    std::memset(kept, 0x5A, 10); // the live neighbour stays usable
    EXPECT_FALSE(Poisoned(kept, 9));

    {
        LogCapture capture;
        linear.Deallocate(first);
        EXPECT_EQ(linear.Reallocate(freed, 200, 4), nullptr);
        EXPECT_EQ(
            capture.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"),
            1u);
        EXPECT_EQ(
            capture.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Reallocate!"),
            1u);
    }
    EXPECT_EQ(linear.BlockSize(kept), 10u);
    EXPECT_EQ(kept[9], 0x5A);
    linear.Deallocate(kept);

    // The block emptied: a request that does not fit behind its used bytes resets it, and the bytes
    // are handed out from its start again, usable.
    char* again = static_cast<char*>(linear.Allocate(3900, 16));
    ASSERT_EQ(again, first);
    EXPECT_FALSE(Poisoned(again, 3899));
    EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);
    linear.Deallocate(again);
}
