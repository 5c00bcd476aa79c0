/*
 * Keeps each object's event callbacks in a linked list whose nodes come from one shared, locked
 * pool. Adding takes a node with a reference count of 1 for the list; removing or clearing unlinks
 * it and drops that count. Invoking takes a further count on each node before the first callback
 * runs, so the last holder, list or walk, returns the block. The pool lock covers single pool
 * calls and is not held while callbacks run.
 */
#include "Runtime/BaseClasses/ObjectEvents.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
constexpr size_t kEventPoolBubbleSize = 4096;
constexpr size_t kEventPoolAlignment = 16;

// The pool is shared by every object's list; lists of different objects may change on different
// threads (deletion runs on whichever thread deletes), so the pool takes a lock of its own.
struct EventNodePool
{
    Mutex mutex;
    MemoryPool pool{kMemManager, "EventManager", sizeof(ObjectEventNode), kEventPoolBubbleSize,
                    kEventPoolAlignment};
};

RuntimeStatic<EventNodePool> gEventPool(kMemManager, "Objects", "EventManager");

ObjectEventNode* AllocateNode()
{
    EventNodePool* holder = gEventPool.Get();
    if (holder == nullptr)
        return nullptr;
    Mutex::AutoLock lock(holder->mutex);
    return static_cast<ObjectEventNode*>(holder->pool.Allocate());
}

void ReleaseNode(ObjectEventNode* node)
{
    // fetch_sub returns the count before the decrement: 2 means another holder remains, 1 means
    // this was the last reference.
    if (node->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    node->~ObjectEventNode();
    // GetIfCreated avoids creating a pool merely to release into it.
    EventNodePool* holder = gEventPool.GetIfCreated();
    if (holder == nullptr)
        return;
    Mutex::AutoLock lock(holder->mutex);
    holder->pool.Deallocate(node);
}
} // namespace

bool CallbackListAdd(ObjectEventList& list, ObjectEventCallback callback, void* userData)
{
    if (callback == nullptr)
    {
        ErrorString("CallbackListAdd: the callback is null");
        return false;
    }
    ObjectEventNode* node = AllocateNode();
    if (node == nullptr)
    {
        ErrorString("CallbackListAdd: no event node could be allocated");
        return false;
    }
    // The old head becomes the new node's next, so after adding A and then B, a walk calls B
    // first. Duplicate pairs are not merged; each gets its own node.
    new (node) ObjectEventNode{userData, list, callback, {1}};
    list = node;
    return true;
}

bool CallbackListRemove(ObjectEventList& list, ObjectEventCallback callback, void* userData)
{
    // Walking the address of each link lets the head be unlinked like any other node: removing B
    // from A, B, C writes C into A's next.
    for (ObjectEventNode** link = &list; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventNode* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            ReleaseNode(node);
            return true;
        }
    }
    return false;
}

bool CallbackListContains(const ObjectEventList& list, ObjectEventCallback callback, void* userData)
{
    for (const ObjectEventNode* node = list; node != nullptr; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
            return true;
    }
    return false;
}

void CallbackListInvoke(ObjectEventList& list, Object* sender, ObjectEventKind eventKind)
{
    // The walk runs over a snapshot: a callback may unlink any node (its own included), which
    // changes the links the walk would otherwise follow. The extra reference keeps each node
    // alive until the walk has passed it.
    dynamic_array<ObjectEventNode*> snapshot(kMemTempAlloc);
    for (ObjectEventNode* node = list; node != nullptr; node = node->next)
    {
        if (!snapshot.push_back(node))
        {
            ErrorString("InvokeObjectEvent: out of memory; the event is not delivered");
            for (ObjectEventNode* taken : snapshot)
                ReleaseNode(taken);
            return;
        }
        // Counted only after push_back succeeded, so the failure path above releases exactly the
        // nodes that were counted.
        node->referenceCount.fetch_add(1, std::memory_order_relaxed);
    }
    for (ObjectEventNode* node : snapshot)
    {
        // A count of 1 means only this walk still holds the node: an earlier callback removed it,
        // so it is skipped and freed below.
        if (node->referenceCount.load(std::memory_order_acquire) > 1)
            node->callback(node->userData, sender, eventKind);
        ReleaseNode(node);
    }
}

void CallbackListClear(ObjectEventList& list)
{
    ObjectEventNode* node = list;
    // Emptied first, so the list never points at a released node.
    list = nullptr;
    while (node != nullptr)
    {
        // Read before the release, which may hand the node's block back to the pool.
        ObjectEventNode* next = node->next;
        ReleaseNode(node);
        node = next;
    }
}

void InvokeObjectEvent(Object* object, ObjectEventKind eventKind)
{
    if (object != nullptr)
        CallbackListInvoke(object->GetEventList(), object, eventKind);
}

size_t GetObjectEventNodeCount()
{
    EventNodePool* holder = gEventPool.GetIfCreated();
    if (holder == nullptr)
        return 0;
    Mutex::AutoLock lock(holder->mutex);
    return holder->pool.GetLiveBlockCount();
}
