/*
 * Exercises a table that hands out 32-bit handles, with a slot index in the low 24 bits and a
 * generation in the top 8. Freed slots form a list that starts at m_FreeHead; when the head equals
 * the number of entries, the list is empty and the next allocation appends a slot. Reusing a slot
 * raises its generation, which is how stale handles are told from live ones. The tests allocate
 * and free through the API, and some read or set the table's fields directly to reach states that
 * would be slow to build.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Utilities/HandleTable.h"
#include "Tests/LogCapture.h"

namespace
{

// Each test starts with a newly initialised table. TearDown also runs after tests that have
// already destroyed theirs, so HandleTableDestroy has to accept a second call.
class HandleTableTest : public ::testing::Test
{
protected:
    void SetUp() override { HandleTableInit(&m_Table, kMemDefault); }
    void TearDown() override { HandleTableDestroy(&m_Table); }

    HandleTable m_Table;
};

// Slot 0 is never handed out, which lets HandleTableAllocateIndex return 0 for failure. The head
// of 1 equals the size, so the first allocation appends slot 1.
TEST_F(HandleTableTest, InitReservesSlotZero)
{
    EXPECT_EQ(m_Table.m_Entries.size(), 1u);
    EXPECT_EQ(m_Table.m_Entries[0], 0x00FFFFFFu);
    EXPECT_EQ(m_Table.m_FreeHead, 1u);
    EXPECT_EQ(m_Table.m_Entries.get_memory_label(), kMemDefault);
}

TEST_F(HandleTableTest, ReuseBumpsGenerationAndInvalidatesOldHandle)
{
    const HandleTableHandle first = HandleTableAllocate(&m_Table);
    EXPECT_EQ(HandleTableGetIndex(first), 1u);
    EXPECT_EQ(HandleTableGetGeneration(first), 1u);
    EXPECT_TRUE(HandleTableIsValid(&m_Table, first));

    HandleTableFree(&m_Table, first);
    EXPECT_FALSE(HandleTableIsValid(&m_Table, first)) << "freed, not yet reused";

    const HandleTableHandle second = HandleTableAllocate(&m_Table);
    EXPECT_EQ(HandleTableGetIndex(second), 1u);
    EXPECT_EQ(HandleTableGetGeneration(second), 2u);
    EXPECT_TRUE(HandleTableIsValid(&m_Table, second));
    EXPECT_FALSE(HandleTableIsValid(&m_Table, first));
}

// The six allocations take slots 1 to 6. Slot 3 is freed before slot 5, so 5 comes back first,
// then 3, and then the table grows to slot 7.
TEST_F(HandleTableTest, FreedSlotsComeBackLastFreedFirst)
{
    std::vector<HandleTableHandle> handles;
    for (int i = 0; i < 6; ++i)
        handles.push_back(HandleTableAllocate(&m_Table));
    HandleTableFree(&m_Table, handles[2]); // slot 3
    HandleTableFreeIndex(&m_Table, 5);
    EXPECT_EQ(HandleTableGetIndex(HandleTableAllocate(&m_Table)), 5u);
    EXPECT_EQ(HandleTableGetIndex(HandleTableAllocate(&m_Table)), 3u);
    EXPECT_EQ(HandleTableGetIndex(HandleTableAllocate(&m_Table)), 7u) << "free list empty: a fresh slot";
}

TEST_F(HandleTableTest, WrongGenerationOnLiveSlotIsInvalid)
{
    const HandleTableHandle handle = HandleTableAllocate(&m_Table);
    const uint32_t index = HandleTableGetIndex(handle);
    // The live generation is 1, so 0, 2 and 255 are all wrong for this slot although the index is
    // right.
    for (uint32_t generation : {0u, 2u, 255u})
        EXPECT_FALSE(HandleTableIsValid(&m_Table, (generation << 24) | index)) << generation;
    EXPECT_TRUE(HandleTableIsValid(&m_Table, handle));
}

TEST_F(HandleTableTest, GenerationWrapsAfter256Reuses)
{
    const HandleTableHandle first = HandleTableAllocate(&m_Table);
    HandleTableHandle handle = first;
    // The first handle has generation 1, and 255 reuses bring it to 256, which is 0 in 8 bits. One
    // more reuse gives 1 again, so a handle kept that long compares equal to the new one.
    for (int reuse = 1; reuse < 256; ++reuse)
    {
        HandleTableFree(&m_Table, handle);
        handle = HandleTableAllocate(&m_Table);
        ASSERT_NE(handle, first) << "reuse " << reuse;
        ASSERT_EQ(HandleTableGetIndex(handle), 1u);
    }
    EXPECT_EQ(HandleTableGetGeneration(handle), 0u);
    HandleTableFree(&m_Table, handle);
    EXPECT_EQ(HandleTableAllocate(&m_Table), first);
}

TEST_F(HandleTableTest, GrowsAndFreeAllReturnsEverySlotOnce)
{
    constexpr uint32_t kCount = 5000;
    std::vector<HandleTableHandle> handles;
    for (uint32_t i = 1; i <= kCount; ++i)
    {
        handles.push_back(HandleTableAllocate(&m_Table));
        ASSERT_EQ(handles.back(), (1u << 24) | i);
    }
    // HandleTableFreeAll must skip this slot. Linking it a second time could hand slot 11 out
    // twice, which the set below would catch.
    HandleTableFree(&m_Table, handles[10]); // already free when FreeAll runs
    HandleTableFreeAll(&m_Table);
    for (HandleTableHandle handle : handles)
        ASSERT_FALSE(HandleTableIsValid(&m_Table, handle));

    std::set<uint32_t> indices;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        const HandleTableHandle handle = HandleTableAllocate(&m_Table);
        // Generation 2 throughout shows that freeing all slots, including the one freed earlier,
        // costs each just one step.
        ASSERT_EQ(HandleTableGetGeneration(handle), 2u);
        ASSERT_TRUE(indices.insert(HandleTableGetIndex(handle)).second) << "slot handed out twice";
    }
    EXPECT_EQ(*indices.begin(), 1u);
    EXPECT_EQ(*indices.rbegin(), kCount);
    EXPECT_EQ(m_Table.m_Entries.size(), kCount + 1) << "every slot reused before growing";
    EXPECT_EQ(HandleTableGetIndex(HandleTableAllocate(&m_Table)), kCount + 1);
}

TEST_F(HandleTableTest, AllocateIndexKeepsTheGenerationInTheTable)
{
    const uint32_t index = HandleTableAllocateIndex(&m_Table);
    EXPECT_EQ(index, 1u);
    // While a slot is in use, its entry is the full handle, so a caller holding only an index can
    // get the handle from there.
    EXPECT_TRUE(HandleTableIsValid(&m_Table, m_Table.m_Entries[index]));
    HandleTableFreeIndex(&m_Table, index);
    EXPECT_EQ(HandleTableAllocateIndex(&m_Table), 1u);
    EXPECT_EQ(HandleTableGetGeneration(m_Table.m_Entries[1]), 2u);
}

// A handle passes only if its index lies inside the table and the entry there matches. With one
// slot allocated the size is 2, so index 2 is the first one outside.
TEST_F(HandleTableTest, IsValidRejectsHandlesOutsideTheTable)
{
    const HandleTableHandle handle = HandleTableAllocate(&m_Table);
    struct Case
    {
        const char* what;
        HandleTableHandle handle;
    };
    const Case cases[] = {
        {"invalid handle", kHandleTableInvalidHandle},
        {"reserved slot word", 0x00FFFFFFu},
        {"reserved slot, generation 1", 0x01000000u},
        {"index just past the table", (1u << 24) | 2u},
        {"largest index", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(HandleTableIsValid(&m_Table, c.handle)) << c.what;
    EXPECT_FALSE(HandleTableIsValid(nullptr, handle));

    HandleTableDestroy(&m_Table);
    EXPECT_EQ(m_Table.m_FreeHead, 0xFFFFFFFFu);
    EXPECT_FALSE(HandleTableIsValid(&m_Table, handle));
}

// A refused free must change nothing but the log. Indices 0 and 99 make up the two "outside"
// messages, the repeated free gives "already free" and the null table gives the last one.
TEST_F(HandleTableTest, BadFreesAreRefusedAndLeaveTheFreeListIntact)
{
    const HandleTableHandle a = HandleTableAllocate(&m_Table);
    HandleTableAllocate(&m_Table);
    LogCapture capture;
    HandleTableFree(&m_Table, a);
    HandleTableFree(&m_Table, a); // double free
    HandleTableFreeIndex(&m_Table, 0);
    HandleTableFreeIndex(&m_Table, 99);
    HandleTableFree(nullptr, a);
    EXPECT_EQ(capture.Count("already free"), 1u);
    EXPECT_EQ(capture.Count("outside the handle table"), 2u);
    EXPECT_EQ(capture.Count("null"), 1u);

    EXPECT_EQ(HandleTableGetIndex(HandleTableAllocate(&m_Table)), 1u);
    // Slots 1 and 2 were taken and only 1 was freed, so after it is reused the list is empty and
    // slot 3 is appended. A double link would give 1 again.
    EXPECT_EQ(HandleTableGetIndex(HandleTableAllocate(&m_Table)), 3u) << "slot 1 must not come back twice";
}

TEST_F(HandleTableTest, AllocateFailsCleanlyWhenUnusable)
{
    LogCapture capture;
    EXPECT_EQ(HandleTableAllocate(nullptr), kHandleTableInvalidHandle);
    HandleTableDestroy(&m_Table);
    EXPECT_EQ(HandleTableAllocate(&m_Table), kHandleTableInvalidHandle);
    EXPECT_EQ(HandleTableAllocateIndex(&m_Table), 0u);
    HandleTableFreeAll(&m_Table);
    EXPECT_EQ(capture.Count("is null"), 1u);
    // The three messages come from HandleTableAllocate, HandleTableAllocateIndex and
    // HandleTableFreeAll on the destroyed table.
    EXPECT_EQ(capture.Count("not initialised"), 3u);

    // A destroyed table can be set up again, and it starts over at slot 1 with generation 1.
    HandleTableInitStub(&m_Table, kMemDefault);
    EXPECT_EQ(HandleTableAllocate(&m_Table), (1u << 24) | 1u);
}

TEST_F(HandleTableTest, FullTableRefusesToGrowPast24BitIndices)
{
    ASSERT_TRUE(m_Table.m_Entries.resize(kHandleTableMaxEntries));
    // Setting the head to the size makes the free list look empty, so the table is full without
    // millions of allocations.
    m_Table.m_FreeHead = uint32_t(kHandleTableMaxEntries);
    LogCapture capture;
    EXPECT_EQ(HandleTableAllocate(&m_Table), kHandleTableInvalidHandle);
    EXPECT_TRUE(capture.Contains("Handle table is full"));
    EXPECT_EQ(m_Table.m_Entries.size(), kHandleTableMaxEntries);

    // The last index that fits is still handed out and can be freed.
    m_Table.m_Entries.pop_back();
    // The head has to follow the smaller size, or it would no longer mark an empty list.
    m_Table.m_FreeHead = uint32_t(m_Table.m_Entries.size());
    const HandleTableHandle last = HandleTableAllocate(&m_Table);
    EXPECT_EQ(HandleTableGetIndex(last), kHandleTableIndexMask - 1);
    EXPECT_TRUE(HandleTableIsValid(&m_Table, last));
    HandleTableFree(&m_Table, last);
    EXPECT_EQ(m_Table.m_FreeHead, kHandleTableIndexMask - 1);
}

} // namespace
