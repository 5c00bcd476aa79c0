#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <random>
#include <vector>

#include "Runtime/Utilities/SlotIndexAllocator.h"
#include "Tests/LogCapture.h"

namespace
{

bool Bit(const SlotIndexBitSet& bits, uint32_t index)
{
    return (bits.m_Words[index / 32] >> (index % 32)) & 1u;
}

void SetOwnerBit(SlotIndexBitSet& bits, uint32_t index)
{
    bits.m_Words[index / 32] |= 1u << (index % 32);
    ++bits.m_Count;
}

std::vector<uint32_t> AllocateMany(SlotIndexAllocator& slots, int count)
{
    std::vector<uint32_t> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(slots.AllocateIndex());
    return indices;
}

TEST(SlotIndexAllocatorTest, FreshIndicesDoubleTheCapacityAndGrowArrays)
{
    SlotIndexAllocator slots;
    int* values = nullptr;
    const int onAllocate = 11, onFree = -1;
    ASSERT_TRUE(slots.RegisterArray(&values, &onAllocate, &onFree));
    EXPECT_EQ(values, nullptr);

    const size_t expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (uint32_t i = 0; i < std::size(expectedCapacity); ++i)
    {
        ASSERT_EQ(slots.AllocateIndex(), i);
        ASSERT_EQ(slots.GetCapacity(), expectedCapacity[i]) << "after index " << i;
        ASSERT_NE(values, nullptr);
        for (uint32_t j = 0; j <= i; ++j)
            ASSERT_EQ(values[j], onAllocate) << "element " << j << " lost when growing";
    }
    slots.FreeIndex(4);
    EXPECT_EQ(values[4], onFree);
    slots.UnregisterArray(&values);
    EXPECT_EQ(values, nullptr);
}

TEST(SlotIndexAllocatorTest, WithoutDelayLastFreedComesFirst)
{
    SlotIndexAllocator slots;
    AllocateMany(slots, 6);
    slots.FreeIndex(3);
    slots.FreeIndex(5);
    EXPECT_EQ(slots.AllocateIndex(), 5u);
    EXPECT_EQ(slots.AllocateIndex(), 3u);
    EXPECT_EQ(slots.AllocateIndex(), 6u);
}

TEST(SlotIndexAllocatorTest, ReuseDelayWaitsThenTakesTheOldest)
{
    SlotIndexAllocator slots;
    slots.SetReuseDelay(2);
    AllocateMany(slots, 6);
    slots.FreeIndex(1);
    slots.FreeIndex(2);
    EXPECT_EQ(slots.AllocateIndex(), 6u) << "two waiting: not reused yet";
    slots.FreeIndex(3);
    EXPECT_EQ(slots.AllocateIndex(), 1u) << "three waiting: the oldest";
    EXPECT_EQ(slots.AllocateIndex(), 7u);
    slots.FreeIndex(4);
    EXPECT_EQ(slots.AllocateIndex(), 2u);
    EXPECT_EQ(slots.GetFreeCount(), 2u);
}

// Long random runs against a plain model of the reuse order, so free-list compaction is exercised at every
// read position.
class SlotIndexReuseOrderTest : public ::testing::TestWithParam<size_t>
{
};

TEST_P(SlotIndexReuseOrderTest, MatchesModel)
{
    const size_t delay = GetParam();
    SlotIndexAllocator slots;
    slots.SetReuseDelay(delay);
    std::deque<uint32_t> waiting;
    std::vector<uint32_t> live;
    uint32_t next = 0;
    std::mt19937 random(1234 + unsigned(delay));
    for (int step = 0; step < 20000; ++step)
    {
        if (live.empty() || random() % 100 < 55)
        {
            uint32_t expected;
            if (waiting.size() > delay)
            {
                expected = delay == 0 ? waiting.back() : waiting.front();
                delay == 0 ? waiting.pop_back() : waiting.pop_front();
            }
            else
            {
                expected = next++;
            }
            ASSERT_EQ(slots.AllocateIndex(), expected) << "step " << step;
            live.push_back(expected);
        }
        else
        {
            const size_t pick = random() % live.size();
            const uint32_t index = live[pick];
            live[pick] = live.back();
            live.pop_back();
            slots.FreeIndex(index);
            waiting.push_back(index);
        }
        ASSERT_EQ(slots.GetFreeCount(), waiting.size());
    }
    EXPECT_EQ(slots.GetCount(), size_t(next));
}

INSTANTIATE_TEST_SUITE_P(Delays, SlotIndexReuseOrderTest,
                         ::testing::Values(size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{64}));

TEST(SlotIndexAllocatorTest, FlaggedBitSetTracksLiveIndices)
{
    SlotIndexAllocator slots;
    SlotIndexBitSet live, liveCountedByAllocator;
    ASSERT_TRUE(slots.RegisterBitSet(&live, true));
    ASSERT_TRUE(slots.RegisterBitSetCountingLive(&liveCountedByAllocator, true));
    EXPECT_EQ(live.m_Allocator, &slots);
    EXPECT_EQ(live.m_Words, nullptr);

    AllocateMany(slots, 40); // crosses a word boundary
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(Bit(live, i) && Bit(liveCountedByAllocator, i)) << i;
    EXPECT_FALSE(Bit(live, 40)) << "bits past the live indices start cleared";
    EXPECT_EQ(live.m_Count, 40u);
    EXPECT_EQ(slots.GetLiveFlaggedCount(), 40u);

    slots.FreeIndex(33);
    EXPECT_FALSE(Bit(live, 33));
    EXPECT_EQ(live.m_Count, 39u);
    EXPECT_EQ(slots.GetLiveFlaggedCount(), 39u);
    EXPECT_EQ(liveCountedByAllocator.m_Count, 0u) << "counted into the allocator, not the owner";

    slots.UnregisterBitSet(&live);
    EXPECT_EQ(live.m_Words, nullptr);
    EXPECT_EQ(live.m_Allocator, nullptr);
    slots.UnregisterBitSet(&liveCountedByAllocator);
}

TEST(SlotIndexAllocatorTest, UnflaggedBitSetIsClearedOnAllocateAndUncountedOnFree)
{
    SlotIndexAllocator slots;
    SlotIndexBitSet dirty;
    ASSERT_TRUE(slots.RegisterBitSet(&dirty, false));
    AllocateMany(slots, 3);
    EXPECT_FALSE(Bit(dirty, 0) || Bit(dirty, 1) || Bit(dirty, 2));
    SetOwnerBit(dirty, 1);
    SetOwnerBit(dirty, 2);
    slots.FreeIndex(1);
    slots.FreeIndex(0);
    EXPECT_EQ(dirty.m_Count, 1u) << "only the set bit is uncounted";
    EXPECT_FALSE(Bit(dirty, 1));
    EXPECT_EQ(slots.AllocateIndex(), 0u);
    EXPECT_EQ(slots.AllocateIndex(), 1u);
    EXPECT_FALSE(Bit(dirty, 1));
    EXPECT_TRUE(Bit(dirty, 2));
    slots.UnregisterBitSet(&dirty);
}

// Structures registered after indices were handed out get storage for the current capacity at once, with
// the live indices marked, so a fresh index within the capacity has somewhere to write.
TEST(SlotIndexAllocatorTest, LateRegistrationCoversExistingSlots)
{
    SlotIndexAllocator slots;
    AllocateMany(slots, 5); // capacity 8
    slots.FreeIndex(2);
    SlotIndexBitSet live;
    float* weights = nullptr;
    const float onAllocate = 1.0f, onFree = 0.0f;
    ASSERT_TRUE(slots.RegisterBitSet(&live, true));
    ASSERT_TRUE(slots.RegisterArray(&weights, &onAllocate, &onFree));
    ASSERT_NE(live.m_Words, nullptr);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(live.m_Count, 4u);
    const bool expectedLive[] = {true, true, false, true, true, false, false, false};
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Bit(live, i), expectedLive[i]) << i;
        EXPECT_EQ(weights[i], expectedLive[i] ? onAllocate : onFree) << i;
    }
    EXPECT_EQ(slots.AllocateIndex(), 2u);
    EXPECT_EQ(slots.AllocateIndex(), 5u); // fresh, within the capacity
    EXPECT_TRUE(Bit(live, 5));
    EXPECT_EQ(weights[5], onAllocate);
    EXPECT_EQ(live.m_Count, 6u);
    slots.UnregisterArray(&weights);
    slots.UnregisterBitSet(&live);
}

