/*
 * Tests how key and vector arrays are resized and copied, above all the capacity they end up with.
 * The resize functions share one growth rule, so a single table drives the filling, the
 * uninitialized and the Vector3f variant. The other tests cover arrays that borrow their storage
 * and the label and capacity a copy receives.
 */
#include "Runtime/Math/CurveArrays.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Reserving first makes the capacity exactly the one asked for, provided it is not below the size.
// Times and values start at 1 and 10, so a kept key cannot be mistaken for a default one.
dynamic_array<Keyframe> KeysWithCapacity(size_t size, size_t capacity)
{
    dynamic_array<Keyframe> keys(kMemAnimation);
    keys.reserve(capacity);
    for (size_t i = 0; i < size; ++i)
        keys.push_back(CurveKeyInit(float(i + 1), float(10 * (i + 1))));
    return keys;
}
} // namespace

TEST(CurveArrays, KeyResizeGrowsByTheSharedRuleAndAddsDefaultKeys)
{
    struct Case
    {
        size_t size, capacity, newSize;
        bool exact;
        size_t wantCapacity;
    };
    // For 3 of 3 growing to 4, the new size is below 2 × 3, so the capacity becomes 6, or 4 when
    // exact. A request that fits, such as 5 in 8, leaves the capacity as it is.
    const Case cases[] = {
        {2, 2, 5, false, 5}, // 5 >= 2 × 2: to the size
        {3, 3, 4, false, 6}, // else twice the capacity
        {3, 3, 4, true, 4},  {0, 0, 1, false, 1}, {2, 8, 5, false, 8}, {4, 4, 2, false, 4}, // never shrinks
        {2, 2, 4, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.size << " of " << c.capacity << " to " << c.newSize << " exact " << c.exact);
        dynamic_array<Keyframe> keys = KeysWithCapacity(c.size, c.capacity);
        ASSERT_EQ(keys.capacity(), c.capacity);
        ASSERT_TRUE(KeyframeArrayResize(keys, c.newSize, c.exact));
        EXPECT_EQ(keys.size(), c.newSize);
        EXPECT_EQ(keys.capacity(), c.wantCapacity);
        for (size_t i = 0; i < c.newSize; ++i)
        {
            const Keyframe& k = keys[i];
            if (i < c.size)
            {
                EXPECT_EQ(k.time, float(i + 1));
                EXPECT_EQ(k.value, float(10 * (i + 1)));
                continue;
            }
            EXPECT_EQ(k.time, 0.0f);
            EXPECT_EQ(k.value, 0.0f);
            EXPECT_EQ(k.inSlope, 0.0f);
            EXPECT_EQ(k.outSlope, 0.0f);
            EXPECT_EQ(k.weightedMode, 0);
            uint32_t bits;
            std::memcpy(&bits, &k.inWeight, 4);
            EXPECT_EQ(bits, 0x3EAAAAABu);
            std::memcpy(&bits, &k.outWeight, 4);
            EXPECT_EQ(bits, 0x3EAAAAABu);
        }

        dynamic_array<Keyframe> raw = KeysWithCapacity(c.size, c.capacity);
        // Only the capacity is checked, because the contents of the added keys are indeterminate
        // and must not be read.
        ASSERT_TRUE(KeyframeArrayResizeUninitialized(raw, c.newSize, c.exact));
        EXPECT_EQ(raw.capacity(), c.wantCapacity);

        dynamic_array<Vector3f> positions(kMemDefault);
        positions.reserve(c.capacity);
        positions.resize(c.size);
        ASSERT_TRUE(Vector3fArrayResizeUninitialized(positions, c.newSize, c.exact));
        EXPECT_EQ(positions.size(), c.newSize);
        EXPECT_EQ(positions.capacity(), c.wantCapacity);
    }
}

TEST(CurveArrays, BorrowedKeysAreCopiedBeforeTheyGrow)
{
    Keyframe outside[2] = {CurveKeyInit(1.0f, 2.0f), CurveKeyInit(3.0f, 4.0f)};
    dynamic_array<Keyframe> keys(kMemAnimation);
    // The array now points at stack memory it does not own and cannot reallocate. Growing must
    // first move the keys into storage of its own and leave the outside ones unchanged.
    keys.assign_external(outside, outside + 2);
    ASSERT_TRUE(KeyframeArrayResize(keys, 3, false));
    EXPECT_TRUE(keys.owns_data());
    EXPECT_NE(keys.data(), outside);
    EXPECT_EQ(keys[1].value, 4.0f);
    EXPECT_EQ(keys[2].value, 0.0f);
    EXPECT_EQ(outside[1].value, 4.0f);
}

TEST(CurveArrays, CopiesTakeTheSourceLabelAndExactlyItsSize)
{
    const dynamic_array<Keyframe> empty(kMemAnimation);
    const dynamic_array<Keyframe> emptyCopy(empty);
    // Copying an empty array allocates nothing.
    EXPECT_EQ(emptyCopy.data(), nullptr);
    EXPECT_EQ(emptyCopy.capacity(), 0u);

    const dynamic_array<Keyframe> source = KeysWithCapacity(3, 8);
    const dynamic_array<Keyframe> copy(source);
    EXPECT_EQ(copy.size(), 3u);
    // The spare room for five more keys is not carried over: 3 of 8 becomes 3 of 3.
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_NE(copy.data(), source.data());
    EXPECT_EQ(std::memcmp(copy.data(), source.data(), 3 * sizeof(Keyframe)), 0);
    EXPECT_EQ(copy.get_memory_label().identifier, kMemAnimation.identifier);
}
