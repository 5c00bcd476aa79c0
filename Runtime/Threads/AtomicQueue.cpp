#include "Runtime/Threads/AtomicQueue.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

#include <new>

AtomicQueue* AtomicQueueCreate(MemLabelId label)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(AtomicQueue), kAtomicContainerBlockAlignment);
    if (memory == nullptr)
        return nullptr;
    AtomicNode* dummy = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(label, sizeof(AtomicNode)));
    if (dummy == nullptr)
    {
        FREE_WITH_LABEL(label, memory);
        return nullptr;
    }
    dummy->SetNext(nullptr);
    for (int i = 0; i < kAtomicNodePayloadWords; ++i)
        dummy->SetData(i, nullptr);

    AtomicQueue* queue = new (memory) AtomicQueue;
    queue->m_Label = label;
    __atomic_store_n(&queue->m_Tail, dummy, __ATOMIC_RELEASE);
    AtomicTagged::Store(&queue->m_Head, AtomicTaggedPointer{dummy, 0});
    return queue;
}

void AtomicQueueDestroy(AtomicQueue* queue, MemLabelId label)
{
    if (queue == nullptr)
        return;
    if (label != queue->m_Label)
    {
        ErrorStringMsg("AtomicQueue destroyed under label %d but created under label %d", label.identifier,
                       queue->m_Label.identifier);
        label = queue->m_Label;
    }
    if (!AtomicQueueIsEmpty(queue))
        ErrorString("AtomicQueue destroyed while nodes are still queued");
    FREE_WITH_LABEL(label, AtomicTagged::Load(&queue->m_Head).node);
    queue->~AtomicQueue();
    FREE_WITH_LABEL(label, queue);
}

void AtomicQueueEnqueueAll(AtomicQueue* queue, AtomicNode* first, AtomicNode* last)
{
    last->SetNext(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&queue->m_Tail, last, __ATOMIC_SEQ_CST);
    // Until this link is written, consumers see the queue end at previous.
    previous->SetNext(first);
}

void AtomicQueueEnqueue(AtomicQueue* queue, AtomicNode* node)
{
    AtomicQueueEnqueueAll(queue, node, node);
}

namespace
{
// The head and its next link as they were at one moment. A null link read from a node that was the
// head proves nothing once another consumer has taken that node: its new owner may already have
// cleared the link (queued it again, reused it), while the queue still holds nodes. The link counts
// only if the head is unchanged after it was read.
AtomicTaggedPointer LoadHeadAndNext(const AtomicQueue* queue, AtomicNode*& next)
{
    for (;;)
    {
        const AtomicTaggedPointer seen = AtomicTagged::Load(&queue->m_Head);
        next = seen.node->Next();
        if (next != nullptr || AtomicTagged::Load(&queue->m_Head) == seen)
            return seen;
    }
}
} // namespace

bool AtomicQueueDequeueBegin(AtomicQueue* queue, AtomicQueueDequeueAttempt& attempt)
{
    attempt.seen = LoadHeadAndNext(queue, attempt.next);
    if (attempt.next == nullptr)
        return false;
    for (int i = 0; i < kAtomicNodePayloadWords; ++i)
        attempt.payload[i] = attempt.next->Data(i);
    return true;
}

AtomicNode* AtomicQueueDequeueCommit(AtomicQueue* queue, const AtomicQueueDequeueAttempt& attempt)
{
    AtomicTaggedPointer expected = attempt.seen;
    if (!AtomicTagged::CompareAndSwap(&queue->m_Head, expected,
                                      AtomicTaggedPointer{attempt.next, attempt.seen.counter + 1}))
        return nullptr;
    AtomicNode* node = attempt.seen.node;
    for (int i = 0; i < kAtomicNodePayloadWords; ++i)
        node->SetData(i, attempt.payload[i]);
    return node;
}

AtomicNode* AtomicQueueDequeue(AtomicQueue* queue)
{
    AtomicQueueDequeueAttempt attempt;
    AtomicBackoff backoff;
    while (AtomicQueueDequeueBegin(queue, attempt))
    {
        if (AtomicNode* node = AtomicQueueDequeueCommit(queue, attempt))
            return node;
        backoff.Pause();
    }
    return nullptr;
}

bool AtomicQueueIsEmpty(const AtomicQueue* queue)
{
    AtomicNode* next;
    LoadHeadAndNext(queue, next);
    return next == nullptr;
}
