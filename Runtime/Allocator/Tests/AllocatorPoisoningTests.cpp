#include <gtest/gtest.h>

#include "Runtime/Allocator/AllocatorPoisoning.h"
#include "Runtime/Allocator/StackAllocator.h"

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
