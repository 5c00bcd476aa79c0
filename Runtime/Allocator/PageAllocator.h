#pragma once
// PageAllocator: hands out large pages under one memory label, remembers each in a fixed table and
// frees them all at once (FreeAll, or the destructor). Pages are never freed one by one; callers
// such as render queues take pages while they build a frame and drop them all afterwards. Paged
// buffers (PagedBuffer.h) are write cursors over its pages.
//
// Threads: AllocatePage may run on several threads at once (the table index is taken atomically).
// Init and FreeAll must not overlap with allocations.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

inline constexpr size_t kPageAllocatorMaxPages = 8192;
// The page a paged buffer takes by default; the table of pages times this is the advertised limit.
inline constexpr size_t kPagedBufferDefaultPageSize = 0x8000;
inline constexpr size_t kPageAllocatorMaxMemory = kPageAllocatorMaxPages * kPagedBufferDefaultPageSize;
inline constexpr size_t kPageAllocatorPageAlignment = 64;
// At most this many default-size pages are kept by PageAllocatorFreeAllKeeping.
inline constexpr size_t kPageAllocatorMaxKeptPages = 64;

struct PageAllocator
{
    PageAllocator() = default;
    // Frees every page still held.
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    MemLabelId m_Label{kMemDefaultId};
    // Used in the out-of-memory message; the string must outlive the allocator.
    const char* m_Name = "";
    void* m_Pages[kPageAllocatorMaxPages] = {};
    // Requests made since the last FreeAll, failed ones past the table included.
    std::atomic<size_t> m_PageCount{0};
    // Bit i of word i / 64: table page i has the default size (kPagedBufferDefaultPageSize).
    std::atomic<uint64_t> m_DefaultSized[kPageAllocatorMaxPages / 64] = {};
    // Default-size pages kept by PageAllocatorFreeAllKeeping; requests of that size take them in
    // order (m_KeptTaken counts the takers) before any new page is allocated.
    void* m_KeptPages[kPageAllocatorMaxKeptPages] = {};
    size_t m_KeptCount = 0;
    std::atomic<size_t> m_KeptTaken{0};
};

// Stores name and label and sets the count to 0. Call on an allocator that holds no pages.
void PagedAllocatorInit(PageAllocator& allocator, const char* name, MemLabelId label);
// A page of size bytes aligned to kPageAllocatorPageAlignment, or null: a size of 0 logs an error
// and takes no table slot; a full table logs the allocator's out-of-memory message.
void* PageAllocatorAllocatePage(PageAllocator& allocator, size_t size);
// Frees every page handed out (and every kept one) and sets the count to 0; earlier pages become
// invalid.
void PageAllocatorFreeAll(PageAllocator& allocator);
// As PageAllocatorFreeAll, except that up to maxKept default-size pages (at most
// kPageAllocatorMaxKeptPages, the ones still kept first) stay with the allocator for the next
// requests of that size; their contents are not kept. Every page handed out still becomes invalid
// to its holders.
void PageAllocatorFreeAllKeeping(PageAllocator& allocator, size_t maxKept);
// Pages held (the count, capped at the table size).
size_t PageAllocatorGetPageCount(const PageAllocator& allocator);
