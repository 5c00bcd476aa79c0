/*
 * Exercises a plan that packs several arrays into one heap block and fills in the pointers to
 * them. Entries are added in order, each naming its pointer field either by absolute address or by
 * an offset inside an earlier parent entry. The plan keeps running offsets, a total size and the
 * largest alignment, and one allocate call then makes the block and stores the pointers. Init must
 * run before the first add and again after a failure, because one refused add blocks every later
 * allocation from that plan.
 */
#include "Runtime/Allocator/BlockAllocationPlan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using AllocatorTest::Address;
using AllocatorTest::Fill;
using AllocatorTest::Holds;

namespace
{
// The type itself needs no more than byte alignment, so the 4-byte alignment of its array comes
// from the number passed to the add call.
struct Item
{
    char bytes[24];
};

// Stricter aligned than Item, so the node array can need padding after the items, and the whole
// block must start on a 16-byte boundary.
struct alignas(16) Node
{
    char bytes[160];
};

// A header whose two array pointers are themselves placed inside the block.
struct Header
{
    Item* items;
    Node* nodes;
};

// An entry without a parent names its pointer field by this absolute address; a nested entry
// passes an offset in the same parameter instead, since its parent has no address until the block
// exists.
uintptr_t FieldAddress(void* field)
{
    return reinterpret_cast<uintptr_t>(field);
}

// The parameter is the element count of both nested arrays; 0 is included so that empty arrays are
// laid out too.
class BlockAllocationPlanNestedTest : public ::testing::TestWithParam<size_t>
{
};

TEST_P(BlockAllocationPlanNestedTest, NestedArraysFollowTheirParent)
{
    const size_t n = GetParam();
    // The plan holds the address of this local, so the variable has to stay alive until the
    // allocate call has written the block start into it.
    Header* header = nullptr;
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    ASSERT_TRUE(BlockAllocationPlanAdd(plan, FieldAddress(&header), kBlockAllocationNoParent, sizeof(Header),
                                       1, alignof(Header)));
    ASSERT_TRUE(BlockAllocationPlanAdd(plan, offsetof(Header, items), 0, sizeof(Item), n, 4));
    ASSERT_TRUE(BlockAllocationPlanAdd(plan, offsetof(Header, nodes), 0, sizeof(Node), n, 16));

    const size_t itemsOffset = sizeof(Header);
    // Rounds the end of the items up to 16. With 8-byte pointers the header takes 16 bytes: for n
    // = 1 the items end at 40 and the nodes start at 48, total 208; for n = 2 they end at 64,
    // already aligned, total 384; for n = 0 both arrays sit at 16 and the total is 16.
    const size_t nodesOffset = (itemsOffset + 24 * n + 15) / 16 * 16;
    ASSERT_EQ(plan.m_Entries.size(), 3u);
    EXPECT_EQ(plan.m_Entries[0].offset, 0u);
    EXPECT_EQ(plan.m_Entries[1].offset, itemsOffset);
    EXPECT_EQ(plan.m_Entries[2].offset, nodesOffset);
    EXPECT_EQ(plan.m_TotalSize, nodesOffset + 160 * n);
    EXPECT_EQ(plan.m_Alignment, 16u);

    void* block = BlockAllocationPlanAllocate(plan, kMemDefault);
    ASSERT_NE(block, nullptr);
    const uintptr_t start = Address(block);
    EXPECT_EQ(start % 16, 0u);
    EXPECT_EQ(Address(header), start);
    EXPECT_EQ(Address(header->items), start + itemsOffset);
    EXPECT_EQ(Address(header->nodes), start + nodesOffset);
    Fill(header->items, 24 * n, 1);
    Fill(header->nodes, 160 * n, 2);
    // Both arrays are written in full before the header is read again, so an array overlapping the
    // header would show up as a changed pointer.
    EXPECT_EQ(Address(header->items), start + itemsOffset);
    EXPECT_TRUE(Holds(header->items, 24 * n, 1));
    FREE_WITH_LABEL(kMemDefault, block);
}

INSTANTIATE_TEST_SUITE_P(Counts, BlockAllocationPlanNestedTest, ::testing::Values(0u, 1u, 2u, 5u));

// Null is the answer for a total of 0 as well as for a failed plan, so a caller cannot take null
// alone as a sign of failure.
TEST(BlockAllocationPlan, EmptyPlanAllocatesAndStoresNothing)
{
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    EXPECT_EQ(plan.m_TotalSize, 0u);
    EXPECT_EQ(plan.m_Alignment, 4u);
    EXPECT_EQ(BlockAllocationPlanAllocate(plan, kMemDefault), nullptr);
}

TEST(BlockAllocationPlan, AlignTo64RoundsSizeAndRaisesAlignment)
{
    int* values = nullptr;
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    // Ten 4-byte elements take 40 bytes, which the rounding below lifts to 64 along with the
    // alignment.
    ASSERT_TRUE(BlockAllocationPlanAdd(plan, FieldAddress(&values), kBlockAllocationNoParent, 4, 10, 4));
    BlockAllocationPlanAlignTo64(plan);
    EXPECT_EQ(plan.m_TotalSize, 64u);
    EXPECT_EQ(plan.m_Alignment, 64u);
    void* block = BlockAllocationPlanAllocate(plan, kMemDefault);
    ASSERT_EQ(static_cast<void*>(values), block);
    EXPECT_EQ(Address(block) % 64, 0u);
    FREE_WITH_LABEL(kMemDefault, block);
}

TEST(BlockAllocationPlan, CopyMovesTheOldContents)
{
    int old[3] = {7, 8, 9};
    int* values = old;
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    ASSERT_TRUE(
        BlockAllocationPlanAdd(plan, FieldAddress(&values), kBlockAllocationNoParent, sizeof(int), 5, 4));
    // The field still points at old, and that is where the 12 bytes are copied from; the plan is
    // told a byte count but no separate source. The new array has room for 20 bytes, and the two
    // extra ints have no promised value here.
    ASSERT_TRUE(BlockAllocationPlanSetCopySize(plan, 0, sizeof(old)));
    void* block = BlockAllocationPlanAllocate(plan, kMemDefault);
    ASSERT_EQ(static_cast<void*>(values), block);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[2], 9);
    FREE_WITH_LABEL(kMemDefault, block);
}

