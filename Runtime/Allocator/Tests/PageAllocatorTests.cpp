/*
 * Exercises a page allocator that records its pages in a fixed table, checking sizes, exhaustion,
 * reuse and thread races. Each test builds its own allocator through MakeAllocator, requests
 * pages, then compares pointers, page contents, log entries or the memory manager's totals for
 * kMemRenderer. Those totals are shared by everything under the label, so tests compare them with
 * a value read at the start. Requests may run concurrently, while releases here happen on the main
 * thread with no workers running.
 */
#include "Runtime/Allocator/PageAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using AllocatorTest::Address;
using AllocatorTest::Fill;
using AllocatorTest::Holds;
using AllocatorTest::LabelBytes;

namespace
{
// The record is large (its page table), so tests keep it on the heap.
std::unique_ptr<PageAllocator> MakeAllocator(const char* name)
{
    // The caller owns the record, and destroying it also frees any pages it still holds, so tests
    // may end without a release.
    auto allocator = std::make_unique<PageAllocator>();
    // The name becomes the prefix of logged errors, which is why tests that match messages choose
    // it with care. The label decides which total the pages are charged to.
    PagedAllocatorInit(*allocator, name, kMemRenderer);
    return allocator;
}

TEST(PageAllocator, PagesAreAlignedDistinctAndFreedTogether)
{
    // Read before the allocator exists, so the final comparison after reset() covers its whole
    // lifetime.
    const size_t before = LabelBytes(kMemRenderer);
    auto allocator = MakeAllocator("Aligned");
    const size_t sizes[] = {1, 63, 64, 100, 0x8000, 0x12345};
    std::vector<void*> pages;
    for (size_t i = 0; i < std::size(sizes); ++i)
    {
        void* page = PageAllocatorAllocatePage(*allocator, sizes[i]);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Address(page) % kPageAllocatorPageAlignment, 0u) << sizes[i];
        // The index serves as the fill seed, giving each page its own pattern.
        Fill(page, sizes[i], static_cast<uint32_t>(i));
        pages.push_back(page);
    }
    // Checked only after all pages are filled: had two pages overlapped, the later fill would have
    // damaged the earlier pattern.
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(Holds(pages[i], sizes[i], static_cast<uint32_t>(i))) << sizes[i];
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), pages.size());

    PageAllocatorFreeAll(*allocator);
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), 0u);
    EXPECT_EQ(LabelBytes(kMemRenderer), before);

    // The table starts over at index 0.
    void* again = PageAllocatorAllocatePage(*allocator, 256);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(allocator->m_Pages[0], again);
    // The page just allocated is deliberately not released first, so the next check shows that
    // destruction returns its bytes.
    allocator.reset();
    EXPECT_EQ(LabelBytes(kMemRenderer), before);
}

TEST(PageAllocator, FullTableIsReportedAndEarlierPagesStayValid)
{
    auto allocator = MakeAllocator("RenderNodeQueue");
    std::vector<void*> pages;
    for (size_t i = 0; i < kPageAllocatorMaxPages; ++i)
    {
        void* page = PageAllocatorAllocatePage(*allocator, 16);
        ASSERT_NE(page, nullptr) << i;
        pages.push_back(page);
    }
    // Marks the first and last slots before the overflow, the places where a write past the table
    // or a wrapped index would most likely show.
    Fill(pages.front(), 16, 1);
    Fill(pages.back(), 16, 2);
    {
        LogCapture capture;
        EXPECT_EQ(PageAllocatorAllocatePage(*allocator, 16), nullptr);
        EXPECT_EQ(PageAllocatorAllocatePage(*allocator, 16), nullptr);
        // Two refused requests give two entries, so the error is logged on every failure and not
        // just the first.
        EXPECT_EQ(
            capture.Count("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"),
            2u);
    }
    // The raw counter goes up even for refused requests, so it ends two past the table size.
    // PageAllocatorGetPageCount caps it; code walking the table must use a capped count too, or it
    // would read beyond the last slot.
    EXPECT_EQ(allocator->m_PageCount.load(), kPageAllocatorMaxPages + 2);
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), kPageAllocatorMaxPages);
    EXPECT_TRUE(Holds(pages.front(), 16, 1));
    EXPECT_TRUE(Holds(pages.back(), 16, 2));

    PageAllocatorFreeAll(*allocator);
    // Succeeds only if the release resets the counter, which stood above the limit.
    EXPECT_NE(PageAllocatorAllocatePage(*allocator, 16), nullptr);
}

