/*
 * Checks the mapping between pairs of file index and path ID and instance IDs, in both directions.
 * IDs come either from entries made on first request, two above the highest so far, or from a
 * preallocated range where they are computed without an entry. Each test starts with a Remapper of
 * its own, so the literal IDs count up from an empty one, whose first ID is 2.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Serialize/Remapper.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(Remapper, SamePairGivesSameIDAndNewPairsStepByTwo)
{
    Remapper remapper;
    const int32_t first = remapper.GlobalToInstanceID({3, 7});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(remapper.GlobalToInstanceID({3, 7}), first);
    EXPECT_EQ(remapper.GlobalToInstanceID({3, 8}), first + 2);
    EXPECT_EQ(remapper.GlobalToInstanceID({4, 7}), first + 4);
    // File index -1 yields 0 and adds no entry, so the count below stays at the three real pairs.
    EXPECT_EQ(remapper.GlobalToInstanceID({-1, 7}), 0);
    EXPECT_EQ(remapper.GetMappedCount(), 3u);

    GlobalIdentifier back;
    ASSERT_TRUE(remapper.InstanceIDToGlobal(first + 2, back));
    EXPECT_EQ(back, (GlobalIdentifier{3, 8}));
}

TEST(Remapper, RemovedPairGetsANewIDAndUnknownIDsAreReported)
{
    Remapper remapper;
    const int32_t id = remapper.GlobalToInstanceID({0, 1});
    remapper.GlobalToInstanceID({0, 2});
    remapper.RemoveInstanceID(id);
    remapper.RemoveInstanceID(12345); // unknown: nothing happens

    // Starts with other values, so the test can see that a failed lookup resets the output.
    GlobalIdentifier back{5, 5};
    EXPECT_FALSE(remapper.InstanceIDToGlobal(id, back));
    EXPECT_EQ(back, GlobalIdentifier{});
    // IDs 2 and 4 were handed out, so the next is 6 although 2 was released.
    EXPECT_EQ(remapper.GlobalToInstanceID({0, 1}), 6); // never reused
}

TEST(Remapper, BatchFillsIdentifiersZeroesUnknownAndSorts)
{
    Remapper remapper;
    // The IDs are b = 2, a = 4 and c = 6, while the pairs order as a, c, b. Sorting by instance ID
    // would therefore give a different result.
    const int32_t b = remapper.GlobalToInstanceID({2, 9});
    const int32_t a = remapper.GlobalToInstanceID({1, 50});
    const int32_t c = remapper.GlobalToInstanceID({2, -3});
    dynamic_array<BatchRecord> batch(kMemTempAlloc);
    for (int32_t id : {b, 999, a, c})
    {
        BatchRecord record;
        record.instanceID = id;
        batch.push_back(record);
    }
    remapper.BatchToGlobal(batch, true);
    ASSERT_EQ(batch.size(), 4u);
    EXPECT_EQ(batch[0].instanceID, 0); // unknown sorts first with file index -1
    EXPECT_EQ(batch[0].identifier, GlobalIdentifier{});
    EXPECT_EQ(batch[1].instanceID, a);
    EXPECT_EQ(batch[2].instanceID, c); // negative path IDs order as signed numbers
    EXPECT_EQ(batch[3].instanceID, b);
}

TEST(Remapper, PreallocatedRangeMapsArithmeticallyWithoutEntries)
{
    Remapper remapper;
    remapper.SetHighestInstanceID(10);
    // Path ID p of file 4 maps to 12 + 2 * p, so 5 gives 22 and 0 gives 12. In reverse, ID 16
    // gives (16 - 12) / 2 = 2. The highest ID moves to the end of the range, so entries made later
    // start at 24.
    remapper.SetPreallocatedRange(4, 12, 22);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 22);
    EXPECT_EQ(remapper.GlobalToInstanceID({4, 5}), 22);
    EXPECT_EQ(remapper.GlobalToInstanceID({4, 0}), 12);
    EXPECT_EQ(remapper.GetMappedCount(), 0u);
    GlobalIdentifier back;
    ASSERT_TRUE(remapper.InstanceIDToGlobal(16, back));
    EXPECT_EQ(back, (GlobalIdentifier{4, 2}));

    // A path ID outside the range must not alias a range ID: it goes through the maps, above it.
    EXPECT_EQ(remapper.GlobalToInstanceID({4, 100}), 24);
    EXPECT_EQ(remapper.GlobalToInstanceID({4, -1}), 26);
    // Clearing ends only the computed mapping: ID 16 becomes unknown, while path ID 100 keeps its
    // entry with ID 24.
    remapper.ClearPreallocatedRange();
    EXPECT_FALSE(remapper.HasPreallocatedRange());
    EXPECT_FALSE(remapper.InstanceIDToGlobal(16, back));
    EXPECT_EQ(remapper.GlobalToInstanceID({4, 100}), 24);
}

TEST(Remapper, PreallocationOnlyWhenTheRangeFits)
{
    struct Case
    {
        int32_t highest;
        int64_t lowest;
        int64_t largest;
        bool fits;
    };
    // With lowest 0 the range ends at highest + 2 + 2 * largest: 10 and 5 give 22. From highest 0,
    // a largest of (max - 2) / 2 still stays within the limit and max / 2 goes past it. Doubling
    // INT64_MAX overflows even 64 bits, so the path ID has to be bounded before it is multiplied.
    const Case cases[] = {
        {10, 0, 5, true},
        {0, 0, 0, true},
        {0, 0, (int64_t(kMaxPersistentInstanceID) - 2) / 2, true},
        {0, 0, int64_t(kMaxPersistentInstanceID) / 2, false},
        {INT32_MAX - 10, 0, 4, false},
        {10, -1, 5, false},
        {10, 0, int64_t(1) << 40, false},
        {10, 0, INT64_MAX, false},
        {10, 0, 0x100000001LL, false}, // low word 1: the 32-bit form would alias path ID 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(Remapper::CanPreallocate(c.highest, c.lowest, c.largest), c.fits)
            << c.highest << " " << c.lowest << " " << c.largest;
}

TEST(Remapper, ExhaustedIDSpaceGivesZeroWithAnError)
{
    Remapper remapper;
    // One below the limit, so a step of two would pass it. The request must return 0 and leave no
    // entry behind.
    remapper.SetHighestInstanceID(kMaxPersistentInstanceID - 1);
    LogCapture capture;
    EXPECT_EQ(remapper.GlobalToInstanceID({0, 1}), 0);
    EXPECT_EQ(capture.Count("No persistent instance ID is left"), 1u);
    EXPECT_EQ(remapper.GetMappedCount(), 0u);
}
} // namespace
