/*
 * Routes temporary allocations to the calling thread's own StackAllocator, found through a pthread
 * key, so allocating and freeing need no lock. AttachThread binds a stack to the thread and lists
 * it in a table; DetachThread undoes both and destroys it. The table, guarded by m_TableMutex,
 * lets the statistics methods add up the stacks of other threads. A thread without a stack gets
 * null, false or zero.
 */
#include "Runtime/Allocator/TLSAllocator.h"

#include <atomic>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<int> s_TLSAllocatorInstances{0};
}

TLSAllocator::TLSAllocator(const char* name, MemoryManager* manager) : BaseAllocator(name), m_Manager(manager)
{
    // fetch_add returns the count before the increment, so the first instance sees 0 and a second
    // one sees 1. The second is reported but still constructed.
    if (s_TLSAllocatorInstances.fetch_add(1) > 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
    // The key has no destructor callback, so a thread that exits without DetachThread leaves its
    // stack undestroyed and listed.
    m_HasKey = pthread_key_create(&m_Key, nullptr) == 0;
    if (!m_HasKey)
        ErrorStringMsg(
            "TLS allocator %s: could not create a thread-local key; threads get no temporary stack", name);
}

TLSAllocator::~TLSAllocator()
{
    {
        // Stacks still listed here belong to threads that never detached; those threads must no
        // longer use them.
        Mutex::AutoLock lock(m_TableMutex);
        for (StackAllocator*& stack : m_Stacks)
        {
            DestroyStack(stack);
            stack = nullptr;
        }
    }
    if (m_HasKey)
        pthread_key_delete(m_Key);
    s_TLSAllocatorInstances.fetch_sub(1);
}

StackAllocator* TLSAllocator::GetThreadAllocator() const
{
    return m_HasKey ? static_cast<StackAllocator*>(pthread_getspecific(m_Key)) : nullptr;
}

void* TLSAllocator::Allocate(size_t size, size_t alignment)
{
    StackAllocator* stack = GetThreadAllocator();
    return stack != nullptr ? stack->Allocate(size, alignment) : nullptr;
}

void* TLSAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    StackAllocator* stack = GetThreadAllocator();
    return stack != nullptr ? stack->Reallocate(block, size, alignment) : nullptr;
}

void TLSAllocator::Deallocate(void* block)
{
    StackAllocator* stack = GetThreadAllocator();
    if (stack == nullptr)
    {
        ErrorStringMsg("TLS allocator %s: freeing %p on a thread without a temporary stack; ignored", m_Name,
                       block);
        return;
    }
    // FreeIfOwned also takes blocks that the stack got from its fallback label.
    stack->FreeIfOwned(block);
}

bool TLSAllocator::FreeIfOwned(void* block)
{
    StackAllocator* stack = GetThreadAllocator();
    return stack != nullptr && stack->FreeIfOwned(block);
}

bool TLSAllocator::OwnsPointer(const void* pointer)
{
    // Only the calling thread's stack is asked, so a pointer into another thread's stack is not
    // recognised here.
    StackAllocator* stack = GetThreadAllocator();
    return stack != nullptr && stack->OwnsPointer(pointer);
}

size_t TLSAllocator::BlockSize(const void* block)
{
    StackAllocator* stack = GetThreadAllocator();
    return stack != nullptr ? stack->BlockSize(block) : 0;
}

size_t TLSAllocator::GetAllocatedMemorySize() const
{
    // Holding the lock keeps a listed stack from being destroyed while it is read, because
    // DetachThread must unlist it first. Owners keep allocating meanwhile, so the sum is not an
    // exact snapshot.
    Mutex::AutoLock lock(m_TableMutex);
    size_t sum = 0;
    for (const StackAllocator* stack : m_Stacks)
        sum += stack != nullptr ? stack->GetAllocatedMemorySize() : 0;
    return sum;
}

size_t TLSAllocator::GetReservedMemorySize() const
{
    Mutex::AutoLock lock(m_TableMutex);
    size_t sum = 0;
    for (const StackAllocator* stack : m_Stacks)
        sum += stack != nullptr ? stack->GetReservedMemorySize() : 0;
    return sum;
}

size_t TLSAllocator::GetBookKeepingMemorySize() const
{
    Mutex::AutoLock lock(m_TableMutex);
    size_t sum = 0;
    for (const StackAllocator* stack : m_Stacks)
        sum += stack != nullptr ? stack->GetBookKeepingMemorySize() : 0;
    return sum;
}

size_t TLSAllocator::GetListedStackAllocationCount() const
{
    Mutex::AutoLock lock(m_TableMutex);
    size_t count = 0;
    for (const StackAllocator* stack : m_Stacks)
        count += stack != nullptr ? stack->GetNumberOfAllocations() : 0;
    return count;
}

size_t TLSAllocator::GetListedThreadCount() const
{
    Mutex::AutoLock lock(m_TableMutex);
    size_t count = 0;
    for (const StackAllocator* stack : m_Stacks)
        count += stack != nullptr ? 1 : 0;
    return count;
}

// Takes ownership of the stack: if binding fails it is destroyed here, and the caller must not
// touch it again. Attaching the stack that is already bound does nothing.
void TLSAllocator::AttachThread(void* threadAllocator)
{
    StackAllocator* stack = static_cast<StackAllocator*>(threadAllocator);
    if (stack == nullptr)
        return;
    StackAllocator* current = GetThreadAllocator();
    if (current == stack)
        return;
    // Replacing a bound stack would strand the blocks it holds: keep it and release the new one.
    if (current != nullptr || !m_HasKey || pthread_setspecific(m_Key, stack) != 0)
    {
        ErrorStringMsg(
            "TLS allocator %s: could not bind a temporary stack to this thread (%s); it is released", m_Name,
            current != nullptr ? "it already has one" : "no thread-local slot");
        DestroyStack(stack);
        return;
    }
    if (stack->GetManager() == nullptr)
        stack->SetManager(m_Manager);
    Mutex::AutoLock lock(m_TableMutex);
    // Takes the first free entry. With none free, the stack still serves its thread but is left
    // out of the statistics.
    for (StackAllocator*& entry : m_Stacks)
    {
        if (entry == nullptr)
        {
            entry = stack;
            return;
        }
    }
}

void TLSAllocator::DetachThread()
{
    StackAllocator* stack = GetThreadAllocator();
    if (stack == nullptr)
        return;
    // The slot is cleared first, so lookups on this thread no longer find the stack; unlisting
    // must precede destruction, since the statistics methods dereference every listed stack.
    pthread_setspecific(m_Key, nullptr);
    Unlist(stack);
    DestroyStack(stack);
}

void TLSAllocator::Unlist(StackAllocator* stack)
{
    Mutex::AutoLock lock(m_TableMutex);
    for (StackAllocator*& entry : m_Stacks)
    {
        if (entry == stack)
            entry = nullptr;
    }
}

void TLSAllocator::FrameMaintenance(bool cleanup)
{
    // Maintains the calling thread's stack only, as no other thread may change it.
    if (StackAllocator* stack = GetThreadAllocator())
        stack->FrameMaintenance(cleanup);
}

void TLSAllocator::DestroyStack(StackAllocator* stack)
{
    if (stack == nullptr)
        return;
    // The destructor runs explicitly because the memory goes back to the manager under
    // kMemManager; a stack passed to AttachThread must therefore have been allocated there.
    stack->~StackAllocator();
    MemoryManager& manager = m_Manager != nullptr ? *m_Manager : GetMemoryManager();
    manager.Free(stack, kMemManager);
}
