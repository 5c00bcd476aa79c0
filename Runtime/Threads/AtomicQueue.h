#pragma once
// AtomicQueue: a lock-free FIFO of caller-owned nodes for any number of producers and consumers.
// The queue always holds one dummy node: the head points at it and an empty queue has head = tail.
// Dequeue hands back the old dummy node carrying the payload of the first queued node, which
// becomes the new dummy; nodes therefore change hands, and every node given to a queue must be
// allocated like the dummy: AtomicNode-sized, under the queue's label (the creation allocates the
// first dummy and the destruction frees the last one).
// The head is a node pointer with a modification counter replaced by one 16-byte
// compare-and-swap; producers only exchange the tail. The block is 128 bytes, 64-byte aligned.
// Enqueue and dequeue never allocate. A node is only safe to free when no dequeue on a queue that
// held it can be in progress (a losing consumer may still read it).

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicNode.h"

// Consumers compare-and-swap the head while producers exchange the tail, so each gets a cache line
// of its own: the queue block is two lines.
struct alignas(kAtomicContainerBlockAlignment) AtomicQueue
{
    AtomicTaggedPointer m_Head;
    MemLabelId m_Label;
    alignas(kAtomicContainerBlockAlignment) AtomicNode* m_Tail;
};
static_assert(sizeof(AtomicQueue) == 2 * kAtomicContainerBlockSize, "head and tail in lines of their own");

// A dequeue split into its steps, for callers (and tests) that must interleave other work between
// the load and the compare-and-swap. AtomicQueueDequeue is exactly Begin followed by Commit.
struct AtomicQueueDequeueAttempt
{
    AtomicTaggedPointer seen;               // the head (dummy) as loaded
    AtomicNode* next;                       // the first queued node at the time of the load
    void* payload[kAtomicNodePayloadWords]; // its payload, copied before the compare-and-swap
};

// Null (with an error logged) when the block or the dummy node cannot be allocated.
AtomicQueue* AtomicQueueCreate(MemLabelId label);
// Frees the block and the current dummy under label. Nodes still queued stay the caller's; a
// queue that is not empty is reported.
void AtomicQueueDestroy(AtomicQueue* queue, MemLabelId label);

void AtomicQueueEnqueue(AtomicQueue* queue, AtomicNode* node);
// Enqueues a chain already linked from first to last (last's next is cleared).
void AtomicQueueEnqueueAll(AtomicQueue* queue, AtomicNode* first, AtomicNode* last);
// The old dummy node carrying the dequeued payload, or null when the queue is empty.
AtomicNode* AtomicQueueDequeue(AtomicQueue* queue);
bool AtomicQueueIsEmpty(const AtomicQueue* queue);

// Loads the head, its successor and the successor's payload; false when the queue is empty.
bool AtomicQueueDequeueBegin(AtomicQueue* queue, AtomicQueueDequeueAttempt& attempt);
// Moves the head from the seen dummy to its successor; on success stores the copied payload into
// the old dummy and returns it, else returns null.
AtomicNode* AtomicQueueDequeueCommit(AtomicQueue* queue, const AtomicQueueDequeueAttempt& attempt);
