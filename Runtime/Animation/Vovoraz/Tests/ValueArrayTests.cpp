/*
 * Exercises the creation, copying and filling of value arrays against small tables written out in
 * the tests. Description keeps the entries alive while a constant points at them, and that
 * constant goes to the function under test. A RecordingAllocator stands behind the calls, so the
 * tests can count requests, refuse memory on demand and see whether blocks were given back. The
 * last test also builds a skeleton and a pose to feed ValueArrayFromSkeletonPose.
 */
#include "Runtime/Animation/Vovoraz/ValueArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{

// The constant points into the buffer of entries, so entries must not grow or be reassigned once
// the constructor has run.
struct Description
{
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;

    explicit Description(std::vector<ValueConstant> values) : entries(std::move(values))
    {
        constant.m_Count = uint32_t(entries.size());
        constant.m_ValueArray.Set(entries.empty() ? nullptr : entries.data());
    }
};

} // namespace

TEST(ValueArray, CreatesOneValuePerEntryOfEachKind)
{
    // Ten entries but nine values: type 2 matches no kind and is dropped. The trigger is counted
    // with the bool, which gives two bools, and the floats at both ends of the table land in one
    // array of two.
    Description d({{1, kFloatParameterType, 0},
                   {2, kPositionValueType, 0},
                   {3, kQuaternionValueType, 0},
                   {4, kPositionValueType, 1},
                   {5, kIntParameterType, 0},
                   {6, kBoolParameterType, 0},
                   {7, kTriggerParameterType, 1},
                   {8, kScaleValueType, 0},
                   {9, 2, 0}, // indexes no array
                   {10, kFloatParameterType, 1}});
    RecordingAllocator allocator;
    ValueArray* values = CreateValueArray(d.constant, allocator);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(allocator.sizes.size(), 1u); // one block
    EXPECT_EQ(values->m_PositionCount, 2u);
    EXPECT_EQ(values->m_QuaternionCount, 1u);
    EXPECT_EQ(values->m_ScaleCount, 1u);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_IntCount, 1u);
    EXPECT_EQ(values->m_BoolCount, 2u);
    // Fresh values are neutral, not all zero: a rotation starts as the identity quaternion, while
    // positions and floats start at zero.
    EXPECT_TRUE(Near4(values->m_QuaternionValues[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Near3(values->m_PositionValues[1], {0, 0, 0, 0}));
    EXPECT_EQ(values->m_FloatValues[1], 0.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_PositionValues.Get()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_QuaternionValues.Get()) % 16, 0u);
    DestroyValueArray(values, allocator);
    // A single release is enough because the arrays lie in the same block as the record.
    EXPECT_TRUE(allocator.live.empty());

    // With no entries the block holds the record alone, so the array pointers stay null and the
    // counts are zero.
    Description empty({});
    ValueArray* none = CreateValueArray(empty.constant, allocator);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->m_FloatValues.IsNull());
    EXPECT_EQ(none->m_FloatCount, 0u);
    DestroyValueArray(none, allocator);
    // A null array must not reach the allocator, which would report a failure for a pointer it
    // never handed out.
    DestroyValueArray(nullptr, allocator);
}

TEST(ValueArray, ClonesTheFirstEntriesOfAConstant)
{
    Description d({{1, kFloatParameterType, 0}, {2, kPositionValueType, 0}, {3, kScaleValueType, 0}});
    RecordingAllocator allocator;
    for (auto copyOf : {&CloneValueArrayConstant, &CopyValueArrayConstant})
    {
        // Zero gives a copy without entries, 2 a true prefix, 3 the whole table, and 99 is cut
        // down to the 3 entries that exist.
        for (uint32_t count : {0u, 2u, 3u, 99u})
        {
            ValueArrayConstant* copy = copyOf(d.constant, count, allocator);
            ASSERT_NE(copy, nullptr);
            const uint32_t expected = count < 3 ? count : 3;
            ASSERT_EQ(copy->m_Count, expected);
            for (uint32_t i = 0; i < expected; ++i)
            {
                EXPECT_EQ(copy->m_ValueArray[i].m_ID, d.entries[i].m_ID);
                EXPECT_EQ(copy->m_ValueArray[i].m_Type, d.entries[i].m_Type);
            }
            // The copy must own its entries, so that it can outlive the source. For a count of
            // zero its pointer is null, which also differs.
            EXPECT_NE(copy->m_ValueArray.Get(), d.entries.data());
            DestroyValueArrayConstant(copy, allocator);
        }
    }
    EXPECT_TRUE(allocator.live.empty());
}

TEST(ValueArray, RefusedMemoryGivesNullAndALoggedError)
{
    Description d({{1, kFloatParameterType, 0}});
    RecordingAllocator allocator;
    // The allocator records a request before it compares, so the first one already makes 1 > 0 and
    // is refused.
    allocator.refuseFrom = 0;
    LogCapture log;
    EXPECT_EQ(CreateValueArray(d.constant, allocator), nullptr);
    EXPECT_EQ(CloneValueArrayConstant(d.constant, 1, allocator), nullptr);
    // One message from each of the two calls. Nothing needs destroying, since neither got a block.
    EXPECT_EQ(log.Count("out of memory"), 2u);
}

TEST(ValueArray, TakesASkeletonPoseIntoTheSlotsTheTableNames)
{
    Description d({{1, kPositionValueType, 0},
                   {2, kPositionValueType, 1},
                   {3, kQuaternionValueType, 0},
                   {4, kScaleValueType, 0}});
    RecordingAllocator allocator;
    ValueArray* values = CreateValueArray(d.constant, allocator);
    ASSERT_NE(values, nullptr);
    // A root with two children. Each node gets its own translation, rotation and scale below, so a
    // value written to the wrong slot shows up in the comparisons.
    TestSkeleton skeleton({-1, 0, 0});
    TestPose pose(skeleton.Get());
    pose[0] = MakeX({1, 2, 3, 0}, {0, 0, 1, 0}, {2, 2, 2, 0});
    pose[1] = MakeX({4, 5, 6, 0}, {1, 0, 0, 0}, {3, 3, 3, 0});
    pose[2] = MakeX({7, 8, 9, 0}, {0, 1, 0, 0}, {4, 4, 4, 0});
    // Node 0 to position 1 and scale 0; node 1 to position 0 and rotation 0; node 2 only to slots past
    // the arrays, which are skipped.
    const NodeBindingIndices table[3] = {{1, -1, 0}, {0, 0, -1}, {2, 1, 5}};
    ValueArrayFromSkeletonPose(pose.Get(), table, 3, *values);
    EXPECT_TRUE(Near3(values->m_PositionValues[0], {4, 5, 6, 0}));
    EXPECT_TRUE(Near3(values->m_PositionValues[1], {1, 2, 3, 0}));
    EXPECT_TRUE(Near4(values->m_QuaternionValues[0], {1, 0, 0, 0}));
    EXPECT_TRUE(Near3(values->m_ScaleValues[0], {2, 2, 2, 0}));
    DestroyValueArray(values, allocator);
}
