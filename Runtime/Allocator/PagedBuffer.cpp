/*
 * Points a write cursor at a fresh page; creating a buffer binds the allocator, then takes the
 * same path as starting over.
 */
#include "Runtime/Allocator/PagedBuffer.h"

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Logging/LogAssert.h"

bool PagedBufferCreate(PagedBuffer& buffer, PageAllocator& allocator)
{
    buffer.m_Allocator = &allocator;
    return PagedBufferInit(buffer, kPagedBufferDefaultPageSize);
}

bool PagedBufferInit(PagedBuffer& buffer, size_t size)
{
    // Cleared before anything can fail, so no failure leaves the old page's pointer or size.
    buffer.m_UsedSize = 0;
    buffer.m_Capacity = 0;
    buffer.m_Data = nullptr;
    if (buffer.m_Allocator == nullptr)
    {
        ErrorString("Paged buffer has no page allocator");
        return false;
    }
    buffer.m_Data = PageAllocatorAllocatePage(*buffer.m_Allocator, size);
    if (buffer.m_Data == nullptr)
        return false;
    buffer.m_Capacity = size;
    return true;
}
