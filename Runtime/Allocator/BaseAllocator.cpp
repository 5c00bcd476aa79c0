/*
 * Gives each allocator a process-wide number and carries the refused-request mark from allocator
 * to caller in a per-thread flag.
 */
#include "Runtime/Allocator/BaseAllocator.h"

namespace
{
// Incremented before use, so the first allocator gets 1.
std::atomic<uint32_t> s_NextAllocatorIdentifier{0};
}

BaseAllocator::BaseAllocator(const char* name) : m_Name(name), m_Identifier(++s_NextAllocatorIdentifier) {}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::FreeIfOwned(void* block)
{
    if (!OwnsPointer(block))
        return false;
    Deallocate(block);
    return true;
}

namespace
{
constinit thread_local bool t_RequestRefused = false;
}

void BaseAllocator::MarkRequestRefused()
{
    t_RequestRefused = true;
}

bool BaseAllocator::TakeRequestRefused()
{
    const bool refused = t_RequestRefused;
    t_RequestRefused = false;
    return refused;
}
