// Temporary entry points over the system heap until the memory manager lands.
#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId, uint32_t, const char*, int)
{
    void* p = nullptr;
    alignment = ((alignment - 1) | 15) + 1;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* AllocateWithLabelNoOptions(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return AllocateWithLabel(size, alignment, label, 0, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options,
                          const char* file, int line)
{
    if (ptr == nullptr)
        return AllocateWithLabel(size, alignment, label, options, file, line);
    if (size == 0)
    {
        free(ptr);
        return nullptr;
    }
    void* n = AllocateWithLabel(size, alignment, label, options, file, line);
    if (n == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(ptr);
    memcpy(n, ptr, old < size ? old : size);
    free(ptr);
    return n;
}

void FreeWithLabel(void* ptr, MemLabelId)
{
    free(ptr);
}

void MemoryManagerAttachThread(size_t)
{
}

void MemoryManagerDetachThread()
{
}

void MemoryManagerFrameMaintenance(bool)
{
}
