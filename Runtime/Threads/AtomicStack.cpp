/*
 * Each change to the stack loads the tagged head, prepares a replacement whose counter is one
 * higher, and tries to swap it in, starting over when another thread changed the head first. A
 * single push is a chain of one node, and a pop hands its attempt record from the read step to the
 * commit step. Destroying the stack frees its block alone, so nodes still linked stay with the
 * caller.
 */
#include "Runtime/Threads/AtomicStack.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <new>

AtomicStack* AtomicStackCreate()
{
    void* memory = MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), kAtomicContainerBlockAlignment);
    if (memory == nullptr)
        return nullptr;
    AtomicStack* stack = new (memory) AtomicStack;
    AtomicTagged::Store(&stack->m_Head, AtomicTaggedPointer{nullptr, 0});
    return stack;
}

void AtomicStackDestroy(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    FREE_WITH_LABEL(kMemThread, stack);
}

void AtomicStackPushAll(AtomicStack* stack, AtomicNode* first, AtomicNode* last)
{
    AtomicTaggedPointer seen = AtomicTagged::Load(&stack->m_Head);
    AtomicBackoff backoff;
    for (;;)
    {
        // Redone on each pass: the link must name the same head the swap expects, or nodes pushed
        // in between would drop off the chain.
        last->SetNext(seen.node);
        if (AtomicTagged::CompareAndSwap(&stack->m_Head, seen, AtomicTaggedPointer{first, seen.counter + 1}))
            return;
        backoff.Pause();
    }
}

void AtomicStackPush(AtomicStack* stack, AtomicNode* node)
{
    AtomicStackPushAll(stack, node, node);
}

bool AtomicStackPopBegin(AtomicStack* stack, AtomicStackPopAttempt& attempt)
{
    attempt.seen = AtomicTagged::Load(&stack->m_Head);
    if (attempt.seen.node == nullptr)
        return false;
    // The node may already belong to another thread; the counter check below rejects what we read.
    attempt.next = attempt.seen.node->Next();
    return true;
}

bool AtomicStackPopCommit(AtomicStack* stack, const AtomicStackPopAttempt& attempt)
{
    // The swap works on a copy because the attempt is const and AtomicStackPop still returns
    // attempt.seen.node afterwards.
    AtomicTaggedPointer expected = attempt.seen;
    return AtomicTagged::CompareAndSwap(&stack->m_Head, expected,
                                        AtomicTaggedPointer{attempt.next, attempt.seen.counter + 1});
}

AtomicNode* AtomicStackPop(AtomicStack* stack)
{
    AtomicStackPopAttempt attempt;
    AtomicBackoff backoff;
    while (AtomicStackPopBegin(stack, attempt))
    {
        if (AtomicStackPopCommit(stack, attempt))
            return attempt.seen.node;
        backoff.Pause();
    }
    return nullptr;
}

AtomicNode* AtomicStackPopAll(AtomicStack* stack)
{
    AtomicTaggedPointer seen = AtomicTagged::Load(&stack->m_Head);
    // The loop never reloads the head itself, so it depends on a failed swap leaving the current
    // head in seen.
    while (seen.node != nullptr)
    {
        if (AtomicTagged::CompareAndSwap(&stack->m_Head, seen,
                                         AtomicTaggedPointer{nullptr, seen.counter + 1}))
            return seen.node;
    }
    return nullptr;
}

bool AtomicStackIsEmpty(const AtomicStack* stack)
{
    // Reads the pointer half alone; the answer may be out of date by the time the caller uses it.
    return __atomic_load_n(&stack->m_Head.node, __ATOMIC_ACQUIRE) == nullptr;
}
