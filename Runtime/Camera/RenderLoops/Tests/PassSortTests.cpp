#include "Runtime/Camera/RenderLoops/PassSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A record shaped like the depth pass's: two packed keys, a tie-breaker and the input position,
// which the predicate never reads (it shows how equal records were moved).
struct Record
{
    uint32_t shaderKey;
    uint32_t materialKey;
    int32_t materialIndex;
    int32_t position;
};

struct RecordLess
{
    int* comparisons = nullptr;
    bool operator()(const Record& a, const Record& b) const
    {
        if (comparisons)
            ++*comparisons;
        if (a.shaderKey != b.shaderKey)
            return a.shaderKey < b.shaderKey;
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        return a.materialIndex < b.materialIndex;
    }
};

std::vector<Record> SeededRecords(size_t count, uint32_t seed, uint32_t keyRange)
{
    std::mt19937 random(seed);
    std::vector<Record> records(count);
    for (size_t i = 0; i < count; ++i)
        records[i] = {uint32_t(random() % keyRange), uint32_t(random() % keyRange),
                      int32_t(random() % keyRange), int32_t(i)};
    return records;
}

bool SameKeys(const Record& a, const Record& b)
{
    return a.shaderKey == b.shaderKey && a.materialKey == b.materialKey && a.materialIndex == b.materialIndex;
}

// Exactly as many records as sorted, on the heap, so a scan past either end is caught by the
// address sanitizer.
std::unique_ptr<Record[]> ExactCopy(const std::vector<Record>& records)
{
    std::unique_ptr<Record[]> copy(new Record[records.size()]);
    std::copy(records.begin(), records.end(), copy.get());
    return copy;
}

void ExpectSortedLikeStd(std::vector<Record> records, int depth)
{
    std::vector<Record> expected = records;
    std::sort(expected.begin(), expected.end(), RecordLess{});
    std::unique_ptr<Record[]> sorted = ExactCopy(records);
    SortPassEntries(sorted.get(), sorted.get() + records.size(), depth, RecordLess{});
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_TRUE(SameKeys(sorted[i], expected[i])) << "record " << i << " of " << records.size();
    // Nothing lost or duplicated: every input position appears once.
    std::vector<int32_t> positions;
    for (size_t i = 0; i < records.size(); ++i)
        positions.push_back(sorted[i].position);
    std::sort(positions.begin(), positions.end());
    for (size_t i = 0; i < positions.size(); ++i)
        ASSERT_EQ(positions[i], int32_t(i));
}
} // namespace

TEST(PassSort, SortsLikeStdSortAtEverySize)
{
    struct Case
    {
        size_t count;
        uint32_t keyRange;
    };
    const Case cases[] = {{0, 10},   {1, 10},   {2, 10},  {31, 100},       {32, 100},   {33, 4},
                          {65, 100}, {66, 100}, {200, 3}, {1000, 1000000}, {10000, 50}, {10000, 1u << 30}};
    uint32_t seed = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " records, keys below " << c.keyRange);
        ExpectSortedLikeStd(SeededRecords(c.count, seed++, c.keyRange), int(c.count));
    }
}

TEST(PassSort, OrderedAndReversedInputs)
{
    for (size_t count : {32u, 100u, 5000u})
    {
        std::vector<Record> ascending(count);
        for (size_t i = 0; i < count; ++i)
            ascending[i] = {uint32_t(i / 3), 0, 0, int32_t(i)};
        std::vector<Record> descending(ascending.rbegin(), ascending.rend());
        for (size_t i = 0; i < count; ++i)
            descending[i].position = int32_t(i);
        ExpectSortedLikeStd(ascending, int(count));
        ExpectSortedLikeStd(descending, int(count));
    }
}

TEST(PassSort, NoRecordOrOneRecordIsNotCompared)
{
    int comparisons = 0;
    Record one = {5, 6, 7, 0};
    SortPassEntries(&one, &one, 10, RecordLess{&comparisons});
    SortPassEntries(&one, &one + 1, 10, RecordLess{&comparisons});
    EXPECT_EQ(comparisons, 0);
    EXPECT_TRUE(SameKeys(one, Record{5, 6, 7, 0}));
}

