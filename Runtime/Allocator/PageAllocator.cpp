/*
 * Serves page requests from a fixed table without a lock: an atomic counter gives each request its
 * own slot, so concurrent takers do not write the same entry. Default-size requests are met first
 * from pages kept by an earlier release, then from the labelled allocator. A release walks the
 * table, frees or keeps each page and resets the counters. The table entries themselves are plain
 * pointers, so callers must synchronise with the allocating threads before they release.
 */
#include "Runtime/Allocator/PageAllocator.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The limit is printed as the engine's reports print byte counts ("256.0 MB").
void ReportTableFull(const PageAllocator& allocator)
{
    // The table limits the number of pages, not their bytes: 8192 pages of 32768 bytes give the
    // 256 MB printed, whatever sizes were requested.
    const core::string limit = FormatBytes(static_cast<int64_t>(kPageAllocatorMaxMemory));
    ErrorStringMsg("%s Page Allocator out of memory. Maximum allowed memory: %s", allocator.m_Name,
                   limit.c_str());
}
} // namespace

PageAllocator::~PageAllocator()
{
    PageAllocatorFreeAll(*this);
}

void PagedAllocatorInit(PageAllocator& allocator, const char* name, MemLabelId label)
{
    allocator.m_Name = name != nullptr ? name : "";
    allocator.m_Label = label;
    allocator.m_PageCount.store(0, std::memory_order_relaxed);
}

void* PageAllocatorAllocatePage(PageAllocator& allocator, size_t size)
{
    if (size == 0)
    {
        ErrorStringMsg("%s Page Allocator: a page of 0 bytes was requested", allocator.m_Name);
        return nullptr;
    }
    // Not taken back when the request fails, so the counter can pass the table size; a failed
    // allocation leaves a null entry that the release skips.
    const size_t index = allocator.m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kPageAllocatorMaxPages)
    {
        ReportTableFull(allocator);
        return nullptr;
    }
    void* page = nullptr;
    if (size == kPagedBufferDefaultPageSize)
    {
        // Each kept page goes to exactly one taker (the index is taken atomically).
        const size_t kept = allocator.m_KeptTaken.fetch_add(1, std::memory_order_relaxed);
        // With 2 kept pages the third taker reads 2 here and goes on to a new allocation.
        if (kept < allocator.m_KeptCount)
        {
            page = allocator.m_KeptPages[kept];
            allocator.m_KeptPages[kept] = nullptr;
        }
    }
    if (page == nullptr)
        page = AllocateWithLabel(size, kPageAllocatorPageAlignment, allocator.m_Label, kAllocateOptionNone,
                                 __FILE__, __LINE__);
    // An atomic OR, because 64 neighbouring slots share a word: slot 70 is bit 6 of word 1.
    if (page != nullptr && size == kPagedBufferDefaultPageSize)
        allocator.m_DefaultSized[index / 64].fetch_or(uint64_t(1) << (index % 64), std::memory_order_relaxed);
    allocator.m_Pages[index] = page;
    return page;
}

namespace
{
// The kept pages no request took, moved to the front; their count.
size_t CompactKeptPages(PageAllocator& allocator)
{
    // Takers go on counting after the kept pages run out, hence the clamp.
    const size_t taken =
        std::min(allocator.m_KeptTaken.load(std::memory_order_relaxed), allocator.m_KeptCount);
    size_t left = 0;
    for (size_t i = taken; i < allocator.m_KeptCount; ++i)
    {
        void* page = allocator.m_KeptPages[i];
        // Cleared before the write below, since both are the same entry when nothing was taken.
        // With 5 kept and 2 taken, entries 2 to 4 move to 0 to 2.
        allocator.m_KeptPages[i] = nullptr;
        allocator.m_KeptPages[left++] = page;
    }
    allocator.m_KeptCount = left;
    allocator.m_KeptTaken.store(0, std::memory_order_relaxed);
    return left;
}

// Frees the table's pages, or keeps the default-size ones while fewer than keepLimit are kept; the
// table is empty afterwards.
void ReleaseTablePages(PageAllocator& allocator, size_t keepLimit)
{
    const size_t count = PageAllocatorGetPageCount(allocator);
    for (size_t i = 0; i < count; ++i)
    {
        void* page = allocator.m_Pages[i];
        allocator.m_Pages[i] = nullptr;
        const bool defaultSized =
            (allocator.m_DefaultSized[i / 64].load(std::memory_order_relaxed) >> (i % 64) & 1u) != 0;
        if (page != nullptr && defaultSized && allocator.m_KeptCount < keepLimit)
            allocator.m_KeptPages[allocator.m_KeptCount++] = page;
        else if (page != nullptr)
            FREE_WITH_LABEL(allocator.m_Label, page);
    }
    // A stale bit would let a later page of another size in the same slot be kept as a
    // default-size one.
    for (std::atomic<uint64_t>& word : allocator.m_DefaultSized)
        word.store(0, std::memory_order_relaxed);
    allocator.m_PageCount.store(0, std::memory_order_relaxed);
}
} // namespace

void PageAllocatorFreeAll(PageAllocator& allocator)
{
    ReleaseTablePages(allocator, 0);
    const size_t kept = CompactKeptPages(allocator);
    for (size_t i = 0; i < kept; ++i)
    {
        FREE_WITH_LABEL(allocator.m_Label, allocator.m_KeptPages[i]);
        allocator.m_KeptPages[i] = nullptr;
    }
    allocator.m_KeptCount = 0;
}

void PageAllocatorFreeAllKeeping(PageAllocator& allocator, size_t maxKept)
{
    const size_t limit = std::min(maxKept, kPageAllocatorMaxKeptPages);
    size_t kept = CompactKeptPages(allocator);
    // Kept pages past the limit (a lower limit than last time) are freed.
    while (kept > limit)
    {
        --kept;
        FREE_WITH_LABEL(allocator.m_Label, allocator.m_KeptPages[kept]);
        allocator.m_KeptPages[kept] = nullptr;
    }
    // Set before the table is released, which appends at this count: with a limit of 4 and 3 kept,
    // one table page joins them.
    allocator.m_KeptCount = kept;
    ReleaseTablePages(allocator, limit);
}

size_t PageAllocatorGetPageCount(const PageAllocator& allocator)
{
    const size_t count = allocator.m_PageCount.load(std::memory_order_relaxed);
    return count < kPageAllocatorMaxPages ? count : kPageAllocatorMaxPages;
}