TEST(SlotIndexAllocatorTest, BadFreesAreRefusedAndNeverHandOutAnIndexTwice)
{
    SlotIndexAllocator slots;
    SlotIndexBitSet live;
    ASSERT_TRUE(slots.RegisterBitSet(&live, true));
    AllocateMany(slots, 3);
    slots.FreeIndex(1);
    LogCapture capture;
    slots.FreeIndex(1);  // twice
    slots.FreeIndex(3);  // within the capacity, never handed out
    slots.FreeIndex(77); // past the capacity
    EXPECT_EQ(capture.Count("not allocated"), 3u);
    EXPECT_EQ(live.m_Count, 2u);
    EXPECT_EQ(slots.AllocateIndex(), 1u);
    EXPECT_EQ(slots.AllocateIndex(), 3u);
    slots.UnregisterBitSet(&live);
}

TEST(SlotIndexAllocatorTest, BadRegistrationsAreRefused)
{
    SlotIndexAllocator slots, other;
    SlotIndexBitSet bits;
    int* values = nullptr;
    const int value = 0;
    LogCapture capture;
    EXPECT_FALSE(slots.RegisterBitSet(nullptr, true));
    ASSERT_TRUE(slots.RegisterBitSet(&bits, true));
    EXPECT_FALSE(other.RegisterBitSet(&bits, true)) << "one allocator per bit set";
    other.UnregisterBitSet(&bits);
    EXPECT_EQ(bits.m_Allocator, &slots);
    EXPECT_FALSE(slots.RegisterArray(0, reinterpret_cast<void**>(&values), &value, &value));
    EXPECT_FALSE(slots.RegisterArray<int>(&values, nullptr, &value));
    slots.UnregisterArray(&values);
    EXPECT_EQ(capture.Count("SlotIndexAllocator"), 6u);
    slots.UnregisterBitSet(&bits);
}