TEST(PageAllocator, BadSizesFailWithALoggedError)
{
    auto allocator = MakeAllocator("Sizes");
    {
        LogCapture capture;
        EXPECT_EQ(PageAllocatorAllocatePage(*allocator, 0), nullptr);
        EXPECT_EQ(capture.Count("Sizes Page Allocator: a page of 0 bytes was requested"), 1u);
        // A zero size is rejected before a slot is claimed, unlike the oversized request below,
        // which uses up slot 0.
        EXPECT_EQ(allocator->m_PageCount.load(), 0u);
    }
    {
        LogCapture capture;
        // So close to the top of size_t that adding padding can wrap: with 64 more bytes the sum
        // would come out as 55, and a tiny block could pass for a huge one.
        EXPECT_EQ(PageAllocatorAllocatePage(*allocator, SIZE_MAX - 8), nullptr);
        EXPECT_GE(capture.entries().size(), 1u);
    }
    // A failed page leaves an empty slot that free-all skips.
    void* page = PageAllocatorAllocatePage(*allocator, 32);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(allocator->m_Pages[1], page);
    PageAllocatorFreeAll(*allocator);
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), 0u);
}

// Threads race for table slots: with more requests than slots, exactly the table's worth succeed,
// every page is distinct, and the table holds exactly the pages handed out.
// A release that keeps pages leaves default-size pages for the next requests of that size (the same
// pages, in order, nothing new allocated), frees the others, and keeps untaken pages for later;
// FreeAll then frees every page, kept ones included.
TEST(PageAllocator, KeptPagesServeTheNextDefaultSizeRequestsAndAreFreedWithTheRest)
{
    auto allocator = MakeAllocator("Kept");
    // Counts allocations instead of bytes, so reusing a kept page leaves the number unchanged
    // while a new page adds one.
    auto live = [] { return GetMemoryManager().GetLiveAllocationCount(kMemRenderer); };
    const size_t start = live();
    void* a = PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize);
    void* b = PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize);
    void* large = PageAllocatorAllocatePage(*allocator, 2 * kPagedBufferDefaultPageSize);
    ASSERT_TRUE(a != nullptr && b != nullptr && large != nullptr);
    PageAllocatorFreeAllKeeping(*allocator, 1);
    EXPECT_EQ(live(), start + 1) << "the first default-size page kept, the rest freed";
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), 0u);

    // Requested while a kept page is waiting, to show that a smaller request doesn't consume it.
    void* small = PageAllocatorAllocatePage(*allocator, 100);
    void* c = PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize);
    void* d = PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize);
    EXPECT_EQ(c, a) << "a kept page serves the next request of its size";
    EXPECT_NE(d, a);
    EXPECT_NE(small, a) << "other sizes never take a kept page";
    // One kept page plus two new ones: small and d were allocated, c was not.
    EXPECT_EQ(live(), start + 3);
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), 3u);

    // The limit of 8 is an upper bound. Of the three pages only a and d have the default size, so
    // small is freed and two remain.
    PageAllocatorFreeAllKeeping(*allocator, 8);
    EXPECT_EQ(live(), start + 2);
    // Pages nobody took stay kept through another release, and are handed out in order.
    PageAllocatorFreeAllKeeping(*allocator, 8);
    EXPECT_EQ(live(), start + 2);
    EXPECT_EQ(PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize), a);
    EXPECT_EQ(PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize), d);
    EXPECT_EQ(live(), start + 2);
    void* fresh = PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize);
    EXPECT_TRUE(fresh != a && fresh != d);
    EXPECT_EQ(live(), start + 3);
    // A lower limit frees the kept pages past it.
    PageAllocatorFreeAllKeeping(*allocator, 3);
    // a, d and fresh all fit within the limit of 3; the next call, with 1, frees two of them.
    EXPECT_EQ(live(), start + 3);
    PageAllocatorFreeAllKeeping(*allocator, 1);
    EXPECT_EQ(live(), start + 1);
    PageAllocatorFreeAll(*allocator);
    EXPECT_EQ(live(), start);
    EXPECT_EQ(allocator->m_KeptCount, 0u);
}

