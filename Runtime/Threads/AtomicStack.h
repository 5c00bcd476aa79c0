#pragma once
// AtomicStack: a lock-free LIFO of caller-owned nodes for any number of pushing and popping
// threads. The stack never allocates per operation and owns no nodes; the job system recycles its
// nodes through such stacks. The head is a node pointer with a modification counter replaced by
// one 16-byte compare-and-swap, so a node popped and pushed again between another thread's load
// and compare-and-swap makes that compare-and-swap fail instead of linking a stale next pointer.
// The block is 64 bytes, 64-byte aligned, under the Thread label.
// A popper that lost a race may still read a node after it was popped: free a node only when no
// operation on a stack that held it can be in progress.

#include "Runtime/Threads/AtomicNode.h"

struct alignas(kAtomicContainerBlockAlignment) AtomicStack
{
    AtomicTaggedPointer m_Head;
};
static_assert(sizeof(AtomicStack) == kAtomicContainerBlockSize, "one cache line per stack");

// A pop split into its steps, for callers (and tests) that must interleave other work between the
// load and the compare-and-swap. AtomicStackPop is exactly Begin followed by Commit in a loop.
struct AtomicStackPopAttempt
{
    AtomicTaggedPointer seen; // the head as loaded
    AtomicNode* next;         // the seen node's next pointer at the time of the load
};

// Null (with an error logged) when the block cannot be allocated.
AtomicStack* AtomicStackCreate();
void AtomicStackDestroy(AtomicStack* stack);

void AtomicStackPush(AtomicStack* stack, AtomicNode* node);
// Pushes a chain already linked from first to last (last's next is overwritten).
void AtomicStackPushAll(AtomicStack* stack, AtomicNode* first, AtomicNode* last);
// The top node, or null when the stack is empty.
AtomicNode* AtomicStackPop(AtomicStack* stack);
// The whole chain (top first), or null; the stack is left empty.
AtomicNode* AtomicStackPopAll(AtomicStack* stack);
bool AtomicStackIsEmpty(const AtomicStack* stack);

// Loads the head and its next pointer; false when the stack is empty.
bool AtomicStackPopBegin(AtomicStack* stack, AtomicStackPopAttempt& attempt);
// Replaces the seen head with (next, counter + 1); true when the pop took effect.
bool AtomicStackPopCommit(AtomicStack* stack, const AtomicStackPopAttempt& attempt);
