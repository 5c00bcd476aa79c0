#pragma once
// SortPassEntries: the one in-place sort the depth, replacement, motion-vector and legacy deferred
// passes run over their prepared records, so that draws sharing state come together.
//
// Records are plain fixed-size values moved by whole copies; `less` is a strict "goes before"
// predicate (a functor, so the caller's context travels in it). The sort is an introspective
// quicksort: ninther pivots above 65 records, median of three below, a depth budget that shrinks to
// three quarters at every partition (the passes give the record count), heap sort of a part whose
// budget ran out and insertion sort of parts of 31 records or fewer. It is not stable: equal records
// keep their input order only when the whole range is insertion sorted.
//
// The function touches nothing but the range and may run on any thread; one sort per range at a time.

#include <cstddef>
#include <utility>

namespace PassSortDetail
{
// Parts of at most this many records are insertion sorted.
inline constexpr std::ptrdiff_t kInsertionMax = 31;
// Above this many records less one, the pivot is the median of three medians.
inline constexpr std::ptrdiff_t kNintherMin = 64;

template <typename Record>
inline void SwapRecords(Record* a, Record* b)
{
    Record t = *a;
    *a = *b;
    *b = t;
}

// Orders *a, *b, *c with at most three compare-and-swap steps: the median ends at b.
template <typename Record, typename Less>
inline void OrderThree(Record* a, Record* b, Record* c, const Less& less)
{
    if (less(*b, *a))
        SwapRecords(a, b);
    if (less(*c, *b))
    {
        SwapRecords(b, c);
        if (less(*b, *a))
            SwapRecords(a, b);
    }
}

// Leaves the pivot at last - 1.
template <typename Record, typename Less>
inline void ChoosePivot(Record* first, Record* last, const Less& less)
{
    const std::ptrdiff_t c = (last - first) - 1;
    Record* mid = first + c / 2;
    if (c > kNintherMin)
    {
        const std::ptrdiff_t s = c / 8;
        OrderThree(first, first + s, first + 2 * s, less);
        OrderThree(mid - s, mid, mid + s, less);
        OrderThree(last - 1 - 2 * s, last - 1 - s, last - 1, less);
        OrderThree(first + s, mid, last - 1 - s, less);
    }
    else
    {
        OrderThree(first, mid, last - 1, less);
    }
    SwapRecords(mid, last - 1);
}

// Partitions around the pivot at last - 1 and returns its final place. Both scans are bounded by the
// range, so runs equal to the pivot cannot carry them past its ends.
template <typename Record, typename Less>
inline Record* Partition(Record* first, Record* last, const Less& less)
{
    Record* pivot = last - 1;
    Record* i = first;
    Record* j = last - 2;
    for (;;)
    {
        while (i < pivot && less(*i, *pivot))
            ++i;
        while (j > first && less(*pivot, *j))
            --j;
        if (i >= j)
            break;
        SwapRecords(i, j);
        ++i;
        --j;
    }
    SwapRecords(i, pivot);
    return i;
}

template <typename Record, typename Less>
inline void SiftDown(Record* heap, std::ptrdiff_t root, std::ptrdiff_t count, const Less& less)
{
    for (;;)
    {
        std::ptrdiff_t child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(heap[child], heap[child + 1]))
            ++child;
        if (!less(heap[root], heap[child]))
            return;
        SwapRecords(heap + root, heap + child);
        root = child;
    }
}

template <typename Record, typename Less>
inline void HeapSort(Record* first, Record* last, const Less& less)
{
    const std::ptrdiff_t n = last - first;
    if (n < 2)
        return;
    for (std::ptrdiff_t root = (n - 2) / 2; root >= 0; --root)
        SiftDown(first, root, n, less);
    for (std::ptrdiff_t end = n - 1; end > 0; --end)
    {
        SwapRecords(first, first + end);
        SiftDown(first, 0, end, less);
    }
}

// Stable: a record moves only past predecessors it is less than.
template <typename Record, typename Less>
inline void InsertionSort(Record* first, Record* last, const Less& less)
{
    for (Record* k = first + 1; k < last; ++k)
    {
        if (!less(*k, *(k - 1)))
            continue;
        Record moving = *k;
        Record* j = k;
        do
        {
            *j = *(j - 1);
            --j;
        } while (j > first && less(moving, *(j - 1)));
        *j = moving;
    }
}
} // namespace PassSortDetail

// Sorts [first, last) into ascending order of less. depth is the partition budget (the passes give
// the record count); 0 heap sorts a range of more than 31 records at once.
template <typename Record, typename Less>
void SortPassEntries(Record* first, Record* last, int depth, const Less& less)
{
    using namespace PassSortDetail;
    while (depth > 0 && last - first > kInsertionMax)
    {
        ChoosePivot(first, last, less);
        Record* split = Partition(first, last, less);
        depth = depth / 2 + depth / 4;
        const std::ptrdiff_t leftCount = split - first;
        const std::ptrdiff_t rightCount = last - split - 1;
        if (leftCount < rightCount)
        {
            SortPassEntries(first, split, int(leftCount), less);
            first = split + 1;
        }
        else
        {
            SortPassEntries(split + 1, last, int(rightCount), less);
            last = split;
        }
    }
    if (last - first > kInsertionMax)
        HeapSort(first, last, less);
    else if (last - first >= 2)
        InsertionSort(first, last, less);
}