// Kept pages requested from several threads at once each go to one taker.
TEST(PageAllocator, ConcurrentRequestsTakeEachKeptPageOnce)
{
    auto allocator = MakeAllocator("KeptStress");
    for (size_t i = 0; i < kPageAllocatorMaxKeptPages; ++i)
        ASSERT_NE(PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize), nullptr);
    // Copied before the release, because the table starts over afterwards and later requests
    // overwrite its slots.
    std::vector<void*> kept(allocator->m_Pages, allocator->m_Pages + kPageAllocatorMaxKeptPages);
    PageAllocatorFreeAllKeeping(*allocator, kPageAllocatorMaxKeptPages);
    constexpr size_t kThreads = 4;
    // Four threads at half the kept count each make about twice as many requests as there are kept
    // pages, so the supply runs out mid-race and the rest must be new allocations.
    constexpr size_t kPerThread = kPageAllocatorMaxKeptPages / 2;
    // Sized before any thread starts, so each thread appends to its own element without a lock and
    // the outer vector never reallocates.
    std::vector<std::vector<void*>> got(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (size_t i = 0; i < kPerThread; ++i)
                    got[t].push_back(PageAllocatorAllocatePage(*allocator, kPagedBufferDefaultPageSize));
            });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<void*> all;
    for (const std::vector<void*>& pages : got)
        all.insert(all.end(), pages.begin(), pages.end());
    // Both adjacent_find, which sees only neighbouring duplicates, and binary_search below depend
    // on this order.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no page handed out twice";
    size_t reused = 0;
    for (void* page : kept)
        reused += std::binary_search(all.begin(), all.end(), page) ? 1 : 0;
    EXPECT_EQ(reused, kPageAllocatorMaxKeptPages) << "every kept page was taken";
    EXPECT_EQ(PageAllocatorGetPageCount(*allocator), kThreads * kPerThread);
}

// Far more requests than slots are made, so threads also collide at the point where the table
// fills up.
TEST(PageAllocator, ConcurrentRequestsTakeEachSlotOnce)
{
    constexpr size_t kThreads = 8;
    constexpr size_t kPerThread = 1100;
    // Keeps the test meaningful if the table grows: 8 * 1100 = 8800 requests must exceed it, or no
    // request would be refused.
    static_assert(kThreads * kPerThread > kPageAllocatorMaxPages);
    auto allocator = MakeAllocator("Stress");
    std::vector<std::vector<std::pair<void*, uint32_t>>> got(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (size_t i = 0; i < kPerThread; ++i)
                {
                    // Null is an expected result here, since requests arriving after the table is
                    // full are refused.
                    if (void* page = PageAllocatorAllocatePage(*allocator, 48))
                    {
                        // Unique across threads because i stays below kPerThread: thread 2 at i =
                        // 5 gets 2 * 1100 + 5 = 2205.
                        const uint32_t seed = static_cast<uint32_t>(t * kPerThread + i);
                        Fill(page, 48, seed);
                        got[t].emplace_back(page, seed);
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<void*> all;
    for (size_t t = 0; t < kThreads; ++t)
    {
        for (const auto& [page, seed] : got[t])
        {
            // Verified after the join, so a page shared by two threads would show the wrong seed's
            // pattern for one of them.
            EXPECT_TRUE(Holds(page, 48, seed)) << seed;
            all.push_back(page);
        }
    }
    ASSERT_EQ(all.size(), kPageAllocatorMaxPages);
    std::vector<void*> table(allocator->m_Pages, allocator->m_Pages + kPageAllocatorMaxPages);
    std::sort(all.begin(), all.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // Slot order depends on thread timing, so both lists are sorted and compared as sets.
    EXPECT_EQ(all, table);
    // Refused requests count as well, so a total of exactly 8800 shows that no increment was lost
    // between threads.
    EXPECT_EQ(allocator->m_PageCount.load(), kThreads * kPerThread);
}
} // namespace