// An ordered range of 31 records is only insertion sorted: one comparison per neighbour pair. At 32
// a partition step comes first and costs more.
TEST(PassSort, InsertionSortUpTo31Records)
{
    for (size_t count : {31u, 32u})
    {
        std::vector<Record> records(count);
        for (size_t i = 0; i < count; ++i)
            records[i] = {uint32_t(i), 0, 0, int32_t(i)};
        int comparisons = 0;
        SortPassEntries(records.data(), records.data() + count, int(count), RecordLess{&comparisons});
        if (count == 31)
            EXPECT_EQ(comparisons, 30);
        else
            EXPECT_GT(comparisons, 31);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(records[i].position, int32_t(i));
    }
}

TEST(PassSort, EqualKeysKeepInputOrderUnderInsertionSort)
{
    std::vector<Record> records = SeededRecords(31, 11, 3);
    for (Record& r : records)
        r.materialKey = r.materialIndex = 0;
    std::vector<Record> expected = records;
    std::stable_sort(expected.begin(), expected.end(), RecordLess{});
    SortPassEntries(records.data(), records.data() + records.size(), 31, RecordLess{});
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].position, expected[i].position) << i;
}

// With no depth budget a range above 31 records goes straight to heap sort: equal records end in the
// heap sort's own arrangement, which neither insertion sort nor a partition step gives.
TEST(PassSort, ZeroBudgetHeapSorts)
{
    for (size_t count : {32u, 100u, 1000u})
    {
        std::vector<Record> records = SeededRecords(count, uint32_t(count), 4);
        for (Record& r : records)
            r.materialKey = r.materialIndex = 0;
        std::vector<Record> heapSorted = records;
        PassSortDetail::HeapSort(heapSorted.data(), heapSorted.data() + count, RecordLess{});
        std::vector<Record> budgetSorted = records;
        SortPassEntries(budgetSorted.data(), budgetSorted.data() + count, 0, RecordLess{});
        std::vector<Record> fullSorted = records;
        SortPassEntries(fullSorted.data(), fullSorted.data() + count, int(count), RecordLess{});
        bool sameAsHeap = true, sameAsFull = true;
        for (size_t i = 0; i < count; ++i)
        {
            ASSERT_TRUE(SameKeys(budgetSorted[i], fullSorted[i]));
            sameAsHeap = sameAsHeap && budgetSorted[i].position == heapSorted[i].position;
            sameAsFull = sameAsFull && budgetSorted[i].position == fullSorted[i].position;
        }
        EXPECT_TRUE(sameAsHeap) << count;
        EXPECT_FALSE(sameAsFull) << count;
    }
    ExpectSortedLikeStd(SeededRecords(10000, 3, 1u << 20), 0);
}

// Runs of records equal to the pivot (all of them, or most among a few others) stay within the
// range: the scans stop at the pivot and at the first record.
TEST(PassSort, RunsEqualToThePivotStayInRange)
{
    for (size_t count : {32u, 65u, 66u, 1000u})
    {
        std::vector<Record> allEqual(count, Record{9, 9, 9, 0});
        for (size_t i = 0; i < count; ++i)
            allEqual[i].position = int32_t(i);
        ExpectSortedLikeStd(allEqual, int(count));

        std::vector<Record> mostlyEqual = allEqual;
        mostlyEqual[0].shaderKey = 20;
        mostlyEqual[count / 2].shaderKey = 1;
        mostlyEqual[count - 1].shaderKey = 0;
        ExpectSortedLikeStd(mostlyEqual, int(count));
    }
}

TEST(PassSort, TenThousandSeededRecordsInStdSortOrder)
{
    ExpectSortedLikeStd(SeededRecords(10000, 20261231, 1u << 16), 10000);
}
