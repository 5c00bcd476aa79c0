#pragma once
// PagedBuffer: a write cursor over one page of a PageAllocator. The buffer does not own its page;
// the allocator frees it with all its other pages. A buffer belongs to one caller.

#include <cstddef>

struct PageAllocator;

struct PagedBuffer
{
    void* m_Data = nullptr;
    size_t m_UsedSize = 0;
    size_t m_Capacity = 0;
    PageAllocator* m_Allocator = nullptr;
};

// Binds the buffer to the allocator and gives it a new page of kPagedBufferDefaultPageSize bytes.
// False (data null, capacity 0) when no page could be had.
bool PagedBufferCreate(PagedBuffer& buffer, PageAllocator& allocator);
// Starts the buffer over on a new page of size bytes from its allocator; the previous page stays
// with the allocator. False (data null, capacity 0, logged) without an allocator, for a size of 0,
// or when no page could be had.
bool PagedBufferInit(PagedBuffer& buffer, size_t size);