TEST(SlotIndexAllocatorTest, UnregisterMovesTheLastRegistrationIntoPlace)
{
    SlotIndexAllocator slots;
    int *a = nullptr, *b = nullptr, *c = nullptr;
    const int allocA = 1, allocB = 2, allocC = 3, freed = 0;
    ASSERT_TRUE(slots.RegisterArray(&a, &allocA, &freed));
    ASSERT_TRUE(slots.RegisterArray(&b, &allocB, &freed));
    ASSERT_TRUE(slots.RegisterArray(&c, &allocC, &freed));
    AllocateMany(slots, 2);
    slots.UnregisterArray(&a);
    EXPECT_EQ(a, nullptr);
    AllocateMany(slots, 3); // grows the remaining two
    EXPECT_EQ(b[4], allocB);
    EXPECT_EQ(c[4], allocC);
    EXPECT_EQ(c[0], allocC);
    slots.UnregisterArray(&c);
    slots.UnregisterArray(&b);
}

TEST(SlotIndexAllocatorTest, ResetStartsAgainFromZero)
{
    SlotIndexAllocator slots;
    SlotIndexBitSet live;
    ASSERT_TRUE(slots.RegisterBitSetCountingLive(&live, true));
    AllocateMany(slots, 20);
    slots.FreeIndex(7);
    slots.Reset();
    EXPECT_EQ(slots.GetCount(), 0u);
    EXPECT_EQ(slots.GetCapacity(), 0u);
    EXPECT_EQ(slots.GetFreeCount(), 0u);
    EXPECT_EQ(slots.GetLiveFlaggedCount(), 0u);
    EXPECT_FALSE(slots.IsAllocated(3));

    EXPECT_EQ(slots.AllocateIndex(), 0u) << "the freed 7 was forgotten";
    EXPECT_EQ(slots.GetCapacity(), 1u);
    EXPECT_EQ(slots.GetLiveFlaggedCount(), 1u);
    AllocateMany(slots, 20);
    EXPECT_EQ(slots.GetLiveFlaggedCount(), 21u);
    EXPECT_FALSE(Bit(live, 21));
    slots.UnregisterBitSet(&live);
}

TEST(SlotIndexAllocatorTest, DestructionReleasesStorageStillAttached)
{
    SlotIndexBitSet bits;
    double* values = nullptr;
    const double value = 2.5;
    {
        SlotIndexAllocator slots;
        ASSERT_TRUE(slots.RegisterBitSet(&bits, true));
        ASSERT_TRUE(slots.RegisterArray(&values, &value, &value));
        AllocateMany(slots, 3);
        ASSERT_NE(values, nullptr);
    }
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(bits.m_Words, nullptr);
}

} // namespace