// Each bad description is refused when added and poisons the plan: the allocation that follows
// logs, allocates nothing and leaves every field untouched.
TEST(BlockAllocationPlan, BadDescriptionsFailWithALoggedError)
{
    struct Case
    {
        const char* name;
        uintptr_t field; // kOtherField = a pointer of the test's own
        ptrdiff_t parent;
        size_t elementSize, elementCount, alignment;
        const char* message;
    };
    // The address of the loop's own variable is not known when the table is built, so this marker
    // is swapped for it in each round.
    constexpr uintptr_t kOtherField = UINTPTR_MAX;
    // All cases are added behind an 8-byte root entry. In the offset case the product SIZE_MAX - 4
    // still fits by itself, and it is adding the offset 8 that wraps, to 3. In the missing parent
    // case index 1 would be the entry being added.
    const Case cases[] = {
        {"size overflow", kOtherField, kBlockAllocationNoParent, SIZE_MAX / 2, 3, 4,
         "overflow the block size"},
        {"offset overflow", 0, 0, 1, SIZE_MAX - 4, 4, "overflow the block size"},
        {"zero alignment", kOtherField, kBlockAllocationNoParent, 4, 1, 0,
         "alignment 0 is not a power of two"},
        {"odd alignment", kOtherField, kBlockAllocationNoParent, 4, 1, 12,
         "alignment 12 is not a power of two"},
        {"missing parent", kOtherField, 1, 4, 1, 4, "parent entry 1 does not exist"},
        {"negative parent", kOtherField, -2, 4, 1, 4, "parent entry -2 does not exist"},
        // A pointer at offset 4 of an 8-byte parent would run past it on this build.
        {"field outside parent", 4, 0, 4, 1, 4, "field offset 4 lies outside parent entry 0"},
        {"null absolute field", 0, kBlockAllocationNoParent, 4, 1, 4, "absolute field address is null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* root = nullptr;
        // Any known non-null value would do: other must still hold it at the end, which shows that
        // a refused entry's field was neither set nor cleared.
        void* sentinel = &root;
        void* other = sentinel;
        BlockAllocationPlan plan;
        BlockAllocationPlanInit(plan);
        // This entry is valid, so root staying null below proves that a later bad entry also holds
        // back the good ones before it.
        ASSERT_TRUE(BlockAllocationPlanAdd(plan, FieldAddress(&root), kBlockAllocationNoParent, 8, 1, 4));
        const uintptr_t field = c.field == kOtherField ? FieldAddress(&other) : c.field;
        LogCapture capture;
        EXPECT_FALSE(
            BlockAllocationPlanAdd(plan, field, c.parent, c.elementSize, c.elementCount, c.alignment));
        EXPECT_EQ(capture.Count(c.message), 1u);
        EXPECT_EQ(BlockAllocationPlanAllocate(plan, kMemDefault), nullptr);
        EXPECT_EQ(capture.Count("nothing allocated"), 1u);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(other, sentinel);
    }
}

TEST(BlockAllocationPlan, CopyRequestsAreChecked)
{
    void* root = nullptr;
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    ASSERT_TRUE(BlockAllocationPlanAdd(plan, FieldAddress(&root), kBlockAllocationNoParent, 16, 1, 8));
    ASSERT_TRUE(BlockAllocationPlanAdd(plan, 0, 0, 4, 4, 4));
    // Three refusals: 17 bytes exceed the 16 of entry 0; entry 1 is nested in a parent, and is
    // refused although 4 bytes would fit its 16; index 2 does not exist, which fails even for 0
    // bytes.
    for (auto [index, bytes] : {std::pair<size_t, size_t>{0, 17}, {1, 4}, {2, 0}})
    {
        LogCapture capture;
        EXPECT_FALSE(BlockAllocationPlanSetCopySize(plan, index, bytes));
        EXPECT_EQ(capture.Count("Block allocation plan: cannot copy"), 1u);
    }
    // Init makes a failed plan usable again.
    BlockAllocationPlanInit(plan);
    ASSERT_TRUE(BlockAllocationPlanAdd(plan, FieldAddress(&root), kBlockAllocationNoParent, 16, 1, 8));
    void* block = BlockAllocationPlanAllocate(plan, kMemDefault);
    EXPECT_EQ(root, block);
    FREE_WITH_LABEL(kMemDefault, block);
}
} // namespace
