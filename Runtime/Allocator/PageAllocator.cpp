#include "Runtime/Allocator/PageAllocator.h"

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
    const size_t index = allocator.m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kPageAllocatorMaxPages)
    {
        ReportTableFull(allocator);
        return nullptr;
    }
    void* page = AllocateWithLabel(size, kPageAllocatorPageAlignment, allocator.m_Label, kAllocateOptionNone,
                                   __FILE__, __LINE__);
    allocator.m_Pages[index] = page;
    return page;
}

void PageAllocatorFreeAll(PageAllocator& allocator)
{
    const size_t count = PageAllocatorGetPageCount(allocator);
    for (size_t i = 0; i < count; ++i)
    {
        FREE_WITH_LABEL(allocator.m_Label, allocator.m_Pages[i]);
        allocator.m_Pages[i] = nullptr;
    }
    allocator.m_PageCount.store(0, std::memory_order_relaxed);
}

size_t PageAllocatorGetPageCount(const PageAllocator& allocator)
{
    const size_t count = allocator.m_PageCount.load(std::memory_order_relaxed);
    return count < kPageAllocatorMaxPages ? count : kPageAllocatorMaxPages;
}
