#include "Runtime/Allocator/DurezDefaultAllocator.h"

#include <cstdlib>

void* LowLevelAllocator::Malloc(size_t size)
{
    return malloc(size);
}

void* LowLevelAllocator::Realloc(void* block, size_t size)
{
    return realloc(block, size);
}

void LowLevelAllocator::Free(void* block)
{
    free(block);
}

template class DurezDefaultAllocator<LowLevelAllocator>;
